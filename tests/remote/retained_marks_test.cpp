// What the MQTT link remembers of retained commands, on the store it keeps
// between runs: under 3.1.1 a live command may be the retained one, and stays
// known as one taken until a subscription hands over the retained one.

#include "remote/retained_marks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "remote/taken_commands.h"

namespace {

TEST(RetainedMarks, LiveCommandsStayTakenUntilTheRetainedOneIsHandedOverAndAcrossARestart) {
  auto store = std::make_shared<MemoryTakenCommands>();
  {
    RetainedMarks marks(store);
    marks.Retained("color", "r1", 1);
    marks.MaybeRetained("color", "a", 2);
    marks.MaybeRetained("color", "b", 3);
    // A live command does not take the retained one's place, nor another slot's.
    EXPECT_TRUE(marks.Taken("color", "r1"));
    EXPECT_TRUE(marks.Taken("color", "a"));
    EXPECT_TRUE(marks.Taken("color", "b"));
    EXPECT_FALSE(marks.Taken("color", "c"));
    EXPECT_FALSE(marks.Taken("speed", "a"));
  }
  // A restart knows them all, as older than anything it receives.
  RetainedMarks marks(store);
  EXPECT_TRUE(marks.Taken("color", "a"));
  EXPECT_TRUE(marks.Taken("color", "b"));
  // One that came live after the handed-over one (message 5) stays; the rest go.
  marks.MaybeRetained("color", "late", 6);
  marks.Retained("color", "a", 5);
  EXPECT_TRUE(marks.Taken("color", "a"));
  EXPECT_TRUE(marks.Taken("color", "late"));
  EXPECT_FALSE(marks.Taken("color", "b"));
  EXPECT_FALSE(marks.Taken("color", "r1"));
  EXPECT_FALSE(RetainedMarks(store).Taken("color", "b"));
}

TEST(RetainedMarks, OnlyTheNewestLiveCommandsAreKept) {
  auto store = std::make_shared<MemoryTakenCommands>();
  RetainedMarks marks(store);
  for (size_t i = 0; i <= RetainedMarks::kMostLive; ++i) marks.MaybeRetained("set", "m" + std::to_string(i), i + 1);
  EXPECT_FALSE(marks.Taken("set", "m0"));
  EXPECT_TRUE(marks.Taken("set", "m1"));
  EXPECT_TRUE(RetainedMarks(store).Taken("set", "m" + std::to_string(RetainedMarks::kMostLive)));
  EXPECT_FALSE(RetainedMarks(store).Taken("set", "m0"));
}

}  // namespace
