#pragma once
// The board's web server: the control page and its JSON API, on libmicrohttpd.
//
// libmicrohttpd parses every request and holds the limits: header memory per
// connection, the number of connections (in all and from one address), and the
// idle time. It runs a listening thread and one thread per connection, so a
// command may wait in the sink (the board's hand-off to its owner thread) and a
// watching page may wait for the next state without holding anyone else up.
// The board's owner hands each new state to StateChanged; every page waiting
// in /api/events receives it at once. Nothing runs while nobody is connected.
//
// A page watches by long polling rather than a stream: libmicrohttpd 0.9.75,
// in its thread-per-connection mode, can ask a streaming response for more
// before it has sent what it was given, so a change could sit unsent until
// the next one; a whole answer per change is always sent at once.
//
// Routes: GET / (the page), GET /page.js, GET /signage.js, GET /page.css, GET /api/state,
// GET /api/events?after=V (waits up to 20 s for a state other than version V,
// then answers {"version", "playlist_version", "state"}), GET /api/picture?after=V (the LEDs, as
// LivePicture keeps them: waits up to 20 s for a picture other than version V,
// answering at most kPicturesPerSecond times a second on one connection),
// POST /api/state (message, color, speed), POST /api/check (a message's byte
// count), POST /api/login (the password; answers with a session cookie),
// POST /api/logout (ends the session), GET /api/session ({"password": whether
// one is asked for}), POST /api/notify (a notification, as MQTT's <topic>/notify takes it),
// GET and POST /api/playlist (the playlist, as MQTT's <topic>/playlist takes it).
// The events' answers carry "playlist_version", which changes with the playlist.
// Every request must name the board in its Host header (host_names.h).
// Every POST must carry Content-Type application/json and the header
// "X-Ledboard: 1", which a form or a plain cross-site request cannot send, and
// no Origin but the server's own.

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/board_view.h"
#include "board/command_source.h"
#include "board/remote_command.h"
#include "board/report_sink.h"
#include "board/signage.h"
#include "web/live_picture.h"
#include "web/login_throttle.h"
#include "web/password_file_watch.h"
#include "web/web_sessions.h"
#include "web/web_settings.h"

struct MHD_Daemon;
struct MHD_Connection;

class WebServer : public CommandSource {
 public:
  static constexpr unsigned kConnectionLimit = 64;
  static constexpr unsigned kConnectionsPerAddress = 32;
  static constexpr unsigned kIdleSeconds = 30;
  static constexpr size_t kHeaderMemory = 32 * 1024;  // request line and headers, per connection
  static constexpr int kPicturesPerSecond = 25;      // on one connection, at most

  // initial is what the board shows when the server is made; refresh has the
  // board take its picture now (LivePicture).
  WebServer(WebSettings settings, CommandSink sink, BoardView initial, ReportSink report,
            std::function<bool()> refreshPicture = {});
  ~WebServer() override;
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the port and starts serving; while the port is taken, says so once
  // and keeps trying every second.
  void Start() override;
  // Ends every watching page's stream, then the server's threads.
  void Stop() override;

  // Where notifications and playlists go. Set before Start; without them
  // /api/notify and POST /api/playlist are refused.
  void SetSignageSinks(SignageSinks sinks);

  // What the board shows now. Any thread.
  void StateChanged(const BoardView& view);
  // The playlist the board holds now, as PlaylistJson writes it; before the
  // board's StateChanged for the same change. Any thread.
  void PlaylistChanged(std::string playlistJson);

  // The port being served; 0 while not bound. Any thread.
  uint16_t BoundPort() const;

  // The LEDs for the watching pages: the board publishes its steps there.
  LivePicture& picture() { return picture_; }

  // ---- libmicrohttpd's calls (web_server.cpp) ----
  struct Request;
  // One request's call: the first (no data yet), each piece of the body, and
  // the last. Returns libmicrohttpd's MHD_YES or MHD_NO.
  int HandleRequest(MHD_Connection* connection, const char* url, const char* method,
                    const char* uploadData, size_t* uploadSize, void** requestState);

 private:
  int Answer(MHD_Connection* connection, const std::string& url, const std::string& method,
             const Request& request);
  int ServeEvents(MHD_Connection* connection);
  int ServePicture(MHD_Connection* connection);
  bool Authorized(MHD_Connection* connection);
  int Login(MHD_Connection* connection, const std::string& body);
  int Logout(MHD_Connection* connection);
  // The password digest now (none: nobody can log in); a change ends every
  // session. Holding loginMutex_.
  std::optional<std::array<unsigned char, 32>> PasswordNow();
  int ChangeState(MHD_Connection* connection, const std::string& body);
  int SendNotification(MHD_Connection* connection, const std::string& body);
  int ReplacePlaylist(MHD_Connection* connection, const std::string& body);
  size_t BodyLimit(MHD_Connection* connection, const std::string& url);
  std::string PlaylistJsonNow() const;
  std::string StateJsonNow() const;

  bool TryStart();  // binds and starts the daemon; false while the port is taken
  void RetryLoop();

  // ---- Constant after construction ----
  const WebSettings settings_;
  const CommandSink sink_;
  const ReportSink report_;

  SignageSinks signage_;  // set before Start

  // ---- Thread-safe ----
  LivePicture picture_;
  LoginThrottle loginThrottle_;

  // ---- Guarded by mutex_ ----
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a new state, or the stop
  BoardView view_;
  uint64_t version_ = 0;
  std::string playlistJson_ = "{\"entries\":[]}";
  uint64_t playlistVersion_ = 0;
  bool stopping_ = false;
  bool started_ = false;
  bool reportedUnbound_ = false;
  MHD_Daemon* daemon_ = nullptr;
  uint16_t boundPort_ = 0;

  // ---- Guarded by loginMutex_ ----
  std::mutex loginMutex_;
  PasswordFileWatch passwordFile_;
  WebSessions sessions_;

  std::thread retry_;
};
