#pragma once
// Answers the next modal dialog of a kind from inside its own event loop, and
// records what it showed.

#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <functional>

// Polls for the active modal widget of type T and hands it to answer, once.
template <typename T>
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(T*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer_.stop();
        ++answered_;
        answer_(dialog);
      }
    });
    timer_.start(5);
  }
  int answered() const { return answered_; }

 private:
  std::function<void(T*)> answer_;
  QTimer timer_;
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
