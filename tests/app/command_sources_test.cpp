// The owner of the command sources starts each as it is added and stops them
// all without hanging, even while a source waits for the board's owner thread.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <iostream>
#include <memory>

#include "app/command_sources.h"
#include "board/qt_event_loop_poster.h"
#include "remote/udp_command_source.h"
#include "tests/remote/receiving_board.h"

namespace {

TEST(CommandSources, StartsWhatIsAddedAndStopsItWhileACommandWaitsForTheOwner) {
  BoardFixture fixture;
  auto posts = std::make_shared<std::atomic<int>>(0);
  fixture.handOff = std::make_unique<HandOff>(
      [posts, inner = QtEventLoopPoster()](std::function<void()> call) {
        inner(std::move(call));
        ++*posts;  // counted once the call is queued
      });
  fixture.profile.Set(profile_entry::kDataSection, profile_entry::kPort, int32_t{0});
  CBoard& board = fixture.Build();
  auto owned = std::make_unique<UdpCommandSource>(board.port(), ReadAllowEntry(fixture.profile),
                                                  board.RemoteCommandSink(), ReportToStandardError);
  UdpCommandSource& source = *owned;
  CommandSources sources(board);
  sources.Add(std::move(owned));
  ASSERT_TRUE(WaitWithoutPumping([&] { return source.BoundPort() != 0; }));

  LoopbackSocket sender;
  ASSERT_TRUE(sender.Send(source.BoundPort(), "<color>5"));
  // The receiver has handed the command over; this thread does not run it.
  ASSERT_TRUE(WaitWithoutPumping([&] { return *posts > 0; }));
  // Returns: the board's workers go first and refuse the hand-off; the source,
  // freed, ends and goes.
  sources.Stop();
  QCoreApplication::processEvents();
  EXPECT_EQ(board.colorIndex(), 0);
  EXPECT_TRUE(fixture.profile.writes().empty());
}

}  // namespace
