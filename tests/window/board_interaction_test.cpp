// The board window's clicks, close requests and keys, with the engine's real
// scroller (its sleeps released by the test) and the Qt operator requests.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <functional>
#include <optional>

#include "board/board.h"
#include "settings/profile_entries.h"
#include "settings/settings_dialog.h"
#include "board/qt_event_loop_poster.h"
#include "tests/remote/receiving_board.h"
#include "tests/support/board_fixture.h"
#include "tests/window/modal_answerer.h"
#include "window/board_window.h"
#include "window/qt_operator_requests.h"

namespace {

class BoardInteraction : public testing::Test {
 protected:
  BoardInteraction() {
    // Port 0: the receiver binds a free port instead of the default.
    profile.Set(profile_entry::kDataSection, profile_entry::kPort, int32_t{0});
    board = std::make_unique<CBoard>(
        CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    window = std::make_unique<CBoardDlg>(*board);
    requests.SetBoardWindow(window.get());
    window->OnInitDialog();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  ~BoardInteraction() override {
    board->StopWorkers();
    requests.SetBoardWindow(nullptr);
  }

  void LeftClick() { QTest::mouseClick(window.get(), Qt::LeftButton); }
  void RightClick() { QTest::mouseClick(window.get(), Qt::RightButton); }
  void Key(int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &press);
  }
  // Waits until the scroller sleeps for the n-th time.
  bool SleepsStarted(size_t n) { return PumpUntil([&] { return sleeper.sleepsStarted() >= n; }); }
  bool Recorded() { return board->scrollerRecorded(); }
  bool HiddenPointer() { return window->cursor().shape() == Qt::BlankCursor; }
  // The board window is modal itself; a dialog over it is the active one.
  bool NothingOverTheBoard() { return QApplication::activeModalWidget() == window.get(); }

  // Answers the next quit question with the given button, checking how it asks.
  std::unique_ptr<ModalAnswerer<QMessageBox>> AnswerQuit(QMessageBox::StandardButton answer,
                                                         int times = 1) {
    return std::make_unique<ModalAnswerer<QMessageBox>>([this, answer](QMessageBox* box) {
      const ShownBox shown = Describe(box);
      EXPECT_EQ(shown.title, QStringLiteral("終了確認"));
      EXPECT_EQ(shown.text, QStringLiteral("終了しますか？"));
      EXPECT_EQ(shown.icon, QMessageBox::Question);
      EXPECT_EQ(shown.buttons, QMessageBox::Yes | QMessageBox::No);
      EXPECT_EQ(box->parentWidget(), window.get());
      closingWhileAsked = board->closing();
      counterWhileAsked = requests.CursorCounter();
      RightClick();  // blocked by the question: no second request
      LeftClick();   // blocked too: the board does not pause
      box->button(answer)->click();
    }, times);
  }

  MemoryProfile profile;
  FakeGlyphSource glyphs;
  QtOperatorRequests requests{ExecSettingsDialog};
  std::atomic<int> posts{0};  // hand-offs queued on this thread's event loop so far
  HandOff handOff{[this, inner = QtEventLoopPoster()](std::function<void()> call) {
    inner(std::move(call));
    ++posts;
  }};
  ScriptedSleeper sleeper;
  std::unique_ptr<CBoard> board;
  std::unique_ptr<CBoardDlg> window;
  int closingWhileAsked = -1;
  int counterWhileAsked = -99;
};

TEST_F(BoardInteraction, StartsScrollingWithThePointerHidden) {
  EXPECT_TRUE(SleepsStarted(1));
  EXPECT_TRUE(Recorded());
  EXPECT_EQ(requests.CursorCounter(), -1);
  EXPECT_TRUE(HiddenPointer());
  EXPECT_EQ(window->geometry(), window->screen()->geometry());
}

TEST_F(BoardInteraction, EnterAndEscapeDoNothingWhileScrollingOrPaused) {
  QSignalSpy finished(window.get(), &QDialog::finished);
  for (const bool paused : {false, true}) {
    std::optional<ModalAnswerer<CSettingsDlg>> cancel;
    if (paused) {
      // The pause wakes the scroller, which opens the settings dialog; it is cancelled.
      cancel.emplace([](CSettingsDlg* dialog) { dialog->CancelButton()->click(); });
      LeftClick();
      ASSERT_TRUE(PumpUntil([&] { return cancel->answered() == 1 && NothingOverTheBoard(); }));
    }
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) Key(key);
    QTest::qWait(150);  // longer than a confirmed quit's delay
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(board->paused(), paused);
  }
}

TEST_F(BoardInteraction, TwoLeftClicksBeforeTheScrollersCheckAreNeverSeenByIt) {
  ASSERT_TRUE(SleepsStarted(1));
  const uint32_t before = board->scrollPos();
  {
    // The pause wakes the scroller at once; the second click comes before its
    // check runs on this thread.
    HandOff::ExclusiveScope beforeTheCheck(handOff);
    LeftClick();
    EXPECT_TRUE(board->paused());
    EXPECT_EQ(requests.CursorCounter(), 0);
    EXPECT_FALSE(HiddenPointer());
    LeftClick();
  }
  EXPECT_FALSE(board->paused());
  EXPECT_EQ(requests.CursorCounter(), -1);
  EXPECT_TRUE(HiddenPointer());
  // The pause woke the scroller, which found it lifted again and stepped on.
  ASSERT_TRUE(SleepsStarted(2));
  EXPECT_EQ(sleeper.sleepsWoken(), 1u);
  EXPECT_EQ(board->scrollPos(), before + 2);
  sleeper.Release(1);
  ASSERT_TRUE(SleepsStarted(3));
  EXPECT_EQ(board->scrollPos(), before + 4);  // stepped on, no settings dialog
  EXPECT_TRUE(NothingOverTheBoard());
}

TEST_F(BoardInteraction, PauseOpensTheSettingsWhichBlockClicksAndTheNextClickResumes) {
  ASSERT_TRUE(SleepsStarted(1));
  bool pausedWhileOpen = false;
  int counterWhileOpen = -99;
  ModalAnswerer<CSettingsDlg> cancel([&](CSettingsDlg* dialog) {
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_FALSE(Recorded());
    LeftClick();  // the board is blocked: these do not arrive
    RightClick();
    pausedWhileOpen = board->paused();
    counterWhileOpen = requests.CursorCounter();
    dialog->CancelButton()->click();
  });
  LeftClick();  // wakes the scroller, which opens the dialog
  ASSERT_TRUE(PumpUntil([&] { return cancel.answered() == 1 && NothingOverTheBoard(); }));
  EXPECT_TRUE(pausedWhileOpen);
  EXPECT_EQ(counterWhileOpen, 0);
  EXPECT_FALSE(board->closing());  // the right click never reached the board
  EXPECT_TRUE(board->paused());
  ASSERT_TRUE(PumpUntil([&] { return !Recorded(); }));

  const size_t sleeps = sleeper.sleepsStarted();
  LeftClick();  // resumes: a new scroller
  EXPECT_FALSE(board->paused());
  EXPECT_EQ(requests.CursorCounter(), -1);
  EXPECT_TRUE(Recorded());
  EXPECT_TRUE(SleepsStarted(sleeps + 1));
}

TEST_F(BoardInteraction, APauseOrACloseRequestEndsALongStepAtOnce) {
  // No sleep is released here: every step would last as long as its speed says.
  ASSERT_TRUE(SleepsStarted(1));
  ModalAnswerer<CSettingsDlg> cancel([](CSettingsDlg* dialog) { dialog->CancelButton()->click(); });
  LeftClick();
  ASSERT_TRUE(PumpUntil([&] { return cancel.answered() == 1 && NothingOverTheBoard(); }));
  EXPECT_EQ(sleeper.sleepsWoken(), 1u);

  LeftClick();  // resumes
  ASSERT_TRUE(SleepsStarted(2));
  bool endedWhileAsked = false;
  ModalAnswerer<QMessageBox> no([&](QMessageBox* box) {
    endedWhileAsked = PumpUntil([&] { return !Recorded(); }, std::chrono::seconds(5));
    box->button(QMessageBox::No)->click();
  });
  RightClick();
  ASSERT_TRUE(PumpUntil([&] { return no.answered() == 1 && NothingOverTheBoard(); }));
  EXPECT_TRUE(endedWhileAsked);
  EXPECT_EQ(sleeper.sleepsWoken(), 2u);
}

TEST_F(BoardInteraction, QuitDeclinedWhileScrollingGoesOnScrollingWithThePointerHidden) {
  ASSERT_TRUE(SleepsStarted(1));
  auto no = AnswerQuit(QMessageBox::No);
  RightClick();
  ASSERT_TRUE(PumpUntil([&] { return no->answered() == 1; }));
  ASSERT_TRUE(PumpUntil([&] { return NothingOverTheBoard(); }));
  EXPECT_EQ(closingWhileAsked, 1);
  EXPECT_EQ(counterWhileAsked, 0);
  EXPECT_FALSE(board->closing());
  EXPECT_FALSE(board->paused());  // the click during the question never arrived
  EXPECT_EQ(requests.CursorCounter(), -1);
  EXPECT_TRUE(HiddenPointer());
  // The question woke the scroller; it or the one that No started steps on.
  ASSERT_TRUE(SleepsStarted(2));
  EXPECT_EQ(sleeper.sleepsWoken(), 1u);
  const uint32_t before = board->scrollPos();
  sleeper.Release(1);
  ASSERT_TRUE(SleepsStarted(3));
  EXPECT_EQ(board->scrollPos(), before + 2);
}

TEST_F(BoardInteraction, QuitDeclinedWhilePausedStaysPausedAndTheNextClickResumes) {
  ASSERT_TRUE(SleepsStarted(1));
  auto no = AnswerQuit(QMessageBox::No);
  {
    // The right click comes before the woken scroller's check has run, so that
    // the scroller meets the question and ends without the settings dialog.
    HandOff::ExclusiveScope beforeTheCheck(handOff);
    const int before = posts;
    LeftClick();
    ASSERT_TRUE(WaitWithoutPumping([&] { return posts > before; }));  // its check is queued
    RightClick();
    ASSERT_TRUE(PumpUntil([&] { return no->answered() == 1; }));
  }
  EXPECT_TRUE(PumpUntil([&] { return !Recorded(); }));
  ASSERT_TRUE(PumpUntil([&] { return NothingOverTheBoard(); }));
  EXPECT_EQ(counterWhileAsked, 1);
  EXPECT_TRUE(board->paused());
  EXPECT_EQ(requests.CursorCounter(), 0);
  EXPECT_FALSE(HiddenPointer());
  LeftClick();
  EXPECT_FALSE(board->paused());
  EXPECT_EQ(requests.CursorCounter(), -1);
}

TEST_F(BoardInteraction, EachRightClickAsksOnceInTurn) {
  ASSERT_TRUE(SleepsStarted(1));
  auto no = AnswerQuit(QMessageBox::No, 2);
  RightClick();
  RightClick();
  ASSERT_TRUE(PumpUntil([&] { return no->answered() == 2 && NothingOverTheBoard(); }));
  EXPECT_EQ(requests.CursorCounter(), -1);
  EXPECT_FALSE(board->closing());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(BoardInteraction, AWindowSystemCloseAsksTheSameQuestion) {
  ASSERT_TRUE(SleepsStarted(1));
  auto no = AnswerQuit(QMessageBox::No);
  window->close();  // as from the window manager: no pointer raise before the question
  ASSERT_TRUE(PumpUntil([&] { return no->answered() == 1 && NothingOverTheBoard(); }));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(counterWhileAsked, -1);
  EXPECT_EQ(requests.CursorCounter(), -2);  // declining lowers the counter all the same
}

// The settings dialog and the quit question open centred over the board, come
// back when minimised, and come to the front when the board is activated (as a
// click on it does), while the board still takes no click.
TEST_F(BoardInteraction, TheBoxesOpenCentredAndComeBackToTheFront) {
  ASSERT_TRUE(SleepsStarted(1));
  struct Seen {
    int centreDx = 99, centreDy = 99;
    bool backFromMinimised = false, boardFocused = false, activeAfterBoard = false;
  };
  const auto look = [this](QDialog* box) {
    Seen seen;
    const QPoint centre = box->frameGeometry().center() - window->geometry().center();
    seen.centreDx = std::abs(centre.x());
    seen.centreDy = std::abs(centre.y());
    box->setWindowState(box->windowState() | Qt::WindowMinimized);
    seen.backFromMinimised = PumpUntil([&] { return !box->isMinimized() && box->isActiveWindow(); });
    const auto focus = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [&](QWindow* w) {
      if (w == window->windowHandle()) seen.boardFocused = true;
    });
    window->activateWindow();
    EXPECT_TRUE(PumpUntil([&] { return seen.boardFocused; }));
    QObject::disconnect(focus);
    seen.activeAfterBoard = PumpUntil([&] { return box->isActiveWindow(); });
    return seen;
  };
  Seen settings, question;
  {
    ModalAnswerer<CSettingsDlg> cancel([&](CSettingsDlg* dialog) {
      settings = look(dialog);
      dialog->CancelButton()->click();
    });
    LeftClick();
    ASSERT_TRUE(PumpUntil([&] { return cancel.answered() == 1 && NothingOverTheBoard(); }));
  }
  {
    ModalAnswerer<QMessageBox> no([&](QMessageBox* box) {
      question = look(box);
      box->button(QMessageBox::No)->click();
    });
    RightClick();
    ASSERT_TRUE(PumpUntil([&] { return no.answered() == 1 && NothingOverTheBoard(); }));
  }
  for (const Seen& seen : {settings, question}) {
    EXPECT_LE(seen.centreDx, 1);
    EXPECT_LE(seen.centreDy, 1);
    EXPECT_TRUE(seen.backFromMinimised);
    EXPECT_TRUE(seen.boardFocused);
    EXPECT_TRUE(seen.activeAfterBoard);
  }
  EXPECT_TRUE(board->paused());  // neither click reached the board
  EXPECT_FALSE(board->closing());
}

TEST_F(BoardInteraction, YesEndsTheRunWithThePointerShown) {
  ASSERT_TRUE(SleepsStarted(1));
  QSignalSpy finished(window.get(), &QDialog::finished);
  auto yes = AnswerQuit(QMessageBox::Yes);
  RightClick();
  ASSERT_TRUE(PumpUntil([&] { return yes->answered() == 1; }));
  EXPECT_EQ(finished.count(), 0);  // the run ends a moment after the answer
  ASSERT_TRUE(PumpUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(finished.at(0).at(0).toInt(), int{QDialog::Rejected});
  EXPECT_TRUE(board->closing());
  EXPECT_EQ(requests.CursorCounter(), 0);
  EXPECT_FALSE(HiddenPointer());
  EXPECT_FALSE(window->isVisible());
  // The scroller saw the quit and ended without opening the settings.
  sleeper.Release(1);
  EXPECT_TRUE(PumpUntil([&] { return !Recorded(); }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A stored message that the stored font cannot draw: its warning at start does
// not keep remote commands out, and a message that fits ends it.
TEST(BoardStart, ARemoteMessageEndsTheFontWarningOfTheFirstLayout) {
  MemoryProfile profile;
  FakeGlyphSource glyphs;
  QtOperatorRequests requests(ExecSettingsDialog, [](LOGFONT& lf, QWidget*) {
    ADD_FAILURE() << "font chooser opened";
    SetFaceName(lf, "other", 5);  // a font with every glyph, so that the start ends
    return true;
  });
  HandOff handOff{QtEventLoopPoster()};
  ScriptedSleeper sleeper;
  profile.Set(profile_entry::kDataSection, profile_entry::kPort, int32_t{0});
  profile.Set(profile_entry::kDataSection, profile_entry::kComment, std::string("W"));
  CBoard board(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
  glyphs.state.missingByFace[board.logFont().lfFaceName] = {'W'};
  UdpCommandSource receiver(board.port(), ReadAllowEntry(profile), board.RemoteCommandSink(),
                            ReportToStandardError);
  receiver.Start();
  CBoardDlg window(board);
  requests.SetBoardWindow(&window);
  LoopbackSocket sender;
  QString warning;
  ModalAnswerer<QMessageBox> send([&](QMessageBox* box) {
    warning = box->text();
    EXPECT_TRUE(sender.Send(receiver.BoundPort(), "<comme>fits"));  // the box is left open
    QTimer::singleShot(5000, box, [box] { box->done(QMessageBox::Ok); });  // it stayed open
  });
  window.OnInitDialog();
  EXPECT_EQ(warning, QStringLiteral("他のフォントを選んでください。"));
  EXPECT_EQ(board.comment(), "fits");
  EXPECT_GT(board.textWidth(), 0);
  EXPECT_EQ(profile.GetProfileString(profile_entry::kDataSection, profile_entry::kComment, ""),
            "fits");
  EXPECT_TRUE(PumpUntil([&] { return QApplication::activeModalWidget() == &window; }));
  board.StopWorkers();
  requests.SetBoardWindow(nullptr);
}

}  // namespace
