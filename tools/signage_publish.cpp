/*
 * Builds the notification and playlist values that are published, passing on the first failed
 * check as a Reason. A notification takes two steps: NotificationOf makes it from the options,
 * then NotificationPayload turns it into JSON. ReadPlaylistFile stands apart from both.
 */
#include "tools/signage_publish.h"

#include "remote/datagram.h"
#include "remote/signage_payloads.h"
#include "remote/small_file.h"
#include "tools/send_payload.h"

Result<Notification> NotificationOf(const SendOptions& options, std::string_view text) {
  // The same checks as message TEXT, which a notification's message must pass on the board too.
  SendOptions asMessage = options;
  asMessage.command = SendCommand::kMessage;
  // With both cleared, the text is always converted, and one that is too long is refused, not cut.
  asMessage.raw = asMessage.truncate = false;
  const Payload checked = BuildPayload(asMessage, text);
  if (!checked.ok) return Reason{checked.error};
  Notification notification;
  // What remains after the tag is code page 932, no longer UTF-8.
  notification.message = checked.datagram.substr(kTagLength);
  if (notification.message.empty()) return Reason{"notify needs a TEXT that is not empty"};
  notification.colorIndex = options.color;
  notification.speed = options.speed;
  // Set even beside seconds: 30 seconds without passes gives passes 1, seconds 30.
  notification.passes = options.passes.value_or(1);
  notification.seconds = options.seconds;
  return notification;
}

Result<std::string> NotificationPayload(const Notification& notification) {
  std::string json = NotificationJson(notification);
  const Result<Notification> back = NotificationFromJson(json);
  if (!back) return Reason{back.reason()};
  return json;
}

PlaylistRead ReadPlaylistFile(const std::string& path) {
  const Result<std::string> bytes = ReadSmallFile(path, kPlaylistJsonLimit);
  if (!bytes) return {false, Reason{"the playlist file " + path + " " + bytes.reason()}};
  Result<Playlist> playlist = PlaylistFromJson(*bytes);
  // The file was read, so readable stays true although its content is refused.
  if (!playlist) return {true, Reason{path + ": " + playlist.reason()}};
  return {true, std::move(playlist)};
}
