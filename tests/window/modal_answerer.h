#pragma once
// Answers the next modal dialog of a kind from inside its own event loop, and
// records what it showed.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

// Polls for the active modal widget of type T and hands it to answer, for the
// first `times` such dialogs.
template <typename T>
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(T*)> answer, int times = 1)
      : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this, times] {
      T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog || dialog == last_) return;
      last_ = dialog;
      if (++answered_ == times) timer_.stop();
      answer_(dialog);
    });
    timer_.start(5);
  }
  int answered() const { return answered_; }

 private:
  std::function<void(T*)> answer_;
  QTimer timer_;
  QPointer<T> last_;  // the dialog answered last, while it lives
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
