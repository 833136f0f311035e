#include "board/qt_event_loop_poster.h"

#include <QCoreApplication>
#include <QMetaObject>

HandOff::Poster QtEventLoopPoster() {
  return [](std::function<void()> call) {
    // A queued call with the application object as context: dropped, not run,
    // if the application is already gone.
    if (QCoreApplication* app = QCoreApplication::instance()) {
      QMetaObject::invokeMethod(app, std::move(call), Qt::QueuedConnection);
    }
  };
}
