#include "web/web_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <variant>

#include "remote/mqtt_payloads.h"
#include "remote/signage_payloads.h"
#include "web/host_names.h"
#include "web/web_api.h"
#include "web/signage_page.h"
#include "web/web_page.h"

namespace {

constexpr char kSessionCookie[] = "ledboard_session";
// The longest a watching page's request waits for a change; below the idle
// limit, so that a page on a quiet board is not cut off.
constexpr auto kLongestWait = std::chrono::seconds(20);

// A missing header and an empty one both come back as "", so callers need no null check.
std::string Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// Builds the error object by hand, escaping what would end the string early or be invalid in JSON.
// Bytes from 0x80 up pass unchanged, so UTF-8 text survives.
std::string ErrorJson(const std::string& reason) {
  std::string out = "{\"error\":\"";
  for (unsigned char c : reason) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      static const char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"}";
}

// Sends body with the headers every answer carries. libmicrohttpd's own
// answers to requests it cannot parse (400, 413, 414, 431, 500, 505) carry
// none of them: 0.9.75 builds those from fixed texts, with no option or
// callback to add a header, and they repeat nothing of the request.
MHD_Result Send(MHD_Connection* connection, unsigned status, const char* contentType,
                const std::string& body,
                const std::vector<std::pair<const char*, std::string>>& extra = {}) {
  // The copy is needed because body is often a temporary or a local of the caller, gone before
  // libmicrohttpd has sent it.
  MHD_Response* response = MHD_create_response_from_buffer(
      body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
  // MHD_NO makes libmicrohttpd close the connection without an answer.
  if (!response) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", contentType);
  MHD_add_response_header(response, "Cache-Control", "no-store");
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, "X-Frame-Options", "DENY");
  MHD_add_response_header(response, "Referrer-Policy", "no-referrer");
  // Scripts, styles, images and requests may come only from this server. Inline script or style in
  // the page would be blocked, which is why they are served under their own URLs.
  MHD_add_response_header(response, "Content-Security-Policy",
                          "default-src 'none'; script-src 'self'; style-src 'self'; "
                          "connect-src 'self'; img-src 'self'; base-uri 'none'; "
                          "form-action 'none'; frame-ancestors 'none'");
  for (const auto& [name, value] : extra) MHD_add_response_header(response, name, value.c_str());
  const MHD_Result result = MHD_queue_response(connection, status, response);
  // Drops only this function's reference; a queued response keeps its own until it is sent. Left
  // out, every answer would leak.
  MHD_destroy_response(response);
  return result;
}

MHD_Result SendJson(MHD_Connection* connection, unsigned status, const std::string& body) {
  return Send(connection, status, "application/json; charset=utf-8", body);
}

// One line for a port that cannot be bound, as the UDP receiver says it.
std::string UnboundPortLine(const std::string& name, int error) {
  // The error is passed in rather than read from errno here, because the caller closes the socket
  // first.
  std::string line = "ledboard: web server address " + name;
  if (error == EADDRINUSE) {
    line += " is in use";
  } else {
    line += std::string(" cannot be bound (") + std::strerror(error) + ")";
  }
  return line + "; the board keeps trying to get it and serves no page until then";
}

}  // namespace

// Lives for one request: HandleRequest makes it on the first call and OnCompleted deletes it. Once
// tooLarge is set, nothing more is added to body.
struct WebServer::Request {
  std::string body;
  size_t limit = kWebBodyLimit;
  bool tooLarge = false;
};

namespace {

// libmicrohttpd is C: no exception may leave a call of its. A request whose
// handling threw is answered 500 when an answer can still be queued, and its
// connection is closed otherwise; the server serves on either way.
MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                     const char* /*version*/, const char* uploadData, size_t* uploadSize,
                     void** requestState) {
  try {
    return static_cast<WebServer*>(self)->HandleRequest(connection, url, method, uploadData,
                                                        uploadSize, requestState) == MHD_YES
               ? MHD_YES
               : MHD_NO;
  } catch (...) {
  }
  try {
    *uploadSize = 0;
    return SendJson(connection, 500, ErrorJson("the request could not be served"));
  } catch (...) {
    return MHD_NO;
  }
}

// What one connection keeps between its requests.
struct ConnectionState {
  // Its last picture's answer, to bound the pictures a second it is sent.
  std::chrono::steady_clock::time_point lastPicture{};
};

void OnConnection(void* /*self*/, MHD_Connection* /*connection*/, void** socketState,
                  MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    *socketState = new (std::nothrow) ConnectionState;  // none: its pictures are refused
  } else {
    delete static_cast<ConnectionState*>(*socketState);
    *socketState = nullptr;
  }
}

// Gives the pointer OnConnection stored, still owned by the connection; null when the library has
// no information on it.
ConnectionState* StateOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
}

// The address the connection reached, numeric; empty when unknown.
std::string LocalAddressOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (!info) return {};
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr, text, sizeof text);
  } else if (address.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
  }
  return text;
}

// The version a watcher has, from its after argument; none (~0) when missing or no number.
uint64_t VersionSeen(MHD_Connection* connection) {
  const char* after = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "after");
  uint64_t seen = ~uint64_t{0};
  if (after && *after) {
    char* end = nullptr;
    // strtoull reports overflow only through errno and never clears it, so an old error would
    // spoil a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(after, &end, 10);
    // The whole argument must be a number: "12" gives 12, while "12x" or a value beyond 64 bits
    // leaves ~0. As no real version gets that high, the watcher is then answered at once.
    if (errno == 0 && *end == '\0') seen = value;
  }
  return seen;
}

// Runs when a request ends, answered or broken off, so the Request is freed on both paths.
// Deleting null is harmless if none was made.
void OnCompleted(void* /*self*/, MHD_Connection* /*connection*/, void** requestState,
                 MHD_RequestTerminationCode /*code*/) {
  delete static_cast<WebServer::Request*>(*requestState);
  *requestState = nullptr;
}

}  // namespace

WebServer::WebServer(WebSettings settings, CommandSink sink, BoardView initial, ReportSink report,
                     std::function<bool()> refreshPicture)
    : settings_(std::move(settings)),
      sink_(std::move(sink)),
      report_(report ? std::move(report) : ReportSink(ReportToStandardError)),
      picture_(std::move(refreshPicture)),
      view_(std::move(initial)),
      passwordFile_(settings_.passwordFile, settings_.passwordDigest) {}

WebServer::~WebServer() { Stop(); }

// Tries once on the caller's thread, so a free port is already served when this returns; only a
// failed try starts the retry thread. A second call, or one after Stop, does nothing.
void WebServer::Start() {
  {
    std::lock_guard lock(mutex_);
    if (started_ || stopping_) return;
    started_ = true;
  }
  if (TryStart()) return;
  retry_ = std::thread([this] { RetryLoop(); });
}

void WebServer::RetryLoop() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // StateChanged notifies changed_ too; the predicate makes such a wake-up go back to waiting,
      // so tries stay about a second apart and only the stop ends the loop early.
      if (changed_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) return;
    }
    if (TryStart()) return;
  }
}

// True means that no further try is wanted, not that the server runs: it is also returned when
// stopping and when the daemon refuses to start. False leads to another try a second later.
bool WebServer::TryStart() {
  const int family = settings_.ipv6 ? AF_INET6 : AF_INET;
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // SO_REUSEADDR lets a restarted board take its port again while connections of the previous run
  // still linger in TIME_WAIT.
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // Large enough for either family and zeroed, so fields not set below are 0. Port and address go
  // in network byte order, and length tells bind which structure it holds.
  sockaddr_storage address{};
  socklen_t length = 0;
  if (settings_.ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&address);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(settings_.port);
    inet_pton(AF_INET6, settings_.address.c_str(), &a->sin6_addr);
    length = sizeof *a;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&address);
    a->sin_family = AF_INET;
    a->sin_port = htons(settings_.port);
    inet_pton(AF_INET, settings_.address.c_str(), &a->sin_addr);
    length = sizeof *a;
  }
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 64) != 0) {
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    std::lock_guard lock(mutex_);
    // Said once: the first failed try of this run.
    if (!reportedUnbound_ && !stopping_) report_(UnboundPortLine(settings_.ListenName(), error));
    reportedUnbound_ = true;
    return false;
  }

  // The socket is already bound and listening, so the daemon takes it over. This lets the code
  // above tell a taken port, worth retrying, from a daemon that cannot start.
  std::vector<MHD_OptionItem> options = {
      {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, kConnectionsPerAddress, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kHeaderMemory), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&OnCompleted), this},
      {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&OnConnection), this},
  };
  // One thread per connection is what allows a handler to block in a sink, in ServeEvents or in
  // ServePicture; with a shared polling thread one waiting page would stall the others.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL;
  const bool tls = !settings_.certificatePem.empty();
  if (tls) {
    flags |= MHD_USE_TLS;
    // These point into settings_, which is const and outlives the daemon, so the text stays valid.
    options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(settings_.keyPem.c_str())});
    options.push_back(
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(settings_.certificatePem.c_str())});
  }
  options.push_back({MHD_OPTION_END, 0, nullptr});

  // Held from the check of stopping_ until daemon_ is set. Stop therefore either comes first, and
  // the socket is closed here, or comes later and finds the daemon to stop. report_ is called
  // under this lock too, so it must not call back into a method that takes mutex_.
  std::lock_guard lock(mutex_);
  if (stopping_) {
    ::close(fd);
    return true;
  }
  daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, this, MHD_OPTION_ARRAY,
                             options.data(), MHD_OPTION_END);
  if (!daemon_) {
    ::close(fd);
    report_("ledboard: the web server cannot start on " + settings_.ListenName() +
            (tls ? " (is the certificate or the key unusable?)" : "") + "; it stays off");
    return true;  // nothing to retry
  }
  // Said only if the taken port was reported before; a start that succeeds at once stays silent.
  if (reportedUnbound_) {
    report_("ledboard: web server address " + settings_.ListenName() +
            " is free now; the board serves its page");
  }
  // The daemon is asked because the configured port may be 0, for which the system picks one; the
  // setting is the fallback.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  boundPort_ = info ? info->port : settings_.port;
  return true;
}

// The order matters: stopping_ is set first so that every wait sees it, then the waits are woken,
// then the threads are joined. A second call finds no thread and no daemon left, so the destructor
// may repeat it.
void WebServer::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  picture_.Stop();
  // Joined before daemon_ is taken, as the retry thread may be just setting it.
  if (retry_.joinable()) retry_.join();
  MHD_Daemon* daemon = nullptr;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but stopped outside it: MHD_stop_daemon waits for handlers that may
    // themselves need mutex_, and holding it would deadlock.
    std::swap(daemon, daemon_);
    boundPort_ = 0;
  }
  // Joins every connection's thread; the event streams end at once (stopping_).
  if (daemon) MHD_stop_daemon(daemon);
}

// Takes no lock, and the handlers read signage_ without one, hence the need to call it before
// Start.
void WebServer::SetSignageSinks(SignageSinks sinks) { signage_ = std::move(sinks); }

// Wakes nobody. Waiting pages learn the new playlist version with the StateChanged that follows,
// in one answer instead of two.
void WebServer::PlaylistChanged(std::string playlistJson) {
  std::lock_guard lock(mutex_);
  playlistJson_ = std::move(playlistJson);
  ++playlistVersion_;
}

void WebServer::StateChanged(const BoardView& view) {
  {
    std::lock_guard lock(mutex_);
    // State and version change under one lock, so a page never gets a new version number with an
    // old state.
    view_ = view;
    ++version_;
  }
  changed_.notify_all();
}

uint16_t WebServer::BoundPort() const {
  std::lock_guard lock(mutex_);
  return boundPort_;
}

std::string WebServer::StateJsonNow() const {
  std::lock_guard lock(mutex_);
  return StateJson(view_);
}

std::string WebServer::PlaylistJsonNow() const {
  std::lock_guard lock(mutex_);
  return playlistJson_;
}

// Called before any of the body is read; the headers are already parsed, so the session cookie can
// be checked this early.
size_t WebServer::BodyLimit(MHD_Connection* connection, const std::string& url) {
  // A playlist of many long entries is longer than any other body: it may be
  // as long as MQTT takes it, but only from a page that is logged in.
  if (url == "/api/playlist" && Authorized(connection)) return std::max(kWebBodyLimit, kPlaylistJsonLimit);
  return kWebBodyLimit;
}

int WebServer::HandleRequest(MHD_Connection* connection, const char* url, const char* method,
                             const char* uploadData, size_t* uploadSize, void** requestState) {
  if (!*requestState) {
    auto* request = new Request;
    *requestState = request;
    request->limit = BodyLimit(connection, url);
    return MHD_YES;
  }
  auto& request = *static_cast<Request*>(*requestState);
  if (*uploadSize != 0) {
    // libmicrohttpd has read the framing (Content-Length or chunks) and hands
    // the body over as it arrives; what arrives is what is counted. Version
    // 0.9.75 takes no answer before the body's end, so the rest of a body too
    // large is read and dropped, and refused then.
    if (!request.tooLarge && *uploadSize <= request.limit - request.body.size()) {
      request.body.append(uploadData, *uploadSize);
    } else {
      request.tooLarge = true;
      std::string().swap(request.body);
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  if (request.tooLarge) return SendJson(connection, 413, ErrorJson("the body is too large"));
  return Answer(connection, url, method, request);
}

bool WebServer::Authorized(MHD_Connection* connection) {
  if (!settings_.passwordDigest) return true;
  const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, kSessionCookie);
  std::lock_guard lock(loginMutex_);
  PasswordNow();
  return cookie && sessions_.Use(cookie, std::chrono::steady_clock::now());
}

std::optional<std::array<unsigned char, 32>> WebServer::PasswordNow() {
  const PasswordFileWatch::Now now = passwordFile_.Check();
  // A changed or removed password ends every session of the old one.
  if (now.changed) sessions_.CloseAll();
  if (!now.problem.empty()) {
    report_("ledboard: web server: " + now.problem + "; nobody can log in until it can be read");
  } else if (now.readAgain) {
    report_("ledboard: web server: password_file \"" + settings_.passwordFile +
            "\" is read again; the page takes its password");
  }
  return now.digest;
}

int WebServer::Answer(MHD_Connection* connection, const std::string& url,
                      const std::string& method, const Request& request) {
  const bool tls = !settings_.certificatePem.empty();
  const std::string host = Header(connection, "Host");
  // A page of another site whose name was made to point at the board must not
  // reach it, with or without a password.
  if (!IsBoardsOwnHost(host, LocalAddressOf(connection), MachineHostNames(), settings_.extraHostNames)) {
    return SendJson(connection, 403,
                    ErrorJson("this server answers to its own names and addresses only (see host_names)"));
  }
  if (method == "GET" || method == "HEAD") {
    if (url == "/") return Send(connection, 200, "text/html; charset=utf-8", PageHtml());
    if (url == "/page.js") return Send(connection, 200, "text/javascript; charset=utf-8", PageScript());
    if (url == "/signage.js") return Send(connection, 200, "text/javascript; charset=utf-8", SignageScript());
    if (url == "/page.css") return Send(connection, 200, "text/css; charset=utf-8", PageStyle());
    if (url == "/api/session") {
      return SendJson(connection, 200, settings_.passwordDigest ? "{\"password\":true}" : "{\"password\":false}");
    }
    if (url == "/api/state" || url == "/api/events" || url == "/api/picture" || url == "/api/playlist") {
      if (!Authorized(connection)) return SendJson(connection, 401, ErrorJson("log in first"));
      if (url == "/api/state") return SendJson(connection, 200, StateJsonNow());
      if (url == "/api/playlist") return SendJson(connection, 200, PlaylistJsonNow());
      if (url == "/api/picture") return ServePicture(connection);
      return ServeEvents(connection);
    }
    return SendJson(connection, 404, ErrorJson("not found"));
  }
  if (method != "POST") return SendJson(connection, 405, ErrorJson("method not allowed"));
  // What a form or a script of another site cannot send without the server's
  // consent, which it never gives (no CORS headers).
  const std::string type = Header(connection, "Content-Type");
  if (!IsJsonMediaType(type) || Header(connection, "X-Ledboard") != "1" ||
      !IsSameOrigin(Header(connection, "Origin"), host, tls)) {
    return SendJson(connection, 403, ErrorJson("a request from another site is refused"));
  }
  if (url == "/api/login") return Login(connection, request.body);
  if (url == "/api/logout") return Logout(connection);
  if (!Authorized(connection)) return SendJson(connection, 401, ErrorJson("log in first"));
  if (url == "/api/state") return ChangeState(connection, request.body);
  if (url == "/api/notify") return SendNotification(connection, request.body);
  if (url == "/api/playlist") return ReplacePlaylist(connection, request.body);
  if (url == "/api/check") {
    const Result<std::string> answer = MessageCheckJson(request.body);
    return answer ? SendJson(connection, 200, *answer) : SendJson(connection, 400, ErrorJson(answer.reason()));
  }
  return SendJson(connection, 404, ErrorJson("not found"));
}

// Carries out the commands in order. The body is parsed as a whole first, so a malformed one
// changes nothing; a refused resume, however, ends the loop with earlier commands already applied
// and later ones not sent.
int WebServer::ChangeState(MHD_Connection* connection, const std::string& body) {
  const Result<std::vector<RemoteCommand>> commands = CommandsFromJson(body);
  if (!commands) return SendJson(connection, 400, ErrorJson(commands.reason()));
  for (const RemoteCommand& command : *commands) {
    // Copied anew for each command, so that a change made by an earlier one counts in the
    // comparison, and so that mutex_ is free while sink_ runs.
    BoardView now;
    {
      std::lock_guard lock(mutex_);
      now = view_;
    }
    // As over MQTT: a command that would change nothing writes nothing.
    if (CommandChangesNothing(command, now)) continue;
    sink_(command);
    // The board leaves out a resume while its settings dialog is open (the
    // rest of the command is applied): the page is told, not told "done".
    const auto* set = std::get_if<BoardSetCommand>(&command);
    bool stillPaused = false;
    {
      std::lock_guard lock(mutex_);
      stillPaused = view_.paused;
    }
    // view_ was read again after sink_, so it can show what the board did. Only a command that
    // asked to resume can be answered with 409; a board left paused by any other command is no
    // error.
    if (set != nullptr && set->paused == false && stillPaused) {
      return SendJson(connection, 409, ErrorJson("the resume was refused: the settings dialog is open at the board"));
    }
  }
  return SendJson(connection, 200, StateJsonNow());
}

// The status tells the page what went wrong: 400 for a body that does not parse, 503 when no sink
// is set, 429 when the board turns the notification down.
int WebServer::SendNotification(MHD_Connection* connection, const std::string& body) {
  const Result<Notification> notification = NotificationFromBody(body);
  if (!notification) return SendJson(connection, 400, ErrorJson(notification.reason()));
  if (!signage_.notify) return SendJson(connection, 503, ErrorJson("this board takes no notification"));
  // The board shows it or queues it, and announces its new state before this returns.
  if (!signage_.notify(*notification)) {
    return SendJson(connection, 429, ErrorJson(NotificationsRefusedReason(1)));
  }
  return SendJson(connection, 200, StateJsonNow());
}

// Answers with the playlist last handed to PlaylistChanged, not with an echo of the request, so
// the page sees what the board reported.
int WebServer::ReplacePlaylist(MHD_Connection* connection, const std::string& body) {
  const Result<Playlist> playlist = PlaylistFromBody(body);
  if (!playlist) return SendJson(connection, 400, ErrorJson(playlist.reason()));
  if (!signage_.playlist) return SendJson(connection, 503, ErrorJson("this board takes no playlist"));
  signage_.playlist(*playlist);
  return SendJson(connection, 200, PlaylistJsonNow());
}

int WebServer::Login(MHD_Connection* connection, const std::string& body) {
  if (!settings_.passwordDigest) return SendJson(connection, 200, "{}");
  const Result<std::string> password = PasswordFromJson(body);
  if (!password) return SendJson(connection, 400, ErrorJson(password.reason()));
  const std::array<unsigned char, 32> digest = Sha256Of(*password);
  const MHD_ConnectionInfo* client = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  const std::string place = LoginPlaceOf(client ? client->client_addr : nullptr);
  std::string token;
  {
    // The password now, the waits and the new session, in one step.
    std::lock_guard lock(loginMutex_);
    const std::optional<std::array<unsigned char, 32>> current = PasswordNow();
    if (!current) return SendJson(connection, 503, ErrorJson("the board's password file cannot be read"));
    // Digests of equal length, compared in a time that does not depend on where they differ.
    const bool right = CRYPTO_memcmp(digest.data(), current->data(), digest.size()) == 0;
    const auto now = std::chrono::steady_clock::now();
    const LoginThrottle::Verdict verdict = loginThrottle_.Try(place, now, right);
    if (!verdict.heard) {
      return Send(connection, 429, "application/json; charset=utf-8",
                  ErrorJson("too many wrong passwords: try again later"),
                  {{"Retry-After", std::to_string(verdict.retryAfter.count())}});
    }
    if (!right) return SendJson(connection, 401, ErrorJson("wrong password"));
    token = sessions_.Open(now);
  }
  if (token.empty()) return SendJson(connection, 500, ErrorJson("no session could be made"));
  std::string cookie = std::string(kSessionCookie) + "=" + token +
                       "; Path=/; HttpOnly; SameSite=Strict";
  if (!settings_.certificatePem.empty()) cookie += "; Secure";
  return Send(connection, 200, "application/json; charset=utf-8", "{}", {{"Set-Cookie", cookie}});
}

int WebServer::Logout(MHD_Connection* connection) {
  if (const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, kSessionCookie)) {
    std::lock_guard lock(loginMutex_);
    sessions_.Close(cookie);
  }
  std::string cookie = std::string(kSessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict";
  if (!settings_.certificatePem.empty()) cookie += "; Secure";
  return Send(connection, 200, "application/json; charset=utf-8", "{}", {{"Set-Cookie", cookie}});
}

// Answers one long poll: at once if the page's version is out of date, otherwise at the next
// change or after kLongestWait with the same version again. The page then asks anew with the
// version it got.
int WebServer::ServeEvents(MHD_Connection* connection) {
  // The page's version of the state; the answer waits until the board's differs.
  const uint64_t seen = VersionSeen(connection);
  std::string body;
  {
    std::unique_lock lock(mutex_);
    // Compares for difference, not order: a page left over from an earlier run may hold 40 while
    // this run is at 3, and still gets an answer at once.
    changed_.wait_for(lock, kLongestWait, [&] { return stopping_ || version_ != seen; });
    if (stopping_) return SendJson(connection, 503, ErrorJson("the board is going away"));
    // Written under the lock, so both versions and the state belong to the same moment; the
    // sending happens after it is released.
    body = "{\"version\":" + std::to_string(version_) + ",\"playlist_version\":" +
           std::to_string(playlistVersion_) + ",\"state\":" + StateJson(view_) + "}";
  }
  return SendJson(connection, 200, body);
}

int WebServer::ServePicture(MHD_Connection* connection) {
  ConnectionState* state = StateOf(connection);
  if (!state) return SendJson(connection, 500, ErrorJson("no connection state"));
  // 1000 ms / 25 is 40 ms after the last picture on this connection. A new connection starts from
  // the clock's epoch, so its first picture is not held back.
  const auto notBefore = state->lastPicture + std::chrono::milliseconds(1000) / kPicturesPerSecond;
  const std::optional<LivePicture::Frame> frame =
      picture_.Await(VersionSeen(connection), notBefore, kLongestWait);
  if (!frame) return SendJson(connection, 503, ErrorJson("the board is going away"));
  // Taken after the wait, so the 40 ms count from this answer and not from when the request came
  // in.
  state->lastPicture = std::chrono::steady_clock::now();
  return SendJson(connection, 200, PictureJson(*frame));
}
