#pragma once
// Answers the next modal dialog of a kind from inside its own event loop, and
// records what it showed.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

// The dialog of type T that the operator faces: the active modal widget, or a
// visible T that it owns (a glyph failure's dialog beside the modal board).
template <typename T>
T* OpenDialog() {
  QWidget* modal = QApplication::activeModalWidget();
  if (T* dialog = qobject_cast<T*>(modal)) return dialog;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    T* dialog = qobject_cast<T*>(w);
    if (dialog && dialog->isVisible() && dialog->parentWidget() == modal) return dialog;
  }
  return nullptr;
}

// Polls for the open dialog of type T and hands it to answer, for the first
// `times` such dialogs.
template <typename T>
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(T*)> answer, int times = 1)
      : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this, times] {
      T* dialog = OpenDialog<T>();
      if (!dialog || std::find(seen_.begin(), seen_.end(), dialog) != seen_.end()) return;
      seen_.emplace_back(dialog);
      if (++answered_ == times) timer_.stop();
      answer_(dialog);
    });
    timer_.start(5);
  }
  int answered() const { return answered_; }

 private:
  std::function<void(T*)> answer_;
  QTimer timer_;
  std::vector<QPointer<T>> seen_;  // the dialogs answered, while they live
  int answered_ = 0;
};

// What a message box showed.
struct ShownBox {
  QString title, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
};

inline ShownBox Describe(QMessageBox* box) {
  return {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
}
