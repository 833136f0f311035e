#pragma once
// The UDP receiver of a board's commands, as the board's profile sets it up.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "remote/command_receiver.h"
#include "settings/profile.h"

// A receiver on the low 16 bits of port, for the senders that the profile's
// allow entry lets in (read now: a change takes effect at the next start),
// handing each command to sink. Started; if no thread could start, the board
// works on without remote control. Stop it after the sink's owner has freed
// every hand-off the sink may wait in (CBoard::StopWorkers).
std::unique_ptr<CommandReceiver> StartBoardReceiver(int32_t port, Profile& profile,
                                                    CommandSink sink, std::ostream& report);
