#pragma once
// The board's LEDs for the pages that watch them: the latest picture and its
// version, kept current only while a page watches.
//
// The board's owner thread asks Wanted() at each step and, only then, takes a
// picture and hands it to Publish. A page watches by asking for a picture
// newer than the one it has (Await); from its first such request until
// kQuietAfter after its last, every step is published. A watch that finds the
// picture unwatched for longer has it taken afresh (the refresh) first, since
// the steps in between were let pass. Steps are never queued: a watcher gets
// the latest picture, however many steps came since the one before.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "board/led_picture.h"

class LivePicture {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kQuietAfter{1};

  // refresh has the board take a picture now and Publish it (on the owner
  // thread, waiting for it); it returns false when the board is going away.
  // Empty: nothing is taken afresh.
  explicit LivePicture(std::function<bool()> refresh = {});
  LivePicture(const LivePicture&) = delete;
  LivePicture& operator=(const LivePicture&) = delete;

  // ---- The board's owner thread ----
  // Whether a page watches now (or did within kQuietAfter).
  bool Wanted();
  // The picture the LEDs show now, taken at taken.
  void Publish(const LedPicture& picture, Clock::time_point taken = Clock::now());

  // ---- A watcher's thread ----
  struct Frame {
    uint64_t version = 0;  // 0: no picture yet
    LedPicture picture;
    Clock::time_point taken;
  };
  // Waits until there is a picture of a version other than after and it is
  // notBefore, or until longest has passed; then answers the latest one.
  // Nothing once Stop has been called.
  std::optional<Frame> Await(uint64_t after, Clock::time_point notBefore,
                             Clock::duration longest);
  // Ends every wait, now and later. Any thread.
  void Stop();

 private:
  static int64_t Now();  // the clock, in nanoseconds

  const std::function<bool()> refresh_;

  // ---- Any thread, atomic ----
  std::atomic<int> watching_{0};            // watchers inside Await
  static constexpr int64_t kNever = INT64_MIN;
  std::atomic<int64_t> lastWatched_{kNever};  // when the last one left Await (Now())

  // ---- Guarded by mutex_ ----
  std::mutex mutex_;
  std::condition_variable changed_;  // a new picture, or the stop
  Frame frame_;
  bool stopping_ = false;
};

// The picture's answer: {"version", "lit", "color", "brightness", "columns"
// (48 columns of 8 hex digits, leftmost first, most significant bit row 0),
// "taken_us" (when it was taken, in microseconds of the system's monotonic clock)}.
std::string PictureJson(const LivePicture::Frame& frame);
