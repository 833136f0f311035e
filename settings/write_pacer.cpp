#include "settings/write_pacer.h"

#include <utility>

WritePacer::WritePacer(WritePace pace, std::function<bool()> write)
    : pace_(pace), write_(std::move(write)), thread_([this] { Run(); }) {}

WritePacer::~WritePacer() { Stop(); }

void WritePacer::Wake() {
  {
    std::lock_guard lock(mutex_);
    waiting_ = true;
  }
  changed_.notify_one();
}

void WritePacer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void WritePacer::Run() {
  std::unique_lock lock(mutex_);
  // The first change is written at once.
  auto notBefore = std::chrono::steady_clock::now();
  for (;;) {
    changed_.wait(lock, [this] { return waiting_ || stopping_; });
    if (changed_.wait_until(lock, notBefore, [this] { return stopping_; })) return;
    waiting_ = false;
    lock.unlock();
    const bool written = write_();
    lock.lock();
    if (!written) waiting_ = true;
    notBefore = std::chrono::steady_clock::now() + (written ? pace_.gap : pace_.retry);
  }
}
