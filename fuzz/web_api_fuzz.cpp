// The web API's bodies and the host checks, on any bytes: libmicrohttpd parses
// the HTTP itself, and these are the parts of a request that the board reads.
// An accepted body gives at least one command, each message of it valid code
// page 932 of at most 2,040 bytes; the live check
// answers in UTF-8; a notification or a playlist is taken only from UTF-8,
// and a refusal says why; a host that passes as
// loopback names localhost, ::1 or 127.x.x.x.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "board/codepage.h"
#include "fuzz/fuzz_check.h"
#include "remote/datagram.h"
#include "web/web_api.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Result<std::vector<RemoteCommand>> commands = CommandsFromJson(bytes);
  if (commands) {
    FUZZ_CHECK(!commands->empty());
    FUZZ_CHECK(IsUtf8(bytes));
    for (const RemoteCommand& command : *commands) {
      if (const auto* m = std::get_if<MessageCommand>(&command)) {
        FUZZ_CHECK(m->message.size() <= kMaxValueLength);
        FUZZ_CHECK(Cp932ToUtf8(m->message).has_value());
      }
    }
  } else {
    FUZZ_CHECK(!commands.reason().empty());
  }
  const Result<Notification> notification = NotificationFromBody(bytes);
  FUZZ_CHECK(notification ? IsUtf8(bytes) : !notification.reason().empty());
  const Result<Playlist> playlist = PlaylistFromBody(bytes);
  FUZZ_CHECK(playlist ? IsUtf8(bytes) : !playlist.reason().empty());
  const Result<std::string> check = MessageCheckJson(bytes);
  if (check) FUZZ_CHECK(IsUtf8(*check));
  if (IsLoopbackHost(bytes)) {
    FUZZ_CHECK(bytes.rfind("localhost", 0) == 0 || bytes.rfind("[::1]", 0) == 0 ||
               bytes.rfind("127.", 0) == 0);
  }
  return 0;
}
