#include "window/dialog_frame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// The margins of a window's frame: none before the window manager has framed it.
QMargins FrameMargins(const QWidget& w) {
  const QRect frame = w.frameGeometry();
  const QRect client = w.geometry();
  return {client.left() - frame.left(), client.top() - frame.top(),
          frame.right() - client.right(), frame.bottom() - client.bottom()};
}

// Watches one dialog: keeps it centred until it settles and brings it back
// when it is minimised. Owned by the dialog.
class FrameKeeper : public QObject {
 public:
  explicit FrameKeeper(QWidget& dialog) : QObject(&dialog), m_dialog(dialog) {
    dialog.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &m_dialog) {
      // The dialog's window, once exposed: a window manager that frames a
      // window where it asked to be, client and all, makes no move of it.
      if (event->type() == QEvent::Expose) CentreAgainOnceFramed();
      return false;
    }
    switch (event->type()) {
      case QEvent::Show:
        if (QWindow* window = m_dialog.windowHandle()) window->installEventFilter(this);
        Centre();
        // The frame's margins are known by the first turn of the event loop
        // after showing, from the move that framing makes, or once exposed.
        QTimer::singleShot(0, this, [this] { CentreAgainOnceFramed(); });
        break;
      case QEvent::Resize:
        // A box that sizes itself as it shows (a message box does) is centred
        // at its final size; the operator's own resizing later is left alone.
        if (m_dialog.isVisible() && !Exposed()) Centre();
        break;
      case QEvent::Move:
        CentreAgainOnceFramed();
        break;
      case QEvent::WindowStateChange:
        if (m_dialog.windowState() & Qt::WindowMinimized) {
          QTimer::singleShot(0, this, [this] { BringBack(); });
        }
        break;
      default:
        break;
    }
    return false;
  }

 private:
  bool Exposed() const {
    const QWindow* window = m_dialog.windowHandle();
    return window && window->isExposed();
  }

  QRect OwnerArea() const {
    if (const QWidget* owner = m_dialog.parentWidget()) return owner->window()->frameGeometry();
    const QScreen* screen = m_dialog.screen() ? m_dialog.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
  }

  void Centre() {
    const QRect area = OwnerArea();
    if (area.isEmpty()) return;
    // A window's move() places its frame, so the frame is what is centred;
    // before the window manager has framed the dialog, that is the dialog itself.
    m_centredMargins = FrameMargins(m_dialog);
    QRect placed(QPoint(), ClientSize().grownBy(m_centredMargins));
    placed.moveCenter(area.center());
    m_dialog.move(placed.topLeft());
  }

  // The dialog's size. Under load a window manager's first configure may
  // report the window at 1 x 1 before its real size, and Qt takes that over;
  // a size below what the dialog can show is its own size hint instead.
  QSize ClientSize() const {
    const QSize size = m_dialog.size();
    const QSize least = m_dialog.minimumSizeHint();
    if (size.width() < least.width() || size.height() < least.height()) {
      return m_dialog.sizeHint().expandedTo(m_dialog.minimumSize());
    }
    return size;
  }

  void CentreAgainOnceFramed() {
    // The operator's own moves keep the frame's margins and are left alone.
    if (m_dialog.isVisible() && FrameMargins(m_dialog) != m_centredMargins) Centre();
  }

  void BringBack() {
    if (!m_dialog.isVisible() || !(m_dialog.windowState() & Qt::WindowMinimized)) return;
    m_dialog.setWindowState(m_dialog.windowState() & ~Qt::WindowMinimized);
    m_dialog.raise();
    m_dialog.activateWindow();
  }

  QWidget& m_dialog;
  QMargins m_centredMargins;
};

}  // namespace

void GiveDialogFrame(QWidget& dialog) {
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  new FrameKeeper(dialog);
}
