#include "app/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace {

int g_writeFd = -1;  // the socket the handler writes to

void OnSignal(int) {
  // write() may change errno under the code that the signal interrupted.
  const int saved = errno;
  const char byte = 1;
  // Async-signal-safe; a full socket already holds a pending request.
  [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
  errno = saved;
}

// In a child forked from any thread of the board (a library's helper, before
// its exec): the default actions again, so that a stop signal ends the child
// instead of asking the board, through the shared socket, to stop.
void ForgetInChild() {
  if (g_writeFd < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int s : StopSignals::kSignals) sigaction(s, &action, nullptr);
  g_writeFd = -1;
}

}  // namespace

static_assert(StopSignals::kSignals[0] == SIGTERM && StopSignals::kSignals[1] == SIGINT &&
              StopSignals::kSignals[2] == SIGHUP);

StopSignals::StopSignals(std::function<void()> onStop) : m_onStop(std::move(onStop)) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_fds) != 0) return;
  static const bool forgottenInChildren = ::pthread_atfork(nullptr, nullptr, ForgetInChild) == 0;
  (void)forgottenInChildren;
  g_writeFd = m_fds[1];
  m_notifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::Drain);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // blocking calls of the workers carry on
  for (const int s : kSignals) sigaction(s, &action, nullptr);
}

StopSignals::~StopSignals() {
  if (m_fds[0] < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int s : kSignals) sigaction(s, &action, nullptr);
  g_writeFd = -1;
  ::close(m_fds[0]);
  ::close(m_fds[1]);
}

void StopSignals::Drain() {
  char bytes[64];
  bool any = false;
  while (::read(m_fds[0], bytes, sizeof bytes) > 0) any = true;
  // Signals pending together merge: three bytes read in one pass give one call.
  if (any && m_onStop) m_onStop();
}
