/*
 * Sets up and starts a board's UDP command receiver.
 */
#include "remote/board_receiver.h"

#include <utility>

#include "remote/allow_list_entry.h"

std::unique_ptr<CommandReceiver> StartBoardReceiver(int32_t port, Profile& profile,
                                                    CommandSink sink, std::ostream& report) {
  auto receiver = std::make_unique<CommandReceiver>(
      static_cast<uint16_t>(port & 0xFFFF), ReadAllowList(profile, report), std::move(sink),
      report);
  // A false result needs no handling here: Start has reported it already.
  receiver->Start();
  return receiver;
}
