#include "board/hand_off.h"

#include <utility>

HandOff::HandOff(Poster post)
    : owner_(std::this_thread::get_id()),
      post_(std::move(post)),
      queue_(std::make_shared<Queue>()),
      self_(std::make_shared<HandOff*>(this)) {}

HandOff::~HandOff() {
  Shutdown();
  *self_ = nullptr;
}

bool HandOff::Run(std::function<void()> task) {
  if (IsOwnerThread()) {
    {
      std::lock_guard lock(queue_->mutex);
      if (queue_->stopped) return false;
    }
    ExclusiveScope scope(*this);
    task();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  pending->task = std::move(task);
  std::future<bool> done = pending->done.get_future();
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->stopped) return false;
    queue_->items.push_back(pending);
  }
  // The posted call reaches this object only while it exists and runs on the owner thread.
  std::weak_ptr<HandOff*> self = self_;
  post_([self] {
    if (auto alive = self.lock(); alive && *alive) (*alive)->Drain();
  });
  return done.get();
}

void HandOff::Shutdown() {
  std::deque<std::shared_ptr<Pending>> abandoned;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopped = true;
    abandoned.swap(queue_->items);
  }
  for (auto& p : abandoned) p->done.set_value(false);
}

void HandOff::Drain() {
  while (depth_ == 0) {
    std::shared_ptr<Pending> next;
    {
      std::lock_guard lock(queue_->mutex);
      if (queue_->items.empty()) return;
      next = std::move(queue_->items.front());
      queue_->items.pop_front();
    }
    ++depth_;
    next->task();
    --depth_;
    next->done.set_value(true);
  }
}

HandOff::ExclusiveScope::ExclusiveScope(HandOff& h) : h_(h) { ++h_.depth_; }

HandOff::ExclusiveScope::~ExclusiveScope() {
  if (--h_.depth_ == 0) h_.Drain();
}

HandOff::OpenScope::OpenScope(HandOff& h) : h_(h), savedDepth_(h.depth_) {
  h_.depth_ = 0;
  h_.Drain();
}

HandOff::OpenScope::~OpenScope() { h_.depth_ = savedDepth_; }
