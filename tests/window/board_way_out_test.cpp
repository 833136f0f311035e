// The way out of the font-warning loop: with no usable font the warning and the
// chooser come back for ever, and a right click on the board still asks whether
// to quit. Real Qt dialogs, the fake font, clicks through the window system layer.

#include <gtest/gtest.h>

#include <QFontDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

#include "board/board.h"
#include "board/qt_event_loop_poster.h"
#include "settings/profile_entries.h"
#include "tests/support/board_fixture.h"
#include "tests/window/modal_answerer.h"
#include "window/board_window.h"
#include "settings/settings_dialog.h"
#include "window/qt_operator_requests.h"

namespace {

namespace pe = profile_entry;

// Where the operator right-clicks the board, and how they answer the questions.
struct WayOutCase {
  const char* name;
  bool fromChooser;           // right click while the chooser is open (else the warning)
  int declinedFirst;          // quit questions answered No before the one answered Yes
};

void PrintTo(const WayOutCase& c, std::ostream* os) { *os << c.name; }

class BoardWayOut : public testing::TestWithParam<WayOutCase> {
 protected:
  BoardWayOut() {
    profile.Set(pe::kDataSection, pe::kPort, int32_t{0});
    // No font can be made from the profile's face, nor from any face the
    // chooser offers: every character fails.
    profile.Set(pe::kFontSection, pe::kFaceName, std::string(FakeGlyphSource::kAbsentFace));
    glyphs.state.missing = {'A'};
    profile.Set(pe::kDataSection, pe::kComment, std::string("A"));
    board = std::make_unique<CBoard>(CBoard::Environment{profile, glyphs, requests, handOff, sleeper});
    window = std::make_unique<CBoardDlg>(*board);
    requests.SetBoardWindow(window.get());
  }
  ~BoardWayOut() override {
    board->StopWorkers();
    requests.SetBoardWindow(nullptr);
  }

  // A right click on the board beside the dialog over it.
  void RightClickTheBoard() { QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(5, 5)); }

  MemoryProfile profile;
  FakeGlyphSource glyphs;
  QtOperatorRequests requests{ExecSettingsDialog};
  HandOff handOff{QtEventLoopPoster()};
  ScriptedSleeper sleeper;
  std::unique_ptr<CBoard> board;
  std::unique_ptr<CBoardDlg> window;
};

TEST_P(BoardWayOut, ARightClickOnTheBoardAsksAndYesEndsTheBoard) {
  const WayOutCase& c = GetParam();
  int warnings = 0, choosers = 0, questions = 0;
  // Without a way out the loop would go on for ever: after a few rounds a font
  // that works is chosen, and the test fails.
  constexpr int kRounds = 3;
  auto endTheLoop = [&] {
    ADD_FAILURE() << "the question never came";
    glyphs.state.missing.clear();
  };
  // A right click on the board; should no question follow, the dialog is
  // answered after a while so that the loop goes round again.
  auto rightClickThenAnswer = [&](QDialog* dialog, std::function<void()> answer) {
    // Clicks from outside the answerer's own timer, whose slot does not run
    // again inside the question's event loop.
    QTimer::singleShot(0, dialog, [this] {
      // A left click beside the dialog does nothing: the board takes only the way out.
      QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
      EXPECT_FALSE(board->paused());
      RightClickTheBoard();
    });
    QTimer::singleShot(1500, dialog, std::move(answer));
  };
  // Work handed over while the question is open waits: the layout whose
  // dialog the question was asked beside is still under way.
  std::atomic<bool> questionOpen{false}, ranDuringTheQuestion{false};
  std::thread worker;
  ModalAnswerer<QMessageBox> boxes([&](QMessageBox* box) {
    if (box->icon() == QMessageBox::Question) {
      EXPECT_EQ(box->windowTitle(), QStringLiteral("終了確認"));
      const bool yes = questions++ == c.declinedFirst;
      if (questions == 1) {
        questionOpen = true;
        worker = std::thread([&] {
          handOff.Run([&] { ranDuringTheQuestion = questionOpen.load(); });
        });
        // Answered a moment later, with the handed-over work waiting meanwhile.
        QTimer::singleShot(200, box, [&questionOpen, box, yes] {
          questionOpen = false;
          box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        if (!yes) QTimer::singleShot(220, [this] { RightClickTheBoard(); });
        return;
      }
      box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
      // Declined: the dialog under the question is still open; click again.
      if (!yes) QTimer::singleShot(20, [this] { RightClickTheBoard(); });
      return;
    }
    if (++warnings > kRounds) endTheLoop();
    if (c.fromChooser || warnings > kRounds) {
      box->button(QMessageBox::Ok)->click();
    } else {
      rightClickThenAnswer(box, [box] { box->button(QMessageBox::Ok)->click(); });
    }
  }, 100);
  ModalAnswerer<QFontDialog> chooser([&](QFontDialog* dialog) {
    ++choosers;
    if (warnings > kRounds) {
      dialog->setCurrentFont(QFont(QStringLiteral("DejaVu Sans")));
      dialog->accept();
    } else if (c.fromChooser) {
      rightClickThenAnswer(dialog, [dialog] { dialog->reject(); });
    } else {
      dialog->reject();
    }
  }, 100);

  window->OnInitDialog();  // the first layout warns before the run starts
  EXPECT_EQ(questions, c.declinedFirst + 1);
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(choosers, c.fromChooser ? 1 : 0);
  EXPECT_TRUE(window->QuitConfirmed());
  EXPECT_TRUE(board->closing());
  // Nothing was chosen, so nothing was written.
  EXPECT_TRUE(profile.writes().empty());
  // The run that would start now ends at once.
  EXPECT_EQ(window->DoModal(), int{QDialog::Rejected});
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  board->StopWorkers();  // a hand-off still waiting is refused
  if (worker.joinable()) worker.join();
  EXPECT_FALSE(ranDuringTheQuestion);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, BoardWayOut,
    testing::Values(WayOutCase{"FromTheWarning", false, 0},
                    WayOutCase{"FromTheWarningAfterOneNo", false, 1},
                    WayOutCase{"FromTheChooser", true, 0},
                    WayOutCase{"FromTheChooserAfterOneNo", true, 1}),
    [](const testing::TestParamInfo<WayOutCase>& p) { return p.param.name; });

}  // namespace
