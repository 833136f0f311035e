// The receiver on a real loopback socket, driving a board on test doubles: what
// each command changes, the duplicate rule, long and random datagrams, a port
// held by another socket, shutdown, and commands that meet a modal wait.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <variant>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "remote/datagram.h"
#include "tests/remote/receiving_board.h"
#include "tests/support/board_peer.h"

namespace {

namespace pe = profile_entry;
using Value = MemoryProfile::Value;

TEST(Receiver, AppliesEachCommandAndSavesIt) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  CBoard& board = *r.board;
  WorkerThread* const thread = r.receiver->receiver().Thread();
  r.receiver->Start();  // a second start does nothing
  EXPECT_EQ(r.receiver->receiver().Thread(), thread);

  BoardPeer::scrollPos(board) = 40;
  const std::string message = "\x93\x64\x8c\xf5\n\x8c\x66\x8e\xa6\x94\xc2";  // two lines
  ASSERT_TRUE(r.Send("<color>3"));
  ASSERT_TRUE(r.Send("<speed>-1"));
  ASSERT_TRUE(r.Send("<comme>" + message));
  ASSERT_TRUE(PumpUntil([&] { return int32_t(board.displayText().size()) == int32_t(message.size()); }));

  EXPECT_EQ(board.colorIndex(), 3);
  EXPECT_EQ(board.speed(), 65535);
  EXPECT_EQ(board.comment(), message);
  EXPECT_EQ(board.displayText(), message);
  // Reset from 40. The speed and the message each wake the scroller, and the
  // scroller that the message replaces may still take the step it was woken
  // for, so a busy machine sees a few steps here; without the reset it would be
  // at 40 or beyond.
  EXPECT_LT(board.scrollPos(), 10u);
  EXPECT_GT(board.textWidth(), 0);  // laid out
  EXPECT_TRUE(r.fixture.ScrollerRecorded());
  ASSERT_TRUE(PumpUntil([&] { return r.fixture.profile.writes().size() == 3; }));
  const std::vector<MemoryProfile::Write> writes = r.fixture.profile.writes();
  EXPECT_EQ(writes[0].entry, pe::kColor);
  EXPECT_EQ(writes[0].value, Value(3));
  EXPECT_EQ(writes[1].entry, pe::kSpeed);
  EXPECT_EQ(writes[1].value, Value(65535));
  EXPECT_EQ(writes[2].entry, pe::kComment);
  EXPECT_EQ(writes[2].value, Value(message));
}

TEST(Receiver, IgnoresOnlyARepeatOfTheTextJustBefore) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  const std::vector<std::string> datagrams = {
      "<color>1", "<color>1",  // the repeat is ignored
      "<speed>5", "<color>1",  // not a repeat any more
      "",         "<color>1",  // an empty datagram empties the previous text
      "<COLOR>1", "<color>1",  // so does a text that is no command
      "<comme>A\x82", "<comme>A",  // equal as Shift-JIS strings
      "<color>2"};
  for (const std::string& d : datagrams) ASSERT_TRUE(r.Send(d));
  // The last command's profile write comes after its board change.
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<Value> colors = WritesOf(r.fixture.profile, pe::kColor);
    return !colors.empty() && colors.back() == Value(2);
  }));
  EXPECT_EQ(WritesOf(r.fixture.profile, pe::kColor),
            (std::vector<Value>{1, 1, 1, 1, 2}));
  EXPECT_EQ(WritesOf(r.fixture.profile, pe::kSpeed), std::vector<Value>{5});
  EXPECT_EQ(WritesOf(r.fixture.profile, pe::kComment), std::vector<Value>{"A\x82"});
  EXPECT_EQ(r.board->comment(), "A\x82");
}

TEST(Receiver, ARepeatStaysIgnoredAfterTheOperatorChangedTheValue) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  ASSERT_TRUE(r.Send("<color>1"));
  ASSERT_TRUE(PumpUntil([&] { return r.board->colorIndex() == 1; }));
  BoardPeer::colorIndex(*r.board) = 4;  // as the settings dialog would
  ASSERT_TRUE(r.Send("<color>1"));
  ASSERT_TRUE(r.Send("<speed>9"));
  ASSERT_TRUE(PumpUntil([&] { return r.board->speed() == 9; }));
  EXPECT_EQ(r.board->colorIndex(), 4);
}

TEST(Receiver, CutsTheLargestDatagramAndSurvivesRandomOnes) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  ASSERT_TRUE(r.Send("<comme>" + std::string(65507 - 7, 'x')));
  ASSERT_TRUE(PumpUntil([&] { return int32_t(r.board->displayText().size()) == 2040; }));
  EXPECT_EQ(r.board->comment(), std::string(2040, 'x'));

  // Random bytes, half of them behind a real tag. Each is followed by a colour
  // that tells when it has been dealt with, so no datagram is lost to a full queue.
  std::mt19937 random(20240601);
  const char* const tags[] = {"<color>", "<speed>", "<comme>"};
  for (int i = 0; i < 300; ++i) {
    std::string d;
    if (random() % 2) d = tags[random() % 3];
    d.resize(d.size() + random() % 3000);
    for (size_t k = d.empty() ? 0 : 7; k < d.size(); ++k) d[k] = static_cast<char>(random());
    ASSERT_TRUE(r.Send(d));
    const int marker = 1000 + i;
    ASSERT_TRUE(r.Send("<color>" + std::to_string(marker)));
    ASSERT_TRUE(PumpUntil([&] { return r.board->colorIndex() == marker; })) << "datagram " << i;
    ASSERT_LE(r.board->comment().size(), 2040u);
    ASSERT_EQ(int32_t(r.board->displayText().size()), static_cast<int32_t>(
        std::min(r.board->comment().find('\0'), r.board->comment().size())));
  }
}

TEST(Receiver, TakesCommandsOnlyFromTheHostsThatTheProfileAllows) {
  // Two senders on loopback: r.sender sends from 127.0.0.1, `other` from
  // 127.0.0.2. Each sends a colour; then an allowed one sends a speed, which
  // comes after both colours and tells when they have been dealt with.
  struct Case {
    std::optional<std::string> allow;
    bool fromFirst;   // 127.0.0.1 may send
    bool fromSecond;  // 127.0.0.2 may send
    bool reported;    // malformed: one line on standard error
  };
  const Case cases[] = {
      {std::nullopt, true, true, false},
      {"", true, true, false},
      {"127.0.0.1, 10.0.0.0/8", true, false, false},
      {"10.0.0.0/8, 127.0.0.2", false, true, false},
      {"127.0.0.0/8", true, true, false},
      {"127.0.0.1/33, 10.0.0.0/8", true, true, true},  // loopback only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allow.value_or("(no entry)"));
    testing::internal::CaptureStderr();
    ReceivingBoard r(0, c.allow);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), c.reported ? 1 : 0) << report;
    if (c.reported) {
      EXPECT_NE(report.find("127.0.0.1/33"), std::string::npos) << report;
    }
    ASSERT_TRUE(r.WaitBound());
    LoopbackSocket other;
    ASSERT_TRUE(other.BindLoopbackSource(0x7F000002));

    ASSERT_TRUE(r.Send("<color>1"));
    ASSERT_TRUE(other.Send(r.Port(), "<color>2"));
    LoopbackSocket& marker = c.fromFirst ? r.sender : other;
    ASSERT_TRUE(marker.Send(r.Port(), "<speed>7"));
    std::vector<int32_t> expected;
    if (c.fromFirst) expected.push_back(1);
    if (c.fromSecond) expected.push_back(2);
    // Datagrams of two sockets may meet in either order.
    auto colors = [&] {
      std::vector<int32_t> v;
      for (const Value& w : WritesOf(r.fixture.profile, pe::kColor)) v.push_back(std::get<int32_t>(w));
      std::sort(v.begin(), v.end());
      return v;
    };
    ASSERT_TRUE(PumpUntil([&] {
      return WritesOf(r.fixture.profile, pe::kSpeed).size() == 1 && colors() == expected;
    })) << "colours written: " << colors().size();
    EXPECT_EQ(r.board->speed(), 7);
  }
}

TEST(Receiver, BindsTheLow16BitsOfThePortOnceAnotherSocketReleasesItAndSaysSoOnce) {
  LoopbackSocket holder;
  const uint16_t port = holder.BindAnyPort();
  ASSERT_NE(port, 0);
  testing::internal::CaptureStderr();
  ReceivingBoard r(port + 65536);
  // The first bind failed; the holder still gets what is sent to the port.
  EXPECT_EQ(r.Port(), 0);
  ASSERT_TRUE(r.sender.Send(port, "<color>5"));
  ASSERT_TRUE(PumpUntil([&] { return holder.ReceiveNow() == "<color>5"; }));
  // Several more tries fail meanwhile, and are not reported again.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));

  holder.Close();
  ASSERT_TRUE(r.WaitBound());
  EXPECT_EQ(r.Port(), port);
  ASSERT_TRUE(r.Send("<color>5"));
  ASSERT_TRUE(PumpUntil([&] { return r.board->colorIndex() == 5; }));
  r.board->StopWorkers();
  r.receiver->Stop();
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string number = std::to_string(port);
  EXPECT_EQ(said,
            "ledboard: UDP port " + number + " is in use; the board keeps trying to get it and "
            "takes no remote commands until then\n"
            "ledboard: UDP port " + number + " is free now; the board takes remote commands\n");
}

TEST(Receiver, StopsWhileBlockedInTheRead) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  r.board->StopWorkers();
  r.receiver->Stop();
  EXPECT_TRUE(r.receiver->receiver().Thread()->finished);
}

TEST(Receiver, StopsWhileACommandWaitsForTheOwner) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  const int before = r.posts();
  ASSERT_TRUE(r.Send("<color>5"));
  // The receiver has handed the command over; this thread does not run it.
  ASSERT_TRUE(WaitWithoutPumping([&] { return r.posts() > before; }));
  r.board->StopWorkers();
  r.receiver->Stop();
  EXPECT_TRUE(r.receiver->receiver().Thread()->finished);
  QCoreApplication::processEvents();
  EXPECT_EQ(r.board->colorIndex(), 0);
  EXPECT_TRUE(WritesOf(r.fixture.profile, pe::kColor).empty());
}

TEST(Receiver, CommandsAreTakenWhileAFontWarningOrTheChooserIsOpen) {
  struct Case {
    const char* name;
    bool failingFromRemote;  // the text that fails came in a datagram (else: the first layout)
    bool duringChooser;      // the commands come while the chooser is open (else: the warning)
    std::string newer;       // the newer message that comes meanwhile
    size_t warnings, choosers;
  };
  const Case cases[] = {
      {"first layout, a newer message that fits", false, false, "fits", 1, 0},
      {"remote message, a newer one that fits", true, false, "fits", 1, 0},
      {"remote message, a newer one while choosing", true, true, "fits", 1, 1},
      {"remote message, a newer one that fails too", true, false, "W too", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReceivingBoard r;
    ASSERT_TRUE(r.WaitBound());
    CBoard& board = *r.board;
    RecordingRequests& requests = r.fixture.requests;
    // The display font lacks "W"; a font the operator can pick has it.
    r.fixture.glyphs.state.missingByFace[board.logFont().lfFaceName] = {'W'};
    LOGFONT other = board.logFont();
    SetFaceName(other, "other", 5);
    requests.fontAnswers.push_back(other);

    bool asked = false, takenWhileAsked = false, endedByTheMessage = false;
    auto whileAsked = [&] {
      if (asked) return;  // only the first question
      asked = true;
      // Colour and speed take effect at once and are saved, while it is open.
      EXPECT_TRUE(r.Send("<color>5"));
      EXPECT_TRUE(r.Send("<speed>9"));
      takenWhileAsked = PumpUntil([&] {
        return board.colorIndex() == 5 && board.speed() == 9 &&
               r.fixture.profile.GetProfileInt(pe::kDataSection, pe::kSpeed, 0) == 9;
      }, std::chrono::seconds(5));
      // A newer message replaces the text and ends the question.
      EXPECT_TRUE(r.Send("<comme>" + c.newer));
      endedByTheMessage =
          PumpUntil([&] { return requests.fontRequestsEnded == 1; }, std::chrono::seconds(5));
    };
    (c.duringChooser ? requests.duringChooser : requests.duringWarning) = whileAsked;

    if (c.failingFromRemote) {
      ASSERT_TRUE(r.Send("<comme>W"));
    } else {
      r.fixture.SetMessage("W");
    }
    ASSERT_TRUE(PumpUntil([&] { return asked && board.comment() == c.newer; }));
    ASSERT_TRUE(PumpUntil([&] { return board.textWidth() > 0; }));
    EXPECT_TRUE(takenWhileAsked);
    EXPECT_TRUE(endedByTheMessage);
    EXPECT_EQ(requests.warnings.size(), c.warnings);
    EXPECT_EQ(requests.chooserOpenedOn.size(), c.choosers);
    EXPECT_EQ(r.fixture.profile.GetProfileString(pe::kDataSection, pe::kComment, ""), c.newer);
    EXPECT_EQ(r.fixture.profile.GetProfileInt(pe::kDataSection, pe::kColor, 0), 5);
  }
}

TEST(Receiver, AMessageWhileThePauseOpensTheSettingsDialog) {
  ReceivingBoard r;
  ASSERT_TRUE(r.WaitBound());
  BoardPeer::paused(*r.board) = 1;
  ASSERT_TRUE(r.Send("<comme>hello"));
  ASSERT_TRUE(PumpUntil([&] { return r.fixture.requests.settingsOpenedWith.size() == 1; }));
  EXPECT_EQ(r.fixture.requests.settingsOpenedWith[0].m_strComment, "hello");
  EXPECT_EQ(r.board->comment(), "hello");
}

}  // namespace

// A profile in memory that calls a hook before each write is stored.
class HookedProfile : public Profile {
 public:
  int32_t GetProfileInt(std::string_view s, std::string_view e, int32_t d) override {
    return store.GetProfileInt(s, e, d);
  }
  std::string GetProfileString(std::string_view s, std::string_view e,
                               const std::string& d) override {
    return store.GetProfileString(s, e, d);
  }
  bool WriteProfileInt(std::string_view s, std::string_view e, int32_t v) override {
    if (beforeWrite) beforeWrite(e);
    return store.WriteProfileInt(s, e, v);
  }
  bool WriteProfileString(std::string_view s, std::string_view e, const std::string& v) override {
    if (beforeWrite) beforeWrite(e);
    return store.WriteProfileString(s, e, v);
  }
  MemoryProfile store;
  std::function<void(std::string_view entry)> beforeWrite;
};

TEST(RemoteCommands, TheBoardAndTheProfileAgreeWhenAnOkComesJustBeforeTheWrite) {
  struct Case {
    const char* entry;
    RemoteCommand command;
    std::function<void(SettingsValues&)> edit;  // the operator's change of the same value
    std::function<Value(const CBoard&)> boardValue;
  };
  const Case cases[] = {
      {pe::kColor, ColorCommand{5}, [](SettingsValues& v) { v.m_nColor = 3; },
       [](const CBoard& b) { return Value(b.colorIndex()); }},
      {pe::kSpeed, SpeedCommand{20}, [](SettingsValues& v) { v.m_nSpeed = 7; },
       [](const CBoard& b) { return Value(int32_t{b.speed()}); }},
      {pe::kComment, MessageCommand{"remote"},
       [](SettingsValues& v) { v.m_strComment = "operator"; },
       [](const CBoard& b) { return Value(b.comment()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    HookedProfile profile;
    FakeGlyphSource glyphs;
    RecordingRequests requests;
    HandOff handOff(QtEventLoopPoster());
    ScriptedSleeper sleeper;
    CBoard board(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    requests.settingsDialog = [&](SettingsValues& v) {
      c.edit(v);
      return true;
    };
    std::atomic<bool> okApplied{false};
    std::thread ok;
    // Holds the receiver where it is about to write the value it applied, and
    // lets an operator's OK of the same value come in that moment, as long as
    // the board lets it.
    profile.beforeWrite = [&](std::string_view entry) {
      if (entry != c.entry || ok.joinable()) return;
      ok = std::thread([&] {
        handOff.Run([&] { board.OpenSettings(); });
        okApplied = true;
      });
      WaitWithoutPumping([&] { return okApplied.load(); }, std::chrono::milliseconds(500));
    };
    std::atomic<bool> applied{false};
    std::thread receiver([&] {
      board.ApplyRemoteCommand(c.command);
      applied = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return applied && okApplied; }));
    receiver.join();
    ok.join();
    const Value onBoard = c.boardValue(board);
    const Value stored =
        std::holds_alternative<int32_t>(onBoard)
            ? Value(profile.store.GetProfileInt(pe::kDataSection, c.entry, -1))
            : Value(profile.store.GetProfileString(pe::kDataSection, c.entry, "?"));
    EXPECT_EQ(onBoard, stored);
    board.StopWorkers();
  }
}
