#pragma once
// The board window: a frameless dialog over the whole primary screen that paints
// the 48 x 32 LEDs of the board state, and takes the operator's clicks: a left
// click pauses (the scroller then opens the settings dialog) or resumes, a right
// click or any other close request asks whether to quit. Enter and Escape do
// nothing. Everything here runs on the GUI thread, which owns the board state.

#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <memory>

#include "window/board_focus_watch.h"
#include "window/board_picture.h"
#include "window/cell_geometry.h"
#include "window/led_images.h"

class CBoard;
class QCloseEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;

class CBoardDlg : public QDialog {
  Q_OBJECT

 public:
  // The commands that OnCommand takes: OK (Enter) and Cancel (Escape, the
  // end of the modal run).
  static constexpr int kIdOk = 1;
  static constexpr int kIdCancel = 2;

  // The board must outlive the window.
  explicit CBoardDlg(CBoard& board, QWidget* parent = nullptr);

  // Initialises the window and runs it modally until quitting is confirmed.
  int DoModal();

  // Shows the window over the whole screen, measures the cells, starts the
  // receiver, lays the message out, starts the scroller, hides the pointer.
  bool OnInitDialog();

  // Takes the cell geometry from the current client area, in device pixels.
  void MeasureCells();

  void OnLButtonDown();
  void OnRButtonDown();
  // Asks whether to quit; Yes ends the modal run 100 ms later.
  void OnClose();
  // Swallows the ok and cancel commands unless quitting was asked for; any other
  // command ends the modal run 100 ms later. Always handled.
  bool OnCommand(int command);

  // Repaints the cells whose image changed since they were painted: at once,
  // into the image the window shows, or else through a paint event.
  void RequestRepaint();

  // In device pixels.
  const CellGeometry& Geometry() const { return m_cells; }

  // Quitting was confirmed: the run is ending.
  bool QuitConfirmed() const { return m_quitConfirmed; }

  // Ends the board as a confirmed quit does, without asking: every dialog open
  // over or beside the board is closed and the modal run ends 100 ms later.
  void EndAsConfirmedQuit();

  // While one lives, a dialog of a glyph failure is open beside the board: the
  // board takes the right click (the quit question) and ignores other clicks.
  class OperatorDialogOpen {
   public:
    explicit OperatorDialogOpen(CBoardDlg& board) : m_board(board) { ++m_board.m_operatorDialogs; }
    ~OperatorDialogOpen() { --m_board.m_operatorDialogs; }
    OperatorDialogOpen(const OperatorDialogOpen&) = delete;
    OperatorDialogOpen& operator=(const OperatorDialogOpen&) = delete;

   private:
    CBoardDlg& m_board;
  };

 signals:
  // Quitting was confirmed; the dialogs beside the board close.
  void quitConfirmed();

 public:
  // Enter and Escape reach these through QDialog; they become commands.
  void accept() override;
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void PlaceOnScreen();
  // Takes the LED images of the board's brightness when it changed.
  void FollowBrightness();
  // Writes the changed cells into the backing store's image and sends them to
  // the window system; false, with nothing done, when that image is not the
  // window as shown.
  bool PaintIntoShownImage(const QRegion& changed, const BoardPicture& now);
  // Covers screen, now and whenever its size changes.
  void FollowScreen(QScreen* screen);
  // A rectangle of Qt's logical pixels in the screen's device pixels, covering
  // it; and back.
  QRect ToDevice(const QRect& logical) const;
  QRect ToLogical(const QRect& device) const;
  QRegion ToDevice(const QRegion& logical) const;
  QRegion ToLogical(const QRegion& device) const;
  // Records the confirmed quit, for the board state too, and closes what is open.
  void ConfirmQuit();
  // The box the operator is to answer: the innermost modal dialog over the
  // board, or a glyph failure's dialog beside it; null when none is open.
  QWidget* OpenBox() const;
  // Raises the open box and gives it the keyboard.
  void BringOpenBoxForward();

  CBoard& m_board;
  CellGeometry m_cells;  // the m_pitchX, m_pitchY, m_originX, m_originY of the board
  LedImages m_images;
  BoardPainter m_painter;  // what the window's backing store holds
  bool m_asking = false;          // the quit question is open
  int m_deferredCloses = 0;       // close requests that came while it was open
  bool m_quitConfirmed = false;   // Yes was answered; the run is ending
  bool m_runEnded = false;        // the modal run was ended, perhaps before it started
  int m_operatorDialogs = 0;      // dialogs of a glyph failure open beside the board
  QPointer<QScreen> m_followed;   // the screen the board covers
  std::unique_ptr<BoardFocusWatch> m_focusWatch;  // raises the open box on a click
};
