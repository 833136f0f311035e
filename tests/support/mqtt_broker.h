#pragma once
// A real Mosquitto broker for tests, on loopback ports reserved for it, and a small MQTT
// client that publishes and records what it receives. Header-only.
//
// The broker runs from a generated configuration in a folder of its own: a
// plain listener that lets anyone in, a plain listener that wants a user and
// password (made with mosquitto_passwd) and applies an ACL, and a TLS listener whose CA and server
// certificate are made with openssl. It is stopped and started again on the
// same ports, and killed when the object goes.

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_ports.h"

namespace mqtt_test {

// The broker's program: on the search path, or where Debian installs it.
inline std::string MosquittoProgram() {
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  path += ":/usr/sbin:/usr/local/sbin";
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find(':', start), path.size());
    const std::string candidate = path.substr(start, end - start) + "/mosquitto";
    if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

// A client id of its own for each client a test makes: a broker drops the older
// of two clients with one id, so ids shared between tests or processes would let
// one test's client end another's.
inline std::string UniqueClientId(const std::string& base) {
  static std::atomic<unsigned> next{0};
  return base + "-" + std::to_string(::getpid()) + "-" + std::to_string(next++);
}

inline bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

inline bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

class Broker {
 public:
  static constexpr char kUser[] = "board";
  static constexpr char kPassword[] = "s3cret pass";
  // A second user of the password listener, whose name and password are not ASCII.
  static constexpr char kUtf8User[] = "jörg";
  static constexpr char kUtf8Password[] = "pässwörd ☃";
  // On the password listener, the broker's ACL denies kUser every topic below this.
  static constexpr char kDeniedTopic[] = "ledboard/denied";

  // tcpNoDelay: the broker sends each packet at once instead of holding small
  // ones back until the previous one is acknowledged (Nagle's algorithm, on by
  // default).
  // extraSettings: lines of the broker's own configuration that apply to all
  // listeners (message_size_limit, max_packet_size, max_keepalive, ...).
  // plainSettings: lines of the plain listener's own (max_qos, ...); placed
  // before any listener, such a line would open a default listener on port 1883.
  explicit Broker(bool tcpNoDelay = false, std::string extraSettings = {}, std::string plainSettings = {})
      : tcpNoDelay_(tcpNoDelay), extraSettings_(std::move(extraSettings)), plainSettings_(std::move(plainSettings)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ledboard-mqtt-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    // The certificates and the password file first: the ports are chosen only
    // once nothing else is left to do before the broker binds them.
    const std::string d = "'" + dir_ + "'";
    const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
    std::ofstream(dir_ + "/server.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
    std::ofstream(dir_ + "/other-name.ext") << "subjectAltName=DNS:other-name.example\n";
    const bool made =
        Shell("cd " + d + " && openssl req -x509" + key + " -keyout ca.key -out ca.crt -days 2" +
              " -subj /CN=ledboard-test-ca 2>/dev/null" +
              " && openssl req -x509" + key + " -keyout other-ca.key -out other-ca.crt -days 2" +
              " -subj /CN=another-ca 2>/dev/null" +
              " && openssl req" + key + " -keyout server.key -out server.csr" +
              " -subj /CN=localhost 2>/dev/null" +
              " && openssl x509 -req -in server.csr -CA ca.crt -CAkey ca.key -CAcreateserial" +
              " -out server.crt -days 2 -extfile server.ext 2>/dev/null" +
              " && openssl req" + key + " -keyout other-name.key -out other-name.csr" +
              " -subj /CN=other-name.example 2>/dev/null" +
              " && openssl x509 -req -in other-name.csr -CA ca.crt -CAkey ca.key -CAcreateserial" +
              " -out other-name.crt -days 2 -extfile other-name.ext 2>/dev/null" +
              " && mosquitto_passwd -c -b passwd '" + kUser + "' '" + kPassword + "' 2>/dev/null" +
              " && mosquitto_passwd -b passwd '" + kUtf8User + "' '" + kUtf8Password + "' 2>/dev/null" +
              " && chmod 0700 passwd");
    // Should a port be taken after all (by a program outside the suite), the
    // broker cannot listen and ends: try again on other ports.
    for (int attempt = 0; made && !ready_ && attempt < 5; ++attempt) {
      ports_ = test_ports::Reservation(4);
      if (ports_.ports().size() != 4) break;
      plainPort = ports_[0];
      passwordPort = ports_[1];
      tlsPort = ports_[2];
      otherNameTlsPort = ports_[3];
      WriteConfiguration();
      ready_ = Start();
    }
  }

  ~Broker() {
    Stop();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  Broker(const Broker&) = delete;
  Broker& operator=(const Broker&) = delete;

  bool ready() const { return ready_; }
  std::string CaFile() const { return dir_ + "/ca.crt"; }
  std::string OtherCaFile() const { return dir_ + "/other-ca.crt"; }
  std::string Folder() const { return dir_; }
  // What the broker wrote, for a failing test's message.
  std::string Log() const {
    std::ifstream in(dir_ + "/broker.log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Starts the broker and waits until every listener accepts connections.
  bool Start() {
    if (pid_ > 0) return true;
    const std::string program = MosquittoProgram();
    if (program.empty()) return false;
    // posix_spawn rather than fork, which the thread sanitizer does not survive
    // in a threaded process.
    const std::string logPath = dir_ + "/broker.log";
    const std::string conf = dir_ + "/mosquitto.conf";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    std::vector<std::string> args = {program, "-c", conf};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      pid_ = -1;
      return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (Accepts(plainPort) && Accepts(passwordPort) && Accepts(tlsPort) && Accepts(otherNameTlsPort)) return true;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  uint16_t plainPort = 0;
  uint16_t passwordPort = 0;
  uint16_t tlsPort = 0;
  // TLS with a certificate of the test CA for another name (other-name.example).
  uint16_t otherNameTlsPort = 0;

 private:
  void WriteConfiguration() {
    // The login listener lets its user publish anywhere but under kDeniedTopic.
    std::ofstream(dir_ + "/acl") << "user " << kUser << "\ntopic readwrite #\ntopic deny " << kDeniedTopic
                                 << "/#\nuser " << kUtf8User << "\ntopic readwrite #\n";
    std::ofstream(dir_ + "/mosquitto.conf")
        << "per_listener_settings true\n"
        << "persistence false\n"
        << "set_tcp_nodelay " << (tcpNoDelay_ ? "true" : "false") << "\n"
        << "user root\n"
        << "log_dest stderr\n"
        << extraSettings_
        << "listener " << plainPort << " 127.0.0.1\n"
        << "allow_anonymous true\n"
        << plainSettings_
        << "listener " << passwordPort << " 127.0.0.1\n"
        << "allow_anonymous false\n"
        << "password_file " << dir_ << "/passwd\n"
        << "acl_file " << dir_ << "/acl\n"
        << "listener " << tlsPort << " 127.0.0.1\n"
        << "allow_anonymous true\n"
        << "cafile " << dir_ << "/ca.crt\n"
        << "certfile " << dir_ << "/server.crt\n"
        << "keyfile " << dir_ << "/server.key\n"
        << "listener " << otherNameTlsPort << " 127.0.0.1\n"
        << "allow_anonymous true\n"
        << "cafile " << dir_ << "/ca.crt\n"
        << "certfile " << dir_ << "/other-name.crt\n"
        << "keyfile " << dir_ << "/other-name.key\n";
  }

  bool tcpNoDelay_;
  std::string extraSettings_;
  std::string plainSettings_;
  std::string dir_;
  test_ports::Reservation ports_{0};  // held while the broker may be started again
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A second broker implementation, aedes on Node.js (MQTT 3.1.1 only), on a
// loopback port reserved for it: subscriptions and publishes below kDeniedTopic
// are refused. ready() is false when Node.js or aedes is not installed
// (scripts/install-deps installs both).
class AedesBroker {
 public:
  static constexpr char kDeniedTopic[] = "ledboard/denied";

  AedesBroker() {
#ifdef AEDES_BROKER_SCRIPT
    const std::string script = AEDES_BROKER_SCRIPT;
#else
    const std::string script;  // a program that does not link the test support
#endif
    const std::string node = "/usr/bin/node";
    if (script.empty()) return;
    std::string modules;
    // No debug log and a cache folder that cannot be made: npm writes nothing
    // in the home folder for this question.
    if (FILE* p = ::popen("npm root -g --logs-max=0 --cache=/dev/null/npm 2>/dev/null", "r")) {
      char line[4096] = {};
      if (std::fgets(line, sizeof line, p) != nullptr) modules = line;
      ::pclose(p);
    }
    while (!modules.empty() && (modules.back() == '\n' || modules.back() == '\r')) modules.pop_back();
    if (::access(node.c_str(), X_OK) != 0 || modules.empty() || ::access((modules + "/aedes").c_str(), R_OK) != 0) {
      return;
    }
    for (int attempt = 0; !ready_ && attempt < 5; ++attempt) {
      ports_ = test_ports::Reservation(1);
      if (ports_.ports().size() != 1) break;
      port = ports_[0];
      std::vector<std::string> args = {node, script, std::to_string(port), kDeniedTopic};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      std::vector<std::string> env = {"NODE_PATH=" + modules};
      for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("NODE_PATH=", 0) != 0) env.push_back(*e);
      }
      std::vector<char*> envp;
      for (std::string& e : env) envp.push_back(e.data());
      envp.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      if (::posix_spawn(&pid_, node.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
      posix_spawn_file_actions_destroy(&actions);
      if (pid_ <= 0) return;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!ready_ && std::chrono::steady_clock::now() < deadline) {
        ready_ = Accepts(port);
        int status = 0;
        if (!ready_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
          pid_ = -1;
          break;
        }
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  ~AedesBroker() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  AedesBroker(const AedesBroker&) = delete;
  AedesBroker& operator=(const AedesBroker&) = delete;

  bool ready() const { return ready_; }
  uint16_t port = 0;

 private:
  test_ports::Reservation ports_{0};
  pid_t pid_ = -1;
  bool ready_ = false;
};

// A test's own MQTT client on the plain listener: publishes, and keeps the last
// payload of every topic it subscribed to.
class Client {
 public:
  // qos: of its publishes (0 for a broker that allows no more).
  explicit Client(uint16_t port, const std::string& name = "ledboard-test-client", int qos = 1) : qos_(qos) {
    mosquitto_lib_init();
    client_ = mosquitto_new(UniqueClientId(name).c_str(), true, this);
    mosquitto_connect_callback_set(client_, [](mosquitto*, void* self, int rc) {
      auto* c = static_cast<Client*>(self);
      std::lock_guard lock(c->mutex_);
      c->connected_ = rc == 0;
      c->changed_.notify_all();
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
      auto* c = static_cast<Client*>(self);
      std::lock_guard lock(c->mutex_);
      c->last_[m->topic] = std::string(static_cast<const char*>(m->payload),
                                       static_cast<size_t>(m->payloadlen));
      ++c->received_[m->topic];
      c->changed_.notify_all();
    });
    mosquitto_connect(client_, "127.0.0.1", port, 30);
    mosquitto_loop_start(client_);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return connected_; });
  }

  ~Client() {
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, false);
    mosquitto_destroy(client_);
  }

  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const {
    std::lock_guard lock(mutex_);
    return connected_;
  }

  // Subscribes and waits until the broker has confirmed it (a round trip).
  bool Subscribe(const std::string& topic) {
    int mid = 0;
    if (mosquitto_subscribe(client_, &mid, topic.c_str(), 1) != MOSQ_ERR_SUCCESS) return false;
    return RoundTrip();
  }

  bool Publish(const std::string& topic, const std::string& payload, bool retain = false) {
    return mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                             payload.data(), qos_, retain) == MOSQ_ERR_SUCCESS;
  }

  // Removes a retained message.
  bool Clear(const std::string& topic) { return Publish(topic, "", true); }

  std::optional<std::string> Last(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    const auto it = last_.find(topic);
    if (it == last_.end()) return std::nullopt;
    return it->second;
  }

  int Received(const std::string& topic) const {
    std::lock_guard lock(mutex_);
    const auto it = received_.find(topic);
    return it == received_.end() ? 0 : it->second;
  }

  // Publishes a marker to a topic of its own and returns it; once MarkerBack
  // says it came back, everything this client published before it has reached
  // the broker, which handles one client's publishes in order.
  std::string PublishMarker() {
    mosquitto_subscribe(client_, nullptr, EchoTopic().c_str(), 1);
    std::string token;
    {
      std::lock_guard lock(mutex_);
      token = std::to_string(++echoes_);
    }
    Publish(EchoTopic(), token);
    return token;
  }
  bool MarkerBack(const std::string& marker) const { return Last(EchoTopic()) == marker; }

  // Waits, without an event loop, until the last payload of topic is payload.
  bool WaitFor(const std::string& topic, const std::string& payload,
               std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      const auto it = last_.find(topic);
      return it != last_.end() && it->second == payload;
    });
  }

 private:
  // A publish to a topic of its own and back: what was sent before has reached the broker.
  bool RoundTrip() { return WaitFor(EchoTopic(), PublishMarker()); }
  std::string EchoTopic() const {
    return "ledboard-test/echo/" + std::to_string(reinterpret_cast<uintptr_t>(this));
  }

  const int qos_;
  mosquitto* client_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;                      // guarded by mutex_
  std::map<std::string, std::string> last_;     // guarded by mutex_
  std::map<std::string, int> received_;         // guarded by mutex_
  int echoes_ = 0;                              // guarded by mutex_
};

}  // namespace mqtt_test
