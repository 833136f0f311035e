/*
 * Filters the application's native events and, on X, reports when the board's own window takes the
 * focus.
 */
#include "window/board_focus_watch.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define LEDBOARD_WATCH_XCB 1
#endif

BoardFocusWatch::BoardFocusWatch(const QWidget& board, std::function<void()> focused)
    : m_board(board), m_focused(std::move(focused)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

BoardFocusWatch::~BoardFocusWatch() {
  // The application object may already be gone at shutdown.
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool BoardFocusWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
#ifdef LEDBOARD_WATCH_XCB
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit only marks events sent by another client, so it is masked off.
  if ((event->response_type & 0x7f) != XCB_FOCUS_IN) return false;
  const auto* focusIn = static_cast<const xcb_focus_in_event_t*>(message);
  // internalWinId does not create a native window; it gives 0 while there is none.
  const WId board = m_board.internalWinId();
  if (board != 0 && focusIn->event == board) {
    // After Qt has taken the event (and passed the focus on).
    QTimer::singleShot(0, m_board.window(), m_focused);
  }
#else
  Q_UNUSED(eventType);
  Q_UNUSED(message);
#endif
  return false;  // Qt handles the event as usual
}
