#pragma once
// A click on the board while a box holds its clicks back asks the window
// system to focus the board; Qt hands that focus on to the box but leaves the
// box where it stands in the stack of windows, so a box behind the board stays
// hidden. This watches the board taking the focus on X and says so, so that
// the box can be raised as well. Elsewhere it watches nothing.

#include <QAbstractNativeEventFilter>
#include <functional>

class QWidget;

class BoardFocusWatch : public QAbstractNativeEventFilter {
 public:
  // focused runs on the GUI thread, after the event, each time board takes the
  // focus. board must outlive the watch.
  BoardFocusWatch(const QWidget& board, std::function<void()> focused);
  ~BoardFocusWatch() override;
  BoardFocusWatch(const BoardFocusWatch&) = delete;
  BoardFocusWatch& operator=(const BoardFocusWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  const QWidget& m_board;
  std::function<void()> m_focused;
};
