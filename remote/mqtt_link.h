#pragma once
// The board's MQTT client: takes commands from the broker and reports the
// board's state there.
//
// Two threads of its own. The network thread runs the libmosquitto client:
// connects (again, with a backoff from 1 s to 30 s), subscribes to the command
// levels under the base and the group topic, keeps the connection and queues
// each incoming command; it never waits for the board, so a slow or absent
// broker costs the board nothing and a busy board never stalls the connection.
// The command thread takes the queued commands one at a time, leaves out those
// that would change nothing, hands the others to the sink (the same path as a
// UDP command, profile writes included) and publishes <topic>/state whenever
// the board's state changed, from whatever source: the board's owner hands
// each new state to StateChanged, and the command thread publishes it at once.
// Nothing wakes the command thread but a command, a new state, a new session
// or the stop.
//
// <topic>/status is "online" while connected and "offline" otherwise, through a
// clean stop or the broker's last will. Both it and the state are retained.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "remote/datagram.h"
#include "remote/mqtt_payloads.h"
#include "remote/mqtt_settings.h"

struct mosquitto;
struct mosquitto_message;

class MqttLink {
 public:
  // Applies one command. Called on the command thread; may block until applied.
  using Sink = CommandSink;
  // One line for the operator (the connection failed, and why).
  using Report = std::function<void(const std::string&)>;

  // initial is what the board shows when the link is made.
  MqttLink(MqttSettings settings, Sink sink, BoardView initial, Report report);
  // Stops first.
  virtual ~MqttLink();
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

  // Starts both threads; returns at once, whether or not the broker answers.
  void Start();
  // Publishes "offline", disconnects and joins both threads, within about a
  // second. A command thread blocked in the sink must be freed by the sink's
  // owner first (the board's hand-off shutting down).
  void Stop();

  // What the board shows now, after a change from any source. Any thread; the
  // state is queued and published by the command thread.
  void StateChanged(BoardView view);

  bool Connected() const;
  const MqttSettings& settings() const { return settings_; }

 private:
  struct Incoming {
    std::string level;  // "color", "speed", "message" or "command"
    std::string payload;
  };

  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnLog(mosquitto*, void* self, int level, const char* text);

  void NetworkLoop();
  void CommandLoop();
  // Network thread: a failed attempt or a lost connection.
  void ConnectionFailed(const std::string& what);
  void PublishRetained(const std::string& topic, const std::string& payload);
  // Command thread: publishes the state when it differs from the last published.
  void PublishState(const BoardView& view, const std::string& rejected, bool force);
  // The state last given to StateChanged.
  BoardView LatestState() const;
  void Handle(const Incoming& incoming);
  // The command level of topic, or empty for another topic.
  std::string LevelOf(const std::string& topic) const;

  // Constant after construction.
  const MqttSettings settings_;
  const Sink sink_;
  const Report report_;
  const std::string statusTopic_;
  const std::string stateTopic_;
  mosquitto* client_ = nullptr;
  std::string setupProblem_;  // the login or TLS could not be set up

  // Network thread only.
  bool outageReported_ = false;
  std::string lastLibraryError_;
  std::chrono::seconds backoff_{1};

  // Command thread only.
  std::optional<BoardView> published_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;       // the command thread's wait
  std::condition_variable stopWake_;   // the network thread's backoff wait
  std::deque<Incoming> queue_;         // guarded by mutex_
  bool stopping_ = false;              // guarded by mutex_
  bool connected_ = false;             // guarded by mutex_
  bool republish_ = false;             // guarded by mutex_: a new session wants the state again
  BoardView latest_;                   // guarded by mutex_: the board's state as last given
  bool stateChanged_ = false;          // guarded by mutex_: latest_ is not published yet

  std::thread network_;
  std::thread commands_;
};
