// ledboard-send: sends one command datagram to LED boards over UDP, or
// publishes a command to a board's topics on an MQTT broker, or previews a
// message, a notification or a playlist as the board would lay it out.

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "remote/datagram.h"
#include "remote/mqtt_settings.h"
#include "remote/signage_payloads.h"
#include "settings/ini_profile.h"
#include "settings/profile_location.h"
#include "tools/broadcast_addresses.h"
#include "tools/discovery_removal.h"
#include "tools/mqtt_publish.h"
#include "tools/preview_command.h"
#include "tools/send_options.h"
#include "tools/send_payload.h"
#include "tools/signage_publish.h"

namespace {

constexpr int kSent = 0;
constexpr int kSendFailed = 1;
constexpr int kBadUsage = 2;

int Fail(int status, const std::string& message) {
  std::cerr << "ledboard-send: " << message << "\n";
  return status;
}

int UsageError(const std::string& message) {
  Fail(kBadUsage, message);
  std::cerr << "Try 'ledboard-send --help'.\n";
  return kBadUsage;
}

// Standard input is read up to this much: far more than a message's 2040
// bytes in any spelling, and a bound on the memory that /dev/zero can take.
constexpr size_t kMaxStandardInput = size_t{1} << 20;

struct InputRead {
  int status = kSent;  // kSendFailed: it could not be read; kBadUsage: it is too long
  std::string error;
};

// All of standard input, or why not. read(2) itself, because the streams take
// a failed read (a folder, a closed descriptor) for the end.
InputRead ReadStandardInput(std::string& bytes) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
      if (bytes.size() > kMaxStandardInput) {
        return {kBadUsage, "standard input holds more than 1 MiB, far more than a message can hold"};
      }
    } else if (n == 0) {
      return {};
    } else if (errno != EINTR) {
      return {kSendFailed, std::string("cannot read standard input: ") + std::strerror(errno)};
    }
  }
}

// Colour codes only for a terminal, and not when the user asks for none (NO_COLOR).
bool ColorOutput() {
  const char* noColor = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && (noColor == nullptr || noColor[0] == '\0');
}

// The destinations, or an error message.
std::string Destinations(const SendOptions& options, std::vector<sockaddr_in>& to) {
  if (options.broadcast) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return std::string("cannot list the network interfaces: ") + std::strerror(errno);
    for (const in_addr& a : BroadcastAddresses(list)) {
      sockaddr_in d{};
      d.sin_family = AF_INET;
      d.sin_port = htons(options.port);
      d.sin_addr = a;
      to.push_back(d);
    }
    ::freeifaddrs(list);
    if (to.empty()) return "no network interface that is up has an IPv4 broadcast address";
    return {};
  }
  sockaddr_in d{};
  d.sin_family = AF_INET;
  d.sin_port = htons(options.port);
  if (IsAddressForm(options.host)) {
    // Checked when the arguments were read; the name lookup would take the
    // old octal and short forms.
    const std::optional<in_addr> address = ParseDottedQuad(options.host);
    if (!address) return options.host + " is not an IPv4 address";
    d.sin_addr = *address;
    to.push_back(d);
    return {};
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (const int rc = ::getaddrinfo(options.host.c_str(), nullptr, &hints, &found); rc != 0) {
    return "cannot find the IPv4 address of " + options.host + ": " + ::gai_strerror(rc);
  }
  std::memcpy(&d, found->ai_addr, sizeof d);
  d.sin_port = htons(options.port);
  to.push_back(d);
  ::freeaddrinfo(found);
  return {};
}

// What --mqtt publishes for options under the base topic: one command, or for
// forget the deletion of every discovery configuration; or, when nothing can be
// sent, why and the exit status.
struct Publishes {
  std::vector<OutgoingPublish> list;
  std::string error;
  std::string done;  // what to print once the broker has taken them all
  int status = kBadUsage;  // with error: the exit status
};

Publishes ForgetPublishes(const SendOptions& options) {
  // The board's own profile gives its client id and discovery prefix, as the board reads them.
  IniProfile stored(UserProfileFilePath(kProfileVendorKey, kBoardApplicationName));
  const Result<DiscoveryPlace> place = BoardDiscoveryPlace(ReadMqttEntries(stored), LocalHostName(),
                                                           stored.filePath(), options.clientId,
                                                           options.discoveryPrefix);
  if (!place) return {{}, place.reason(), {}};
  return {DiscoveryRemovals(*place), {},
          "removed the Home Assistant configurations of node " + place->node + " under " + place->prefix + "/"};
}

Publishes CommandPublishes(const SendOptions& options, const std::string& message, const std::string& base) {
  if (options.command == SendCommand::kForget) return ForgetPublishes(options);
  if (options.command == SendCommand::kNotify) {
    const Result<Notification> notification = NotificationOf(options, message);
    if (!notification) return {{}, notification.reason(), {}};
    const Result<std::string> json = NotificationPayload(*notification);
    if (!json) return {{}, json.reason(), {}};
    // A notification is an event of the moment: a board that connects later must not show it.
    return {{{base + "/notify", *json, false}}, {}, {}};
  }
  if (options.command == SendCommand::kPlaylist) {
    const PlaylistRead read = ReadPlaylistFile(options.value);
    if (!read.playlist) return {{}, read.playlist.reason(), {}, read.readable ? kBadUsage : kSendFailed};
    // Retained as the message is: the playlist is a standing state that a board
    // starting later should show too, and the board takes a retained one once.
    return {{{base + "/playlist", PlaylistJson(*read.playlist), options.retain}}, {}, {}};
  }
  const MqttPublish publish = BuildMqttPublish(options, message);
  if (!publish.ok) return {{}, publish.error, {}};
  return {{{base + "/" + publish.level, publish.payload, publish.retainable && options.retain}}, {}, {}};
}

// Publishes the command to the board's topic on the broker of --mqtt.
int SendOverMqtt(const SendOptions& options, const std::string& message) {
  const std::string base = options.topic.empty() ? DefaultMqttTopic(LocalHostName()) : options.topic;
  const Publishes publishes = CommandPublishes(options, message, base);
  if (!publishes.error.empty()) return Fail(publishes.status, publishes.error);
  MqttSettings broker = *ParseMqttUrl(*options.mqttUrl);  // checked with the arguments
  broker.username = options.user;
  broker.cafile = options.cafile;
  if (!options.passwordFile.empty()) {
    Result<std::string> password = ReadPasswordFile(options.passwordFile);
    if (!password) return Fail(kSendFailed, "the password file " + options.passwordFile + " " + password.reason());
    broker.password = *std::move(password);
  }
  if (!broker.cafile.empty()) {
    if (const std::optional<Reason> problem = CheckCaFile(broker.cafile)) {
      return Fail(kSendFailed, "the CA file " + broker.cafile + " " + problem->text);
    }
  }
  const std::string error = PublishAll(broker, publishes.list);
  if (!error.empty()) return Fail(kSendFailed, error);
  if (!publishes.done.empty()) std::cout << publishes.done << "\n";
  return kSent;
}

// preview: lays the message, the notification or the playlist's entries out
// in the board's profile and prints them.
int Preview(const SendOptions& options, const std::string& message) {
  std::vector<PreviewShowing> showings;
  if (options.previewOf == PreviewOf::kPlaylist) {
    const PlaylistRead read = ReadPlaylistFile(options.value);
    if (!read.playlist) return Fail(read.readable ? kBadUsage : kSendFailed, read.playlist.reason());
    const std::vector<PlaylistEntry>& entries = read.playlist->entries;
    const int count = static_cast<int>(entries.size());
    if (count == 0) return Fail(kBadUsage, options.value + ": the playlist has no entry to preview");
    if (options.entry && *options.entry > count) {
      return Fail(kBadUsage, options.value + ": the playlist has no entry " + std::to_string(*options.entry) +
                                 ", only " + std::to_string(count));
    }
    for (int i = 0; i < count; ++i) {
      if (!options.entry || *options.entry == i + 1) showings.push_back(ShowingOf(entries[i], i + 1, count));
    }
  } else if (options.previewOf == PreviewOf::kNotification) {
    const Result<Notification> notification = NotificationOf(options, message);
    if (!notification) return Fail(kBadUsage, notification.reason());
    showings.push_back(ShowingOf(*notification));
  } else {
    const Payload payload = BuildPayload(options, message);
    if (!payload.ok) return Fail(kBadUsage, payload.error);
    showings.push_back(PreviewShowing{payload.datagram.substr(kTagLength), {}, {}, {}, {}, {}});
  }
  IniProfile stored(UserProfileFilePath(kProfileVendorKey, kBoardApplicationName));
  return RunPreview(options, showings, stored, ColorOutput(), std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedArguments parsed = ParseSendArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (parsed.action) {
    case ParsedArguments::Action::kHelp:
      std::cout << SendUsage();
      return kSent;
    case ParsedArguments::Action::kUsageError:
      return UsageError(parsed.error);
    case ParsedArguments::Action::kSend:
      break;
  }
  const SendOptions& options = parsed.options;

  std::string message = options.value;
  const bool text = options.command == SendCommand::kMessage || options.command == SendCommand::kNotify ||
                    (options.command == SendCommand::kPreview && options.previewOf != PreviewOf::kPlaylist);
  if (text && options.value == "-") {
    message.clear();
    if (const InputRead read = ReadStandardInput(message); !read.error.empty()) {
      return Fail(read.status, read.error);
    }
    if (!options.raw) message = TextFromStandardInput(std::move(message));
  }
  if (options.mqttUrl) return SendOverMqtt(options, message);
  if (options.command == SendCommand::kPreview) return Preview(options, message);

  const Payload payload = BuildPayload(options, message);
  if (!payload.ok) return Fail(kBadUsage, payload.error);

  std::vector<sockaddr_in> to;
  if (const std::string error = Destinations(options, to); !error.empty()) return Fail(kSendFailed, error);

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Fail(kSendFailed, std::string("cannot create a UDP socket: ") + std::strerror(errno));
  const int on = 1;
  if (options.broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    ::close(fd);
    return Fail(kSendFailed, std::string("cannot enable broadcasts: ") + std::strerror(errno));
  }
  int status = kSent;
  for (const sockaddr_in& d : to) {
    const ssize_t sent = ::sendto(fd, payload.datagram.data(), payload.datagram.size(), 0,
                                  reinterpret_cast<const sockaddr*>(&d), sizeof d);
    if (sent != static_cast<ssize_t>(payload.datagram.size())) {
      char address[INET_ADDRSTRLEN] = "?";
      ::inet_ntop(AF_INET, &d.sin_addr, address, sizeof address);
      status = Fail(kSendFailed, std::string("cannot send to ") + address + ":" +
                                     std::to_string(options.port) + ": " + std::strerror(errno));
    }
  }
  ::close(fd);
  return status;
}
