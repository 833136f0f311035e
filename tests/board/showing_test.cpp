// What the board shows besides its standing message: notifications for their
// passes or seconds, in order and within their bound, the playlist's rotation
// within its days and hours, and the opening hours, all on a clock the test moves.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "board/qt_event_loop_poster.h"
#include "tests/support/board_fixture.h"
#include "tests/support/board_peer.h"

namespace {

Notification Note(std::string text, int passes = 1) {
  Notification n;
  n.message = std::move(text);
  n.passes = passes;
  return n;
}

PlaylistEntry Entry(std::string text, int passes = 1) {
  PlaylistEntry e;
  e.message = std::move(text);
  e.passes = passes;
  return e;
}

class Showing : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    f.clock.Set(LocalInstant(2026, 6, 6, 12, 0));  // a Saturday, noon
  }
  void TearDown() override {
    f.board.reset();
    unsetenv("TZ");
    tzset();
  }
  // A board that takes no steps of its own: the test ends each pass.
  CBoard& StillBoard() {
    CBoard& board = f.Build();
    f.SetMessage("standing");
    BoardPeer::lit(board) = false;
    board.AddPassObserver([this](const PassDone& pass) { passes.push_back(pass); });
    return board;
  }
  // The text each of n pass ends leaves on the board.
  std::vector<std::string> Passes(int n) {
    std::vector<std::string> shown;
    for (int i = 0; i < n; ++i) {
      f.board->EndPass();
      shown.emplace_back(f.board->displayText());
    }
    return shown;
  }

  BoardFixture f;
  std::vector<PassDone> passes;
};

TEST_F(Showing, ANotificationCutsInForItsPassesThenTheStandingMessageComesBackFromItsStart) {
  CBoard& board = f.Build();
  f.SetMessage("A");
  board.AddPassObserver([this](const PassDone& pass) { passes.push_back(pass); });
  board.StartScroller();
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() == 1; }));
  auto step = [&] {
    const size_t before = f.sleeper.sleepsStarted();
    f.sleeper.Release(1);
    return PumpUntil([&] { return f.sleeper.sleepsStarted() > before; });
  };
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(step());
  ASSERT_EQ(board.scrollPos(), 22u);

  Notification note = Note("B", 2);
  note.colorIndex = 3;
  note.speed = 5;
  const size_t sleepsBefore = f.sleeper.sleepsStarted();
  ASSERT_TRUE(board.Notify(note));
  // At once: the step under way is woken, and the notification scrolls in from the right.
  ASSERT_TRUE(PumpUntil([&] { return f.sleeper.sleepsStarted() > sleepsBefore; }));
  EXPECT_EQ(board.scrollPos(), 2u);
  EXPECT_EQ(board.displayText(), "B");
  EXPECT_EQ(board.showing(), ShowingKind::kNotification);
  EXPECT_EQ(board.shownColor(), 3);
  EXPECT_EQ(board.View().color, 0);  // the board's own colour is kept
  EXPECT_EQ(f.sleeper.durations().back(), 6u);  // its own speed
  EXPECT_EQ(board.View().showing, ShowingKind::kNotification);

  for (int i = 0; i < 200 && passes.size() < 2; ++i) ASSERT_TRUE(step());
  ASSERT_EQ(passes.size(), 2u);
  // A pass of "B" (26 words) is 61 steps; the second ends at its wrap, and "A" starts there.
  EXPECT_EQ(passes[0], (PassDone{ShowingKind::kNotification, "B", 1, 2, std::nullopt}));
  EXPECT_EQ(passes[1], (PassDone{ShowingKind::kNotification, "B", 2, 2, std::nullopt}));
  EXPECT_EQ(board.scrollPos(), 0u);
  EXPECT_EQ(board.displayText(), "A");
  EXPECT_EQ(board.showing(), ShowingKind::kMessage);
  EXPECT_EQ(board.shownColor(), 0);
  EXPECT_EQ(f.sleeper.durations().back(), 51u);  // the board's speed again
  for (int i = 0; i < 61; ++i) ASSERT_TRUE(step());
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[2], (PassDone{ShowingKind::kMessage, "A", 1, std::nullopt, std::nullopt}));
}

TEST_F(Showing, GivenSecondsTheNotificationEndsWithThePassUnderWayWhenTheyAreUp) {
  CBoard& board = StillBoard();
  Notification note = Note("T");
  note.seconds = 10;
  ASSERT_TRUE(board.Notify(note));
  f.clock.Advance(std::chrono::seconds(4));
  EXPECT_EQ(Passes(1), std::vector<std::string>{"T"});
  f.clock.Advance(std::chrono::seconds(7));  // 11 s: up during this pass
  EXPECT_EQ(board.displayText(), "T");
  EXPECT_EQ(Passes(1), std::vector<std::string>{"standing"});
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[1].of, std::nullopt);  // how many is not known beforehand
  EXPECT_EQ(passes[1].passes, 2);
}

TEST_F(Showing, NotificationsWaitInOrderWithinTheBoundAndTheRestAreRefused) {
  CBoard& board = StillBoard();
  std::vector<BoardView> views;
  board.AddObserver([&](const BoardView& view, ChangeSource) { views.push_back(view); });
  for (int i = 0; i <= static_cast<int>(kMaxWaitingNotifications); ++i) {
    ASSERT_TRUE(board.Notify(Note("n" + std::to_string(i)))) << i;
  }
  EXPECT_FALSE(board.Notify(Note("one too many")));
  EXPECT_EQ(board.notificationsWaiting(), kMaxWaitingNotifications);
  EXPECT_EQ(views.back().notificationsWaiting, 16);
  std::vector<std::string> expected;
  for (int i = 1; i <= 16; ++i) expected.push_back("n" + std::to_string(i));
  expected.push_back("standing");
  EXPECT_EQ(Passes(17), expected);
  EXPECT_EQ(views.back().notificationsWaiting, 0);
  EXPECT_EQ(views.back().showing, ShowingKind::kMessage);
  // Room again.
  EXPECT_TRUE(board.Notify(Note("later")));
}

// A command source's burst: once the queue is full, each further notification
// is refused on the source's thread, with no hand-off to the owner; once a pass
// makes room, the next is handed over and taken.
TEST_F(Showing, ANotificationRefusedByAFullQueueCostsTheOwnerNoHandOff) {
  std::atomic<int> posts{0};
  f.handOff = std::make_unique<HandOff>(
      [&posts, post = QtEventLoopPoster()](std::function<void()> call) {
        ++posts;
        post(std::move(call));
      },
      QtEventLoopTimedPoster());
  CBoard& board = StillBoard();
  for (int i = 0; i <= static_cast<int>(kMaxWaitingNotifications); ++i) {
    ASSERT_TRUE(board.Notify(Note("n" + std::to_string(i)))) << i;
  }
  const auto sink = board.NotificationSink();
  // From a source's thread, as MQTT and the web server hand them over.
  auto fromSource = [&](int count, std::vector<bool>& taken) {
    std::atomic<bool> done{false};
    std::thread source([&] {
      for (int i = 0; i < count; ++i) taken.push_back(sink(Note("burst" + std::to_string(i))));
      done = true;
    });
    const bool finished = PumpUntil([&] { return done.load(); });
    source.join();
    return finished;
  };
  const int before = posts;
  std::vector<bool> taken;
  ASSERT_TRUE(fromSource(100, taken));
  EXPECT_EQ(taken, std::vector<bool>(100, false));
  EXPECT_EQ(posts - before, 0);
  EXPECT_EQ(board.notificationsWaiting(), kMaxWaitingNotifications);

  board.EndPass();  // n1 shows: room for one
  taken.clear();
  ASSERT_TRUE(fromSource(2, taken));
  EXPECT_EQ(taken, (std::vector<bool>{true, false}));
  EXPECT_EQ(board.notificationsWaiting(), kMaxWaitingNotifications);
  std::vector<std::string> expected;
  for (int i = 2; i <= 16; ++i) expected.push_back("n" + std::to_string(i));
  expected.push_back("burst0");
  EXPECT_EQ(Passes(16), expected);
}

TEST_F(Showing, ANewStandingMessageWaitsForTheNotificationAndShowsAfterIt) {
  CBoard& board = StillBoard();
  ASSERT_TRUE(board.Notify(Note("note", 2)));
  board.SetMessage("new standing");
  EXPECT_EQ(board.comment(), "new standing");
  EXPECT_EQ(board.displayText(), "note");
  EXPECT_EQ(Passes(2), (std::vector<std::string>{"note", "new standing"}));
  // Set through <topic>/set the same.
  ASSERT_TRUE(board.Notify(Note("again")));
  BoardSetCommand set;
  set.message = "third";
  board.ApplySet(set);
  EXPECT_EQ(board.displayText(), "again");
  EXPECT_EQ(Passes(1), std::vector<std::string>{"third"});
}

// A new standing message, from whichever source, counts its passes from one,
// not on from the message before it.
TEST_F(Showing, ANewStandingMessageCountsItsPassesFromOne) {
  CBoard& board = StillBoard();
  const struct {
    const char* source;
    std::function<void(const std::string&)> set;
  } sources[] = {
      {"a command", [&](const std::string& m) { board.SetMessage(m); }},
      {"set", [&](const std::string& m) {
         BoardSetCommand set;
         set.message = m;
         board.ApplySet(set);
       }},
      {"the settings dialog", [&](const std::string& m) {
         f.requests.settingsDialog = [m](SettingsValues& v) {
           v.m_strComment = m;
           return true;
         };
         board.OpenSettings();
       }},
  };
  for (const auto& source : sources) {
    SCOPED_TRACE(source.source);
    Passes(2);
    const std::string message = std::string("from ") + source.source;
    source.set(message);
    Passes(1);
    EXPECT_EQ(passes.back(), (PassDone{ShowingKind::kMessage, message, 1, std::nullopt, std::nullopt}));
  }
}

TEST_F(Showing, ThePlaylistRotatesItsDueEntriesWithTheStandingMessageBetweenRounds) {
  CBoard& board = StillBoard();
  PlaylistEntry lunch = Entry("lunch");
  lunch.days = 0x1F;  // Mon-Fri
  lunch.startMinute = 660;
  lunch.endMinute = 840;
  PlaylistEntry green = Entry("two passes", 2);
  green.colorIndex = 1;
  board.SetPlaylist(Playlist{{green, lunch, Entry("last")}});
  EXPECT_EQ(board.View().playlistEntries, 3);
  // Saturday noon: lunch is not due.
  EXPECT_EQ(Passes(6), (std::vector<std::string>{"two passes", "two passes", "last", "standing", "two passes",
                                                 "two passes"}));
  // An entry's own colour; its passes and place in the events.
  EXPECT_EQ(board.shownColor(), 1);
  EXPECT_EQ(passes[1], (PassDone{ShowingKind::kPlaylist, "two passes", 1, 2, 1}));
  EXPECT_EQ(passes[3], (PassDone{ShowingKind::kPlaylist, "last", 1, 1, 3}));
  EXPECT_EQ(passes[4], (PassDone{ShowingKind::kMessage, "standing", 1, std::nullopt, std::nullopt}));
  // Monday 12:00: lunch is due, and takes its turn.
  f.clock.Set(LocalInstant(2026, 6, 8, 12, 0));
  EXPECT_EQ(Passes(4), (std::vector<std::string>{"lunch", "last", "standing", "two passes"}));
  // Monday 14:00: over again.
  f.clock.Set(LocalInstant(2026, 6, 8, 14, 0));
  EXPECT_EQ(Passes(4), (std::vector<std::string>{"two passes", "last", "standing", "two passes"}));
  // A new playlist: the entry under way ends with this pass. Nothing due: the
  // standing message alone.
  board.SetPlaylist(Playlist{{lunch}});
  f.clock.Set(LocalInstant(2026, 6, 8, 20, 0));
  EXPECT_EQ(Passes(3), (std::vector<std::string>{"standing", "standing", "standing"}));
  EXPECT_EQ(passes.back().passes, 2);  // the standing message's passes in a row
}

TEST_F(Showing, ANewPlaylistLetsTheEntryUnderWayEndItsPassAndANotificationComesBackToIt) {
  CBoard& board = StillBoard();
  board.SetPlaylist(Playlist{{Entry("old", 3), Entry("old two")}});
  EXPECT_EQ(Passes(2), (std::vector<std::string>{"old", "old"}));
  // A notification cuts the entry; the entry comes back from its start, its passes kept.
  ASSERT_TRUE(board.Notify(Note("note")));
  EXPECT_EQ(Passes(3), (std::vector<std::string>{"old", "old", "old two"}));
  board.SetPlaylist(Playlist{{Entry("new")}});
  EXPECT_EQ(Passes(3), (std::vector<std::string>{"standing", "new", "standing"}));
  // Saved, and read by the next start.
  f.board.reset();
  CBoard& again = f.Build();
  EXPECT_EQ(again.playlist(), (Playlist{{Entry("new")}}));
  // An empty playlist clears it, sections and all.
  again.SetPlaylist(Playlist{});
  f.board.reset();
  EXPECT_TRUE(f.Build().playlist().entries.empty());
}

TEST_F(Showing, AStandingMessageCutsAPlaylistEntryAndShowsAtOnce) {
  CBoard& board = StillBoard();
  board.SetPlaylist(Playlist{{Entry("entry", 5)}});
  EXPECT_EQ(Passes(1), std::vector<std::string>{"entry"});
  board.SetMessage("urgent standing");
  ASSERT_TRUE(PumpUntil([&] { return board.displayText() == "urgent standing"; }));
  EXPECT_EQ(board.showing(), ShowingKind::kMessage);
  EXPECT_EQ(Passes(2), (std::vector<std::string>{"entry", "entry"}));
}

TEST_F(Showing, OpeningHoursSwitchTheBoardAndAManualSwitchHoldsUntilTheNextChange) {
  f.profile.Set("Schedule", "Mon", std::string("09:00-21:00"));
  f.profile.Set("Schedule", "Tue", std::string("09:00-21:00"));
  f.clock.Set(LocalInstant(2026, 6, 1, 8, 0));  // Monday 08:00
  CBoard& board = f.Build();
  EXPECT_FALSE(board.lit());
  EXPECT_TRUE(board.View().scheduled);
  EXPECT_EQ(f.clock.pendingWake(), LocalInstant(2026, 6, 1, 9, 0));
  f.clock.Advance(std::chrono::hours(1));
  EXPECT_TRUE(board.lit());
  EXPECT_TRUE(PumpUntil([&] { return f.ScrollerRecorded(); }));
  f.clock.Advance(std::chrono::hours(12));  // 21:00
  EXPECT_FALSE(board.lit());
  EXPECT_TRUE(PumpUntil([&] { return !f.ScrollerRecorded(); }));  // dark: no scroller, no steps
  // Switched on by hand at 22:00: lit through the night, which has no change...
  f.clock.Advance(std::chrono::hours(1));
  BoardSetCommand on;
  on.lit = true;
  board.ApplySet(on);
  f.clock.Advance(std::chrono::hours(12));  // Tuesday 10:00
  EXPECT_TRUE(board.lit());
  // ... and dark again at the next closing.
  f.clock.Advance(std::chrono::hours(11));
  EXPECT_FALSE(board.lit());
  // Wednesday to the next Monday: dark, and the next wake is Monday 09:00.
  EXPECT_EQ(f.clock.pendingWake(), LocalInstant(2026, 6, 8, 9, 0));
  // The schedule's own switching writes nothing; the manual one writes as always.
  int litWrites = 0;
  for (const auto& w : f.profile.writes()) litWrites += w.entry == "lit";
  EXPECT_EQ(litWrites, 1);
}

TEST_F(Showing, ABoardWithoutScheduleSetsNoWake) {
  f.Build();
  EXPECT_FALSE(f.clock.pendingWake());
  EXPECT_FALSE(f.board->View().scheduled);
  EXPECT_TRUE(f.board->lit());
}

TEST_F(Showing, OpeningHoursAcrossTheSpringChangeOpenAtNineLocalTime) {
  for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}) {
    f.profile.Set("Schedule", day, std::string("09:00-21:00"));
  }
  f.clock.Set(LocalInstant(2026, 3, 28, 22, 0));  // Saturday night, the change comes at 02:00
  CBoard& board = f.Build();
  EXPECT_FALSE(board.lit());
  // The local clock skips an hour: 09:00 CEST comes 10 hours later, not 11.
  f.clock.Advance(std::chrono::hours(10) - std::chrono::seconds(1));
  EXPECT_FALSE(board.lit());
  f.clock.Advance(std::chrono::seconds(1));
  EXPECT_TRUE(board.lit());
  EXPECT_EQ(f.clock.wakes(), 1);
  EXPECT_EQ(LocalTimeAt(f.clock.Now()).minute, 540);
}

}  // namespace
