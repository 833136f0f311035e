#pragma once
// A source of remote commands: the UDP receiver, the MQTT link. It hands each
// command it takes to the sink it was made with (board/remote_command.h); its
// owner starts it and stops it (app/command_sources.h).

class CommandSource {
 public:
  virtual ~CommandSource() = default;
  // Starts the source's threads and returns at once; a second start does nothing.
  virtual void Start() = 0;
  // Ends and joins the source's threads. A thread waiting in the sink must have
  // been freed first: CBoard::StopWorkers refuses every waiting hand-off.
  virtual void Stop() = 0;
};
