// The picture kept for watching pages: taken afresh for the first watcher
// after a quiet spell and only then, wanted while a page watches and for a
// moment after, the latest of many pictures sent (none queued), no two answers
// on one connection closer than its notBefore, every wait ended by the stop;
// and its JSON form.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "web/live_picture.h"

namespace {

using namespace std::chrono_literals;
using Clock = LivePicture::Clock;

LedPicture Numbered(uint32_t n) {
  LedPicture p;
  p.columns[0] = n;
  return p;
}

TEST(LivePicture, TheFirstWatcherAfterAQuietSpellHasThePictureTakenAfresh) {
  std::atomic<int> refreshes{0};
  LivePicture* self = nullptr;
  LivePicture live([&] {
    ++refreshes;
    self->Publish(Numbered(100 + static_cast<uint32_t>(refreshes.load())));
    return true;
  });
  self = &live;
  EXPECT_FALSE(live.Wanted());  // nobody has watched: a step publishes nothing

  std::optional<LivePicture::Frame> first = live.Await(~uint64_t{0}, Clock::now(), 5s);
  ASSERT_TRUE(first);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(first->picture, Numbered(101));
  EXPECT_TRUE(live.Wanted());  // just watched: the steps go on being published

  // A watcher waiting for the next picture keeps it wanted and gets the step's.
  std::optional<LivePicture::Frame> second;
  std::thread watcher([&] { second = live.Await(first->version, Clock::now(), 5s); });
  live.Publish(Numbered(7));
  watcher.join();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->picture, Numbered(7));
  EXPECT_GT(second->version, first->version);
  EXPECT_EQ(refreshes, 1);  // watched all along: nothing taken afresh

  // Unwatched for longer than the quiet spell, steps are let pass; the next
  // watcher has the picture taken afresh.
  const auto start = Clock::now();
  while (live.Wanted() && Clock::now() - start < 10s) std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(live.Wanted());
  EXPECT_GE(Clock::now() - start, LivePicture::kQuietAfter - 100ms);
  const std::optional<LivePicture::Frame> third = live.Await(second->version, Clock::now(), 5s);
  ASSERT_TRUE(third);
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(third->picture, Numbered(102));
}

TEST(LivePicture, AWatcherGetsTheLatestPictureNoSoonerThanItsTimeAndNoneQueued) {
  LivePicture live;
  live.Publish(Numbered(1));
  const std::optional<LivePicture::Frame> first = live.Await(~uint64_t{0}, Clock::now(), 5s);
  ASSERT_TRUE(first);
  // A step that changes no LED is no new picture.
  live.Publish(Numbered(1));
  for (uint32_t n = 2; n <= 11; ++n) live.Publish(Numbered(n));
  const auto asked = Clock::now();
  const std::optional<LivePicture::Frame> next = live.Await(first->version, asked + 80ms, 5s);
  ASSERT_TRUE(next);
  EXPECT_GE(Clock::now() - asked, 80ms);
  EXPECT_EQ(next->picture, Numbered(11));
  EXPECT_EQ(next->version, first->version + 10);

  // Nothing new: the wait ends at its longest with the same picture.
  const std::optional<LivePicture::Frame> same = live.Await(next->version, Clock::now(), 50ms);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->version, next->version);
}

TEST(LivePicture, TheStopEndsEveryWaitNowAndLater) {
  LivePicture live;
  live.Publish(Numbered(1));
  std::optional<LivePicture::Frame> waited = LivePicture::Frame{};
  const auto start = Clock::now();
  std::thread watcher([&] { waited = live.Await(1, Clock::now(), 20s); });
  while (!live.Wanted()) std::this_thread::yield();  // the watcher is in
  live.Stop();
  watcher.join();
  EXPECT_FALSE(waited);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_FALSE(live.Await(0, Clock::now(), 20s));
}

TEST(LivePicture, TheJsonHoldsEachColumnAsEightHexDigitsRowZeroFirst) {
  LivePicture::Frame frame;
  frame.version = 42;
  frame.picture.columns[0] = 0x80000001u;
  frame.picture.columns[47] = 0xffffffffu;
  frame.picture.color = 3;
  frame.picture.brightness = 40;
  frame.picture.lit = false;
  frame.taken = Clock::time_point(1234567us);
  std::string columns = "80000001";
  for (int i = 1; i < 47; ++i) columns += "00000000";
  columns += "ffffffff";
  EXPECT_EQ(PictureJson(frame), "{\"version\":42,\"lit\":false,\"color\":3,\"brightness\":40,"
                                "\"columns\":\"" + columns + "\",\"taken_us\":1234567}");
}

}  // namespace
