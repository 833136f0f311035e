#pragma once
// The receiver's UDP socket: IPv4, every local interface, one port. Reads block
// until a datagram arrives or Wake is called; Wake is meant for shutdown and
// stays in effect, so every later wait also returns at once.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "remote/datagram.h"

class CommandSocket {
 public:
  // Room for the longest text a read keeps and the NUL after it.
  using Buffer = std::array<char, kDatagramReadLimit + 1>;

  enum class ReadResult {
    kDatagram,  // a datagram was read; its text is in the buffer
    kFailed,    // the read failed; the buffer is empty
    kWoken,     // Wake was called
  };

  // Creates the socket for port (0: a free port the system chooses). Nothing is
  // bound yet.
  explicit CommandSocket(uint16_t port);
  ~CommandSocket();
  CommandSocket(const CommandSocket&) = delete;
  CommandSocket& operator=(const CommandSocket&) = delete;

  // Binds the socket unless it is bound already. True once bound; a bound socket
  // stays bound.
  bool TryBind();

  // The port asked for at construction.
  uint16_t Port() const { return port_; }

  // The errno of the last bind that failed (EADDRINUSE while another program
  // holds the port); 0 before any failed. Receiver thread only.
  int BindError() const { return bindError_; }

  // The local port once bound, else 0. Safe to call from any thread.
  uint16_t BoundPort() const { return boundPort_.load(); }

  // Clears buffer and waits for one datagram, of which at most its first
  // kDatagramReadLimit bytes are kept; length receives their count and sender
  // the IPv4 address it came from, in host byte order.
  ReadResult Read(Buffer& buffer, size_t& length, uint32_t& sender);

  // Waits for the given time unless woken. False when woken.
  bool Pause(std::chrono::milliseconds time);

  // Ends a wait under way at once, and every later one. Safe from any thread.
  void Wake();
  bool Woken() const { return woken_.load(); }

 private:
  // Waits until the socket is readable (true) or the wake-up fired (false).
  bool WaitReadable();

  const uint16_t port_;
  int socket_ = -1;
  int wake_ = -1;  // an eventfd that becomes readable for good on Wake
  bool bound_ = false;  // receiver thread only
  int bindError_ = 0;   // receiver thread only
  std::atomic<uint16_t> boundPort_{0};
  std::atomic<bool> woken_{false};
};
