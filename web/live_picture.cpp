#include "web/live_picture.h"

#include <utility>

LivePicture::LivePicture(std::function<bool()> refresh) : refresh_(std::move(refresh)) {}

int64_t LivePicture::Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

bool LivePicture::Wanted() {
  if (watching_.load() > 0) return true;
  int64_t last = lastWatched_.load();
  if (last == kNever) return false;  // the common case with nobody there: no clock read
  if (Now() - last < std::chrono::nanoseconds(kQuietAfter).count()) return true;
  // Unwatched from here on: the next watcher has the picture taken afresh.
  lastWatched_.compare_exchange_strong(last, kNever);
  // A watcher that came in before that store found the picture watched, and
  // took none afresh: this step is its.
  return watching_.load() > 0;
}

void LivePicture::Publish(const LedPicture& picture, Clock::time_point taken) {
  {
    std::lock_guard lock(mutex_);
    // A step that changes no LED (blank columns scrolling by) is no new picture.
    if (frame_.version != 0 && frame_.picture == picture) return;
    frame_.picture = picture;
    frame_.taken = taken;
    ++frame_.version;
  }
  changed_.notify_all();
}

std::optional<LivePicture::Frame> LivePicture::Await(uint64_t after, Clock::time_point notBefore,
                                                     Clock::duration longest) {
  // Counted in before the check, so that a step after it is published: a
  // step the board let pass while nobody watched is made good by the refresh.
  const bool lapsed = watching_.fetch_add(1) == 0 && lastWatched_.load() == kNever;
  struct Leave {
    LivePicture& self;
    ~Leave() {
      self.lastWatched_.store(Now());  // before the count drops, so Wanted() sees one of them
      self.watching_.fetch_sub(1);
    }
  } leave{*this};
  if (lapsed && refresh_ && !refresh_()) return std::nullopt;

  const auto deadline = Clock::now() + longest;
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [&] { return stopping_ || frame_.version != after; });
  // At most one answer per notBefore: steps in between are not queued, the latest is sent.
  if (!stopping_ && frame_.version != after) {
    changed_.wait_until(lock, notBefore, [&] { return stopping_; });
  }
  if (stopping_) return std::nullopt;
  return frame_;
}

void LivePicture::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

std::string PictureJson(const LivePicture::Frame& frame) {
  static const char kHex[] = "0123456789abcdef";
  std::string columns;
  columns.reserve(LedPicture::kColumns * 8);
  for (uint32_t column : frame.picture.columns) {
    for (int shift = 28; shift >= 0; shift -= 4) columns += kHex[(column >> shift) & 15];
  }
  const auto taken = std::chrono::duration_cast<std::chrono::microseconds>(
      frame.taken.time_since_epoch());
  return "{\"version\":" + std::to_string(frame.version) +
         ",\"lit\":" + (frame.picture.lit ? "true" : "false") +
         ",\"color\":" + std::to_string(frame.picture.color) +
         ",\"brightness\":" + std::to_string(frame.picture.brightness) + ",\"columns\":\"" +
         columns + "\",\"taken_us\":" + std::to_string(taken.count()) + "}";
}
