#pragma once
// The web API's bodies, as pure functions: a request's JSON read into board
// commands by the same rules as MQTT's command levels, the live check of a
// message the page is editing, and the checks that keep other sites out.

#include <string>
#include <string_view>
#include <vector>

#include "board/remote_command.h"
#include "board/result.h"
#include "board/signage.h"

// The longest request body taken; a longer one is refused whole.
inline constexpr size_t kWebBodyLimit = 16 * 1024;

// The command of a POST /api/state body: a UTF-8 JSON object as MQTT's
// <topic>/set takes it (message, color, speed, paused, on, brightness), checked
// by its rules and applied in one step.
Result<std::vector<RemoteCommand>> CommandsFromJson(std::string_view body);

// The notification of a POST /api/notify body and the playlist of a POST
// /api/playlist body: UTF-8 JSON as MQTT's <topic>/notify and <topic>/playlist
// take it, read by the same functions; a refusal says why.
Result<Notification> NotificationFromBody(std::string_view body);
Result<Playlist> PlaylistFromBody(std::string_view body);

// The answer to POST /api/check {"message": text}: {"bytes": the text's length
// in code page 932, "limit": the longest message taken, "refused": the
// characters code page 932 cannot hold, each once, in order}.
Result<std::string> MessageCheckJson(std::string_view body);

// The password of a POST /api/login body {"password": text}.
Result<std::string> PasswordFromJson(std::string_view body);

// Whether bytes are UTF-8.
bool IsUtf8(std::string_view bytes);

// Whether a request's Origin (empty when it sent none) is the server's own, as
// its Host header names it.
bool IsSameOrigin(std::string_view origin, std::string_view host, bool tls);

// Whether a Host header names a loopback address or localhost (with any port).
bool IsLoopbackHost(std::string_view host);

// Whether a Content-Type header names the media type application/json, in any
// case, with or without parameters ("application/json; charset=utf-8").
bool IsJsonMediaType(std::string_view contentType);
