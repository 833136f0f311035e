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
// Notifications (<topic>/notify) and the playlist (<topic>/playlist) go to
// sinks of their own; each end of a pass on the board goes out, not retained,
// on <topic>/event.

#include <chrono>
#include <condition_variable>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/command_source.h"
#include "board/report_sink.h"
#include "board/signage.h"
#include "remote/datagram.h"
#include "remote/mqtt_payloads.h"
#include "remote/mqtt_inbox.h"
#include "remote/mqtt_settings.h"
#include "remote/rate_budget.h"
#include "remote/retained_marks.h"
#include "remote/taken_commands.h"

struct mosquitto;
struct mosquitto_message;
typedef struct mqtt5__property mosquitto_property;

class MqttLink : public CommandSource {
 public:
  // Applies one command. Called on the command thread; may block until applied.
  using Sink = CommandSink;

  // initial is what the board shows when the link is made. taken keeps what
  // was taken from retained messages between runs; without one it is kept
  // for the link's life only.
  MqttLink(MqttSettings settings, Sink sink, BoardView initial, ReportSink report,
           std::shared_ptr<TakenCommands> taken = nullptr);
  // Stops first.
  ~MqttLink() override;
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

  // Starts both threads; returns at once, whether or not the broker answers.
  void Start() override;
  // Publishes "offline", disconnects and joins both threads, within about a
  // second: a network thread inside a name lookup is not waited for (see
  // NetworkShare). A command thread blocked in the sink must be freed by the
  // sink's owner first (the board's hand-off shutting down).
  void Stop() override;

  // Where notifications and playlists go (<topic>/notify, <topic>/playlist).
  // Set before Start; without them the link leaves those topics alone.
  void SetSignageSinks(SignageSinks sinks);
  // Notifications that may wait for the command thread; more are refused.
  static constexpr size_t kNotificationsInbox = kMaxWaitingNotifications;

  // A pass ended on the board: published on <topic>/event, not retained, QoS 0.
  // Any thread; queued for the command thread.
  void PassEnded(const PassDone& pass);

  // What the board shows now, after a change from any source. Any thread; the
  // state is queued and published by the command thread.
  // A change that the link's own command did not make (UDP, the dialog) makes
  // the commands received before it on the same setting stale: they are not
  // applied over it.
  void StateChanged(BoardView view);

  // The states published at most: a burst of kStateBurst, then one every
  // kStateInterval. A storm of changes thus costs the broker and its
  // subscribers (Home Assistant) ten states a second; the newest always goes.
  static constexpr int kStateBurst = 10;
  static constexpr std::chrono::milliseconds kStateInterval{100};

  bool Connected() const;
  // How many command messages have come from the broker so far.
  uint64_t MessagesReceived() const;
  const MqttSettings& settings() const { return settings_; }

 private:
  static void OnConnect(mosquitto*, void* self, int rc, int flags, const mosquitto_property* properties);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                        const mosquitto_property* properties);
  static void OnDisconnect(mosquitto*, void* self, int rc, const mosquitto_property* properties);
  // The broker's answer to the command topics' subscription: a refusal is said once.
  static void OnSubscribe(mosquitto*, void* self, int mid, int count, const int* granted,
                          const mosquitto_property* properties);
  static void OnLog(mosquitto*, void* self, int level, const char* text);
  // The subscription to topics does not work (what: why, in words that the
  // topics follow): said once.
  void SubscriptionFailed(const std::string& what, const std::vector<std::string>& topics);

  // The last will ("offline", retained) at qos_, for the next CONNECT.
  void SetWill();
  void NetworkLoop();
  void CommandLoop();
  // Network thread: the broker closed a connection, as it does the older of
  // two with one client id: said once, and the backoff is not reset soon.
  void TakenOver();
  // Network thread: a failed attempt or a lost connection.
  void ConnectionFailed(std::string what);
  // Whether the library took the publish; a refusal is reported once per topic.
  bool PublishRetained(const std::string& topic, const std::string& payload);
  static void OnPublish(mosquitto*, void* self, int mid, int reason, const mosquitto_property* properties);
  // A publish to topic that the library or the broker refused, and why.
  // stateCuts: stateCuts_ when it was published.
  void Refused(const std::string& topic, const std::string& why, uint32_t stateCuts);
  // Command thread: publishes the state when it differs from the last published
  // (or force), within the budget of states; beyond it the state is held, and
  // goes when the budget allows unless a newer one takes its place.
  void PublishState(const BoardView& view, const std::string& rejected, bool force);
  void PublishStateNow(const BoardView& view, const std::string& rejected);
  // The held state: within the budget, or now (at the stop) whatever it is.
  void PublishHeldState(bool now);
  // The state last given to StateChanged.
  BoardView LatestState() const;
  void Handle(const MqttIncoming& incoming);
  // Says on the state why incoming was refused; before its session's retained
  // commands are in, the state that follows them says it.
  void Reject(const MqttIncoming& incoming, const std::string& reason);
  void HandleNotification(const MqttIncoming& incoming);
  // Command thread: the notifications refused since the last report, once
  // none waits any more, as one refusal on the state.
  void ReportRefusedNotifications();
  // command (incoming's) without what is older than a change from another
  // source to the same setting, and without what a newer message sets;
  // nothing when all of it is.
  std::optional<RemoteCommand> Fresh(const RemoteCommand& command, const MqttIncoming& incoming) const;
  // The command level of topic, or empty for another topic; group tells which base it is under.
  std::string LevelOf(const std::string& topic, bool& group) const;
  // Network thread: the discovery configurations, and the removal of those of an
  // earlier node id.
  void PublishDiscovery();
  // Network thread: the retained commands of this session are all in.
  void EndOfStore();

  // What the network thread shares with the link, kept alive by both. A name
  // lookup inside the library's connect may never end (a resolver that does
  // not answer): Stop does not wait for it. The thread is then left the client
  // and this, destroys the client once the connect returns and ends, touching
  // nothing else of the link. The library's callbacks get this as their user
  // data; all but the log's run only in the network loop, never after that.
  struct NetworkShare {
    MqttLink* link = nullptr;   // constant
    std::mutex mutex;
    bool stopping = false;      // guarded by mutex: no connect is begun any more
    bool connecting = false;    // guarded by mutex: the thread is inside the library's connect
    bool abandoned = false;     // guarded by mutex: the link is gone; the thread destroys the client
    std::string lastLibraryError;  // guarded by mutex: the library's last error or warning
    // Constant: the settings, for a TLS connection whose certificate is checked.
    std::unique_ptr<const MqttSettings> tls;
    std::string tlsVerifyFailure;  // guarded by mutex: why the last TLS handshake refused the certificate
  };
  static MqttLink* LinkOf(void* self) { return static_cast<NetworkShare*>(self)->link; }
  // Network thread: the library's connect, the first or again. Nothing when
  // the link stopped meanwhile; then, when it was abandoned, the client is gone
  // and nothing of the link may be touched.
  std::optional<int> Connect(bool first);
  // The library's last error or warning, taken.
  std::string TakeLibraryError();
  // Why the last TLS handshake refused the broker's certificate, taken.
  std::string TakeTlsVerifyFailure();

  // Constant after construction.
  const std::shared_ptr<NetworkShare> share_;
  const MqttSettings settings_;
  const Sink sink_;
  const ReportSink report_;
  const std::string statusTopic_;
  const std::string stateTopic_;
  const std::string eventTopic_;
  SignageSinks signage_;  // set before Start
  mosquitto* client_ = nullptr;
  std::string setupProblem_;  // the login or TLS could not be set up

  const std::shared_ptr<TakenCommands> taken_;
  RetainedMarks marks_;  // command thread only

  bool abandoned_ = false;  // Stop left the client to a network thread inside a connect

  // Network thread only.
  std::set<std::string> outageCauses_;  // what the failures of this outage said so far
  bool takenOver_ = false;          // another client may use the id: see kSettledAfterTakeover
  bool takeOverReported_ = false;
  bool sessionTakenOver_ = false;   // the broker said so (MQTT 5) as it closed this connection
  int droppedSoon_ = 0;             // connections in a row that the broker closed soon after taking them
  std::chrono::seconds backoff_{1};
  uint64_t session_ = 0;        // the connections made so far
  bool storeOpen_ = false;      // the broker may still be handing over retained messages
  std::chrono::steady_clock::time_point sessionStart_;
  std::chrono::steady_clock::time_point lastStoredAt_;           // the last retained command's arrival
  std::optional<std::chrono::steady_clock::time_point> markerAt_;  // the status marker's return

  // Command thread only.
  std::optional<BoardView> published_;
  struct HeldState {
    BoardView view;
    std::string rejected;
    bool force = false;
  };
  std::optional<HeldState> heldState_;  // beyond the budget, not published yet
  RateBudget stateBudget_{kStateBurst, kStateInterval};
  uint64_t handledSession_ = 0;
  std::vector<MqttIncoming> fromStore_;  // the session's retained commands, until its marker
  bool statePublished_ = false;  // the first session's retained commands are in: changes are published
  std::set<std::string> ownTakenFromStore_;  // levels whose own retained command was taken this session
  uint64_t readySession_ = 0;    // the last session whose retained commands are in
  std::string heldRejection_;    // a refusal before then, for the state that follows them
  uint64_t notificationsRefused_ = 0;  // by the board, not yet reported

  mutable std::mutex mutex_;
  std::condition_variable wake_;       // the command thread's wait
  std::condition_variable stopWake_;   // the network thread's backoff wait
  MqttInbox inbox_;                    // guarded by mutex_
  uint64_t received_ = 0;              // guarded by mutex_: messages received so far
  bool supersededReported_ = false;    // guarded by mutex_
  bool applying_ = false;              // guarded by mutex_: the sink runs this link's command
  RemoteCommand applyingCommand_;      // guarded by mutex_: that command
  bool applyingSeen_ = false;          // guarded by mutex_: its change has come back
  std::optional<RemoteCommand> overtaken_;  // guarded by mutex_: a newer change it would undo
  // guarded by mutex_: received_ when another source last changed the colour,
  // speed, message, pause, dark or lit, brightness.
  uint64_t otherChange_[6] = {0, 0, 0, 0, 0, 0};
  std::atomic<bool> v5_{true};         // MQTT 5 until the broker refuses it
  // The QoS of the will and the publishes: 1, or 0 where an MQTT 5 broker allows no more.
  std::atomic<int> qos_{1};
  bool connectAgain_ = false;          // network thread: the broker refused a form the next CONNECT mends
  std::atomic<uint32_t> maxPacket_{0};  // the broker's largest packet (MQTT 5), 0: none given
  bool stopping_ = false;              // guarded by mutex_
  bool connected_ = false;             // guarded by mutex_
  std::string refusal_;                // guarded by mutex_: the broker's reason for refusing CONNECT
  std::mutex publishMutex_;            // held over a publish and the noting of its packet id
  struct PendingPublish {
    std::string topic;
    uint32_t stateCuts = 0;  // stateCuts_ when it was published
  };
  std::map<int, PendingPublish> pendingTopics_;  // guarded by publishMutex_: each unacknowledged publish
  std::atomic<uint32_t> stateCuts_{0};  // how often stateCut_ was made shorter
  std::set<std::string> refusedReported_;     // guarded by mutex_
  // guarded by mutex_: the command topics' SUBSCRIBEs not yet answered, by packet id
  std::map<int, std::vector<std::string>> subscribeMids_;
  bool subscriptionsReported_ = false; // guarded by mutex_
  // guarded by mutex_: the characters of the message that the state holds at
  // most, once the broker refused it whole; none: all of them
  std::optional<size_t> stateCut_;
  bool republishState_ = false;        // guarded by mutex_: publish the state again, cut
  BoardView latest_;                   // guarded by mutex_: the board's state as last given
  bool stateChanged_ = false;          // guarded by mutex_: latest_ is not published yet
  std::deque<std::string> events_;     // guarded by mutex_: event payloads to publish
  uint64_t notificationsOverflowed_ = 0;  // guarded by mutex_: refused for a full inbox, not yet reported
  bool retainedNotifyReported_ = false;   // guarded by mutex_

  std::thread network_;
  std::thread commands_;
};
