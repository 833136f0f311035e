#pragma once
// Which datagram texts become commands, in the order the receive loop decides:
// a text from a sender that the allow list leaves out is dropped unseen (it does
// not even count as the previous text); one equal to the previous text is
// ignored; every other text becomes the previous text, command or not.
// Used by the receiver thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "remote/allow_list.h"
#include "remote/datagram.h"

class CommandGate {
 public:
  explicit CommandGate(AllowList allow = AllowList()) : allow_(std::move(allow)) {}

  // The command that text, sent from sender (IPv4, host byte order), carries;
  // none when there is nothing to apply. A failed read has no sender and
  // passes as the empty text.
  std::optional<RemoteCommand> Pass(std::string text, std::optional<uint32_t> sender);

  const AllowList& allowList() const { return allow_; }

 private:
  AllowList allow_;
  std::string previous_;  // empty at the start
};
