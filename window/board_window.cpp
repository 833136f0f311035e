#include "window/board_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "board/board.h"

namespace {

// How long a confirmed quit waits before the modal run ends; the window keeps
// painting meanwhile.
constexpr int kQuitDelayMs = 100;

// The quit question, owned by the board window: true for Yes.
bool AskQuit(QWidget* owner) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("終了確認"), QStringLiteral("終了しますか？"),
                  QMessageBox::Yes | QMessageBox::No, owner);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addFile(QStringLiteral(":/ledboard-%1.png").arg(size));
  return icon;
}

}  // namespace

CBoardDlg::CBoardDlg(CBoard& board, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_board(board) {
  setWindowIcon(ApplicationIcon());
  setWindowModality(Qt::ApplicationModal);
  // The canvas paints every pixel: the LEDs, and black ground, margins and gaps.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int CBoardDlg::DoModal() {
  OnInitDialog();
  return exec();
}

bool CBoardDlg::OnInitDialog() {
  PlaceOnScreen();
  MeasureCells();
  // The receiver first: a font warning of the first layout must not keep remote
  // commands out, so that a board that nobody stands at can be put right.
  m_board.StartReceiver();
  m_board.RefreshText();
  m_board.StartScroller();
  m_board.env().requests.ShowCursor(false);
  return true;
}

void CBoardDlg::PlaceOnScreen() {
  // Without a window manager only an explicit geometry covers the screen; under
  // Wayland a client cannot place itself, and the full-screen state does it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->geometry());
  showFullScreen();
}

void CBoardDlg::MeasureCells() {
  m_cells = ComputeCellGeometry(width(), height());
  m_canvas.Reset(size(), m_cells);
}

void CBoardDlg::RequestRepaint() {
  const BoardPicture now = ReadPicture(m_board.m_columns, m_board.m_scrollPos, m_board.m_colorIndex);
  const QRect changed = m_canvas.Outdated(now);
  if (!changed.isEmpty()) update(changed);
}

void CBoardDlg::paintEvent(QPaintEvent* event) {
  // Painting only reads the board state.
  const BoardPicture now = ReadPicture(m_board.m_columns, m_board.m_scrollPos, m_board.m_colorIndex);
  const QRect outdated = m_canvas.Outdated(now);
  m_canvas.Update(now, m_images);
  QPainter painter(this);
  const QRect area = event->rect();
  painter.drawImage(area.topLeft(), m_canvas.Image(), area);
  // Beyond the canvas, should the window have grown since it was measured: black.
  for (const QRect& r : QRegion(area) - m_canvas.Image().rect()) painter.fillRect(r, Qt::black);
  // Cells that changed since the last request and lie outside this paint follow.
  const QRegion missed = QRegion(outdated) - event->region();
  if (!missed.isEmpty()) update(missed.boundingRect());
}

void CBoardDlg::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    OnLButtonDown();
  } else if (event->button() == Qt::RightButton) {
    OnRButtonDown();
  }
  QDialog::mousePressEvent(event);
}

void CBoardDlg::OnLButtonDown() {
  if (m_quitConfirmed) return;
  if (m_board.m_paused == 0) {
    // The scroller, woken from its sleep, sees the flag and opens the settings dialog.
    m_board.m_paused = 1;
    m_board.WakeScroller();
    m_board.env().requests.ShowCursor(true);
  } else {
    m_board.m_paused = 0;
    m_board.env().requests.ShowCursor(false);
    m_board.StartScroller();
  }
}

void CBoardDlg::OnRButtonDown() {
  if (m_quitConfirmed) return;
  // The close request is handled later, as a close from the window system is.
  QCoreApplication::postEvent(this, new QCloseEvent);
  m_board.env().requests.ShowCursor(true);
}

void CBoardDlg::closeEvent(QCloseEvent* event) {
  // The window closes only through the end of the modal run.
  event->ignore();
  if (m_quitConfirmed) return;
  if (m_asking) {
    // One question at a time: a request made while it is open is asked next.
    ++m_deferredCloses;
    return;
  }
  OnClose();
  while (m_deferredCloses > 0 && !m_quitConfirmed) {
    --m_deferredCloses;
    OnClose();
  }
  m_deferredCloses = 0;
}

void CBoardDlg::OnClose() {
  // The scroller, woken from its sleep, leaves its loop without the settings dialog.
  m_board.m_closing = 1;
  m_board.WakeScroller();
  bool yes;
  {
    m_asking = true;
    // Work from the scroller and the receiver goes on while the question is open.
    HandOff::OpenScope open(m_board.env().handOff);
    yes = AskQuit(this);
    m_asking = false;
  }
  if (yes) {
    m_quitConfirmed = true;
    OnCommand(kIdCancel);
    return;
  }
  m_board.m_closing = 0;
  m_board.env().requests.ShowCursor(false);
  if (m_board.m_paused == 0) m_board.StartScroller();
}

bool CBoardDlg::OnCommand(int command) {
  if ((command == kIdOk || command == kIdCancel) && m_board.m_closing == 0) return true;
  QTimer::singleShot(kQuitDelayMs, this, [this, command] {
    if (command == kIdOk) QDialog::accept();
    if (command == kIdCancel) QDialog::reject();
  });
  return true;
}

void CBoardDlg::accept() { OnCommand(kIdOk); }

void CBoardDlg::reject() { OnCommand(kIdCancel); }
