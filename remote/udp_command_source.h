#pragma once
// The UDP receiver as a command source, set up as the board's profile says.

#include <cstdint>

#include "board/command_source.h"
#include "board/report_sink.h"
#include "remote/command_receiver.h"
#include "settings/remote_entries.h"

class UdpCommandSource : public CommandSource {
 public:
  // Listens on the low 16 bits of port for the senders that the profile's
  // allow entry lets in (read now: a change takes effect at the next start),
  // handing each command to sink. report receives the lines about the allow
  // entry and an unbound port.
  UdpCommandSource(int32_t port, const AllowEntry& allow, CommandSink sink, ReportSink report);

  // If no thread can start, the board works on without remote control.
  void Start() override { receiver_.Start(); }
  void Stop() override { receiver_.Stop(); }

  // The port the socket is bound to; 0 until bound. Any thread.
  uint16_t BoundPort() const { return receiver_.BoundPort(); }
  CommandReceiver& receiver() { return receiver_; }

 private:
  CommandReceiver receiver_;
};
