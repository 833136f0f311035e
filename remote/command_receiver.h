#pragma once
// The UDP command receiver: owns the socket, the gate of allowed senders and
// repeats, and the thread that reads datagrams. Every command that passes the
// gate goes to the sink, on the receiver's thread.
//
// While the port cannot be bound (another program holds it) the thread tries
// again after a pause, and says so once on the report sink; a failed read is
// followed by the same pause, so that a socket that keeps failing does not spin.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "board/report_sink.h"
#include "board/worker_thread.h"
#include "remote/allow_list.h"
#include "remote/command_gate.h"
#include "remote/command_socket.h"
#include "remote/datagram.h"

class CommandReceiver {
 public:
  // Listens on port (0: a free port the system chooses) for the senders that
  // allow lets in. report receives the lines about an unbound port, on the
  // receiver's thread. Nothing is bound or started yet.
  CommandReceiver(uint16_t port, AllowList allow, CommandSink sink, ReportSink report);
  // Wakes and joins the thread (see Stop).
  ~CommandReceiver();
  CommandReceiver(const CommandReceiver&) = delete;
  CommandReceiver& operator=(const CommandReceiver&) = delete;

  // Tries the first bind at once, so that the port is normally taken when this
  // returns, and starts the thread. False when no thread could be started.
  bool Start();

  // Ends the blocking read, the retry pause and every later wait at once. The
  // sink may still be running: whoever makes it wait must release it before Join.
  void Wake();
  // Waits for the thread to end (after Wake).
  void Join();
  // Wake and Join.
  void Stop();

  // The receive loop, until woken. Runs on the receiver's thread.
  void ReceiveLoop();
  // One datagram's bytes as the loop takes them: dropped when sender (IPv4, host
  // byte order; none for a failed read) is not allowed, ignored when its text
  // repeats the one before, else parsed and handed to the sink.
  void HandleDatagram(std::string_view bytes, std::optional<uint32_t> sender);

  // The port the socket is bound to; 0 until bound. Any thread.
  uint16_t BoundPort() const { return socket_.BoundPort(); }
  // The thread, once started (finished is set as its last act).
  WorkerThread* Thread() { return worker_.get(); }
  const AllowList& allowList() const { return gate_.allowList(); }

 private:
  CommandSocket socket_;
  CommandGate gate_;  // receiver thread only once started
  const CommandSink sink_;
  const ReportSink report_;
  std::unique_ptr<WorkerThread> worker_;
};
