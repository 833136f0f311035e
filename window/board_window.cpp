#include "window/board_window.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <optional>

#include "board/board.h"
#include "window/dialog_frame.h"

namespace {

// How long a confirmed quit waits before the modal run ends; the window keeps
// painting meanwhile.
constexpr int kQuitDelayMs = 100;

// The colour the lit cells are drawn in: none while the board is dark, so that
// every cell shows unlit.
int32_t ShownColor(const CBoard& board) { return board.lit() ? board.shownColor() : -1; }

// The quit question, owned by the board window: true for Yes.
bool AskQuit(QWidget* owner) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("終了確認"), QStringLiteral("終了しますか？"),
                  QMessageBox::Yes | QMessageBox::No, owner);
  GiveDialogFrame(box);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

QIcon ApplicationIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    icon.addPixmap(QPixmap::fromImage(ReadPngResource(QStringLiteral(":/ledboard-%1.png").arg(size))));
  }
  return icon;
}

}  // namespace

CBoardDlg::CBoardDlg(CBoard& board, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_board(board) {
  setWindowIcon(ApplicationIcon());
  setWindowModality(Qt::ApplicationModal);
  // The paint writes every pixel: the LEDs, and black ground, margins and gaps.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_focusWatch = std::make_unique<BoardFocusWatch>(*this, [this] { BringOpenBoxForward(); });
  // Another primary screen (the monitor swapped): the board moves to it.
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
    if (isVisible()) FollowScreen(screen);
  });
}

int CBoardDlg::DoModal() {
  OnInitDialog();
  // A quit confirmed during the first layout may have ended the run already.
  if (m_runEnded) return result();
  return exec();
}

bool CBoardDlg::OnInitDialog() {
  PlaceOnScreen();
  MeasureCells();
  // The command sources run already (the application starts them first): a font
  // warning of the first layout does not keep remote commands out, so that a
  // board that nobody stands at can be put right.
  m_board.RefreshText();
  // The operator quit from the first layout's font warning: nothing more starts.
  if (m_quitConfirmed) return true;
  m_board.StartScroller();
  m_board.env().requests.ShowCursor(false);
  return true;
}

void CBoardDlg::PlaceOnScreen() {
  // Without a window manager only an explicit geometry covers the screen; under
  // Wayland a client cannot place itself, and the full-screen state does it.
  FollowScreen(QGuiApplication::primaryScreen());
  showFullScreen();
}

void CBoardDlg::FollowScreen(QScreen* screen) {
  if (m_followed) disconnect(m_followed, nullptr, this, nullptr);
  m_followed = screen;
  if (!screen) return;
  // A resolution set anew, a monitor swapped: the board covers the new size.
  connect(screen, &QScreen::geometryChanged, this, [this](const QRect& area) { setGeometry(area); });
  setGeometry(screen->geometry());
}

void CBoardDlg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The geometry follows the window's size; every cell is drawn anew.
  MeasureCells();
  update();
}

QRect CBoardDlg::ToDevice(const QRect& logical) const {
  const qreal dpr = devicePixelRatioF();
  return QRectF(logical.x() * dpr, logical.y() * dpr, logical.width() * dpr,
                logical.height() * dpr).toAlignedRect();
}

QRect CBoardDlg::ToLogical(const QRect& device) const {
  const qreal dpr = devicePixelRatioF();
  return QRectF(device.x() / dpr, device.y() / dpr, device.width() / dpr,
                device.height() / dpr).toAlignedRect();
}

QRegion CBoardDlg::ToDevice(const QRegion& logical) const {
  if (devicePixelRatioF() == 1) return logical;
  QRegion device;
  for (const QRect& r : logical) device += ToDevice(r);
  return device;
}

QRegion CBoardDlg::ToLogical(const QRegion& device) const {
  if (devicePixelRatioF() == 1) return device;
  QRegion logical;
  for (const QRect& r : device) logical += ToLogical(r);
  return logical;
}

void CBoardDlg::MeasureCells() {
  // The screen's own pixels, not Qt's logical ones: at a scale factor other
  // than 1 the grid still fills the screen and each image keeps its 20 pixels.
  const QSize device = ToDevice(rect()).size();
  m_cells = ComputeCellGeometry(device.width(), device.height());
  m_painter.Reset(m_cells);
}

void CBoardDlg::FollowBrightness() {
  if (m_images.brightness() == m_board.brightness()) return;
  // Images of the new brightness, and every cell drawn again with them.
  m_images = LedImages(m_board.brightness());
  m_painter.Reset(m_cells);
  update();
}

void CBoardDlg::RequestRepaint() {
  FollowBrightness();
  const BoardPicture now = ReadPicture(m_board.columns(), m_board.scrollPos(), ShownColor(m_board));
  const QRegion changed = m_painter.Outdated(now);
  if (changed.isEmpty()) return;
  if (!PaintIntoShownImage(changed, now)) update(ToLogical(changed));
}

bool CBoardDlg::PaintIntoShownImage(const QRegion& changed, const BoardPicture& now) {
  // X11 (and Qt's off-screen platform) only: there the backing store is one
  // image, which the X server copies from at each flush. Elsewhere (Wayland) it
  // is a chain of buffers, one of which the compositor may hold, and only Qt's
  // paint picks a free one.
  static const bool oneImage = QGuiApplication::platformName() == QLatin1String("xcb") ||
                               QGuiApplication::platformName() == QLatin1String("offscreen");
  if (!oneImage) return false;
  // Only while the backing store holds the window as shown, at its size: after
  // a resize, or before the first paint, Qt's own paint comes first.
  QBackingStore* const store = backingStore();
  QWindow* const window = windowHandle();
  if (!store || !window || !isVisible() || !window->isExposed()) return false;
  QPaintDevice* const device = store->paintDevice();
  if (!device || device->devType() != QInternal::Image) return false;
  auto& image = *static_cast<QImage*>(device);
  if (!BoardPainter::TakesPlainCopies(image) || image.devicePixelRatio() != devicePixelRatioF() ||
      image.size() != ToDevice(rect()).size()) {
    return false;
  }
  // A scroll step writes the changed cells into the image and sends just those:
  // no paint event, no repaint manager, and no wait for the X server to have
  // read the last ones. A cell it is still reading may show the newer pixels a
  // moment early; the put that follows each write brings the cell to its final
  // pixels in any case.
  m_painter.PaintOutdatedCells(image, now, m_images);
  store->flush(ToLogical(changed), window);
  return true;
}

void CBoardDlg::paintEvent(QPaintEvent* event) {
  // Painting only reads the board state.
  FollowBrightness();
  const BoardPicture now = ReadPicture(m_board.columns(), m_board.scrollPos(), ShownColor(m_board));
  const QRegion outdated = m_painter.Outdated(now);
  const QRegion area = ToDevice(event->region());
  // Qt paints the window into its backing store, or a grab or render into
  // another device, by redirecting this widget's painting there.
  QPoint redirection;
  QPaintDevice* const target = redirected(&redirection);
  QBackingStore* const store = backingStore();
  const bool intoBackingStore = store && target == store->paintDevice();
  if (target && target->devType() == QInternal::Image &&
      BoardPainter::TakesPlainCopies(*static_cast<QImage*>(target)) &&
      target->devicePixelRatio() == devicePixelRatioF()) {
    // The cells' bytes straight into the image, with no painter: a scroll step
    // copies each changed cell once, where the X server takes it from.
    auto& image = *static_cast<QImage*>(target);
    const QPoint origin = -redirection * devicePixelRatioF();
    m_painter.Paint(image, origin, area, now, m_images, intoBackingStore);
  } else {
    QPainter painter(this);
    // In device pixels: each image is copied pixel for pixel, unscaled.
    const qreal dpr = devicePixelRatioF();
    painter.setWorldTransform(QTransform::fromScale(1 / dpr, 1 / dpr));
    m_painter.Paint(painter, area, now, m_images);
  }
  if (!intoBackingStore) return;
  // Cells that changed since the last request and lie outside this paint follow.
  const QRegion missed = outdated - area;
  if (!missed.isEmpty()) update(ToLogical(missed));
}

void CBoardDlg::mousePressEvent(QMouseEvent* event) {
  if (m_operatorDialogs > 0) {
    // Beside a glyph failure's dialog the board takes only the way out; any
    // other click brings the dialog to the front.
    if (event->button() == Qt::RightButton) {
      OnRButtonDown();
    } else {
      BringOpenBoxForward();
    }
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    OnLButtonDown();
  } else if (event->button() == Qt::RightButton) {
    OnRButtonDown();
  }
  QDialog::mousePressEvent(event);
}

void CBoardDlg::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The board activated while a box is open (a click on it beside a glyph
  // failure's dialog, or a window system that does not pass the focus on to
  // the box itself): the board hands the activation to the box, in front, so
  // that a box hidden behind the board is found again with the mouse. On X,
  // Qt passes the focus on, and the focus watch raises the box.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    QTimer::singleShot(0, this, [this] {
      if (isActiveWindow()) BringOpenBoxForward();
    });
  }
}

QWidget* CBoardDlg::OpenBox() const {
  QWidget* const modal = QApplication::activeModalWidget();
  if (modal && modal != this) return modal;
  if (m_operatorDialogs == 0) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w != this && w->parentWidget() == this && w->isVisible() && qobject_cast<QDialog*>(w)) {
      return w;
    }
  }
  return nullptr;
}

void CBoardDlg::BringOpenBoxForward() {
  QWidget* const box = OpenBox();
  if (!box) return;
  box->raise();
  box->activateWindow();
}

void CBoardDlg::OnLButtonDown() {
  if (m_quitConfirmed) return;
  if (!m_board.paused()) {
    m_board.Pause();
    m_board.env().requests.ShowCursor(true);
  } else {
    m_board.env().requests.ShowCursor(false);
    m_board.Resume();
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
  m_board.RequestClose();
  bool yes;
  {
    m_asking = true;
    // Work from the scroller and the receiver goes on while the question is
    // open, unless it was asked beside a layout's dialog: that layout is still
    // under way, and no other may start inside it.
    std::optional<HandOff::OpenScope> open;
    if (m_operatorDialogs == 0) open.emplace(m_board.env().handOff);
    yes = AskQuit(this);
    m_asking = false;
  }
  // A quit confirmed meanwhile (the board told to end) stands whatever the answer.
  if (yes || m_quitConfirmed) {
    ConfirmQuit();
    return;
  }
  m_board.env().requests.ShowCursor(false);
  m_board.CancelClose();
}

void CBoardDlg::ConfirmQuit() {
  if (m_quitConfirmed && m_board.quitConfirmed()) return;
  m_quitConfirmed = true;
  m_board.ConfirmQuit();
  emit quitConfirmed();
  OnCommand(kIdCancel);
}

void CBoardDlg::EndAsConfirmedQuit() {
  if (m_quitConfirmed) return;
  // Modal dialogs over the board (the settings dialog, the quit question, a
  // chooser) are answered with cancel; nothing they hold is applied.
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog != this && dialog->isVisible()) dialog->reject();
  }
  ConfirmQuit();
}

bool CBoardDlg::OnCommand(int command) {
  if ((command == kIdOk || command == kIdCancel) && !m_board.closing()) return true;
  QTimer::singleShot(kQuitDelayMs, this, [this, command] {
    m_runEnded = true;
    if (command == kIdOk) QDialog::accept();
    if (command == kIdCancel) QDialog::reject();
  });
  return true;
}

void CBoardDlg::accept() { OnCommand(kIdOk); }

void CBoardDlg::reject() { OnCommand(kIdCancel); }
