/*
 * Filters datagram texts by sender and repetition before parsing them.
 */
#include "remote/command_gate.h"

std::optional<RemoteCommand> CommandGate::Pass(std::string text,
                                              std::optional<uint32_t> sender) {
  if (sender && !allow_.Allows(*sender)) return {};
  if (SameDatagramText(text, previous_)) return {};
  std::optional<RemoteCommand> command = ParseCommand(text);
  // Moved only after parsing, which still reads text.
  previous_ = std::move(text);
  return command;
}
