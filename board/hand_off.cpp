/*
 * Queues work from other threads and runs it on the owner thread, where depth_ and remoteOpen_
 * decide what may start. Enqueue appends an item and posts a Drain; a Drain that finds nothing
 * permitted returns and leaves the items to a later one, which a scope starts when it changes what
 * may run. A caller that waits blocks on a promise, answered true by Drain or false by Shutdown.
 */
#include "board/hand_off.h"

#include <algorithm>
#include <utility>

HandOff::HandOff(Poster post, TimedPoster postAt)
    : owner_(std::this_thread::get_id()),
      post_(std::move(post)),
      postAt_(std::move(postAt)),
      queue_(std::make_shared<Queue>()),
      self_(std::make_shared<HandOff*>(this)) {}

HandOff::~HandOff() {
  Shutdown();
  *self_ = nullptr;
}

bool HandOff::Run(std::function<void()> task) { return Hand(std::move(task), false); }

bool HandOff::RunRemote(std::function<void()> task) { return Hand(std::move(task), true); }

bool HandOff::Hand(std::function<void()> task, bool remote) {
  // Queueing here would deadlock: the owner would wait for a promise that only its own Drain can
  // keep.
  if (IsOwnerThread()) {
    {
      // Released before the task runs, since the task may queue work or drain, which locks this
      // mutex again.
      std::lock_guard lock(queue_->mutex);
      if (queue_->stopped) return false;
    }
    ExclusiveScope scope(*this);
    task();
    return true;
  }
  auto pending = std::make_shared<Pending>();
  pending->task = std::move(task);
  pending->remote = remote;
  pending->done = std::make_unique<std::promise<bool>>();
  // Taken before queueing, which gives pending away.
  std::future<bool> done = pending->done->get_future();
  if (!Enqueue(std::move(pending))) return false;
  return done.get();
}

void HandOff::Post(std::function<void()> task) {
  auto pending = std::make_shared<Pending>();
  pending->task = std::move(task);
  Enqueue(std::move(pending));
}

bool HandOff::PostAt(Clock::time_point when, std::function<void()> task) {
  if (!postAt_) return false;
  // The posted call reaches this object only while it exists and runs on the owner thread.
  std::weak_ptr<HandOff*> self = self_;
  postAt_(when, [self, task = std::move(task)]() mutable {
    auto alive = self.lock();
    if (!alive || !*alive) return;
    auto pending = std::make_shared<Pending>();
    pending->task = std::move(task);
    if ((*alive)->QueueQuietly(std::move(pending))) (*alive)->Drain();
  });
  return true;
}

bool HandOff::QueueQuietly(std::shared_ptr<Pending> pending) {
  std::lock_guard lock(queue_->mutex);
  // Checked under the same lock as the push, so no item can slip in behind Shutdown and leave its
  // caller waiting.
  if (queue_->stopped) return false;
  queue_->items.push_back(std::move(pending));
  return true;
}

bool HandOff::Enqueue(std::shared_ptr<Pending> pending) {
  if (!QueueQuietly(std::move(pending))) return false;
  // The posted call reaches this object only while it exists and runs on the owner thread.
  std::weak_ptr<HandOff*> self = self_;
  post_([self] {
    if (auto alive = self.lock(); alive && *alive) (*alive)->Drain();
  });
  return true;
}

void HandOff::Shutdown() {
  std::deque<std::shared_ptr<Pending>> abandoned;
  {
    std::lock_guard lock(queue_->mutex);
    queue_->stopped = true;
    abandoned.swap(queue_->items);
  }
  // An item that Drain has already taken is not here, so no promise is set twice.
  for (auto& p : abandoned) {
    if (p->done) p->done->set_value(false);
  }
}

void HandOff::Drain() {
  for (;;) {
    std::shared_ptr<Pending> next;
    {
      std::lock_guard lock(queue_->mutex);
      auto& items = queue_->items;
      auto it = items.end();
      // With a plain item ahead of a remote one and depth_ at 1, nothing is taken, or just the
      // remote one while remoteOpen_ is set.
      if (depth_ == 0) {
        it = items.begin();
      } else if (remoteOpen_) {
        it = std::find_if(items.begin(), items.end(),
                          [](const std::shared_ptr<Pending>& p) { return p->remote; });
      }
      if (it == items.end()) return;
      next = std::move(*it);
      items.erase(it);
    }
    // Nothing else runs inside this work, remote or not.
    const bool savedRemoteOpen = std::exchange(remoteOpen_, false);
    ++depth_;
    next->task();
    --depth_;
    remoteOpen_ = savedRemoteOpen;
    if (next->done) next->done->set_value(true);
  }
}

HandOff::ExclusiveScope::ExclusiveScope(HandOff& h) : h_(h) { ++h_.depth_; }

HandOff::ExclusiveScope::~ExclusiveScope() {
  // Only the outermost scope drains; going from 2 to 1 leaves the work queued.
  if (--h_.depth_ == 0) h_.Drain();
}

HandOff::RemoteScope::RemoteScope(HandOff& h) : h_(h), saved_(std::exchange(h.remoteOpen_, true)) {
  h_.Drain();
}

HandOff::RemoteScope::~RemoteScope() { h_.remoteOpen_ = saved_; }

HandOff::OpenScope::OpenScope(HandOff& h) : h_(h), savedDepth_(h.depth_) {
  h_.depth_ = 0;
  h_.Drain();
}

// Puts back the count of the enclosing scopes, say 2, so that their own decrements still end at 0.
HandOff::OpenScope::~OpenScope() { h_.depth_ = savedDepth_; }
