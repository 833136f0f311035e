#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to end: the way a service manager or
// a terminal stops the board. The handler only writes a byte to a socket pair;
// the GUI thread reads it and calls the given function, so the board ends as a
// confirmed quit does (workers woken and joined, an open dialog's edits not
// saved, the profile's held-back changes written). A child forked from the
// board has the default actions again, so a stop signal ends it.

#include <QObject>
#include <functional>

class QSocketNotifier;

class StopSignals : public QObject {
 public:
  // Installs the handlers; onStop runs on the GUI thread, once per signal.
  // Only one instance may exist at a time.
  explicit StopSignals(std::function<void()> onStop);
  // Restores the default actions.
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signals taken.
  static constexpr int kSignals[] = {15 /* SIGTERM */, 2 /* SIGINT */, 1 /* SIGHUP */};

 private:
  void Drain();

  std::function<void()> m_onStop;
  int m_fds[2] = {-1, -1};  // [0] read on the GUI thread, [1] written by the handler
  QSocketNotifier* m_notifier = nullptr;
};
