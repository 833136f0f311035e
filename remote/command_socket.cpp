#include "remote/command_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

CommandSocket::CommandSocket(uint16_t port)
    : port_(port),
      socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)),
      wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CommandSocket::~CommandSocket() {
  if (socket_ >= 0) ::close(socket_);
  if (wake_ >= 0) ::close(wake_);
}

bool CommandSocket::TryBind() {
  if (bound_) return true;
  if (socket_ < 0) {
    bindError_ = EBADF;
    return false;
  }
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port_);
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    bindError_ = errno;
    return false;
  }
  bound_ = true;
  sockaddr_in actual{};
  socklen_t size = sizeof actual;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&actual), &size) == 0) {
    boundPort_ = ntohs(actual.sin_port);
  }
  return true;
}

bool CommandSocket::WaitReadable() {
  for (;;) {
    if (woken_) return false;
    pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    // Without a wake-up descriptor the wait cannot be ended early; poll ignores a
    // negative descriptor.
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // let the read report the failure
    }
    if (fds[1].revents != 0 || woken_) return false;
    if (fds[0].revents != 0) return true;
  }
}

CommandSocket::ReadResult CommandSocket::Read(Buffer& buffer, size_t& length, uint32_t& sender) {
  length = 0;
  sender = 0;
  for (;;) {
    buffer.fill('\0');
    if (!WaitReadable()) return ReadResult::kWoken;
    // Non-blocking after poll: a datagram that poll saw can still be dropped
    // (a bad checksum), and the wait must then go on rather than hang in recv.
    sockaddr_in from{};
    socklen_t fromSize = sizeof from;
    const ssize_t n = ::recvfrom(socket_, buffer.data(), kDatagramReadLimit, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &fromSize);
    if (n >= 0) {
      length = static_cast<size_t>(n);
      // The socket is IPv4 only, so every datagram has an IPv4 sender.
      sender = ntohl(from.sin_addr.s_addr);
      return ReadResult::kDatagram;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
    return ReadResult::kFailed;
  }
}

bool CommandSocket::Pause(std::chrono::milliseconds time) {
  if (woken_) return false;
  pollfd fd{wake_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, static_cast<int>(time.count()));
  return ready <= 0 && !woken_;
}

void CommandSocket::Wake() {
  woken_ = true;
  if (wake_ >= 0) {
    const uint64_t one = 1;
    // The counter only grows; it cannot overflow in the life of a program.
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
  }
}
