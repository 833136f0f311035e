#include "remote/command_receiver.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <utility>

namespace {

// While the port cannot be bound, or reads fail, the next try comes after this
// pause instead of at once.
constexpr std::chrono::milliseconds kRetryPause{200};

// One line for a port that cannot be bound: the board goes on without remote
// control and keeps trying.
std::string UnboundPortLine(uint16_t port, int error) {
  std::string line = "ledboard: UDP port " + std::to_string(port);
  if (error == EADDRINUSE) {
    line += " is in use";
  } else {
    line += std::string(" cannot be bound (") + std::strerror(error) + ")";
  }
  return line + "; the board keeps trying to get it and takes no remote commands until then";
}

}  // namespace

CommandReceiver::CommandReceiver(uint16_t port, AllowList allow, CommandSink sink,
                                 ReportSink report)
    : socket_(port), gate_(std::move(allow)), sink_(std::move(sink)), report_(std::move(report)) {}

CommandReceiver::~CommandReceiver() { Stop(); }

bool CommandReceiver::Start() {
  if (worker_) return true;
  socket_.TryBind();
  auto worker = std::make_unique<WorkerThread>();
  WorkerThread* self = worker.get();
  try {
    self->thread = std::thread([this, self] {
      ReceiveLoop();
      self->finished = true;
    });
  } catch (const std::system_error& error) {
    report_("ledboard: UDP port " + std::to_string(socket_.Port()) + ": the receiver's thread cannot be started (" +
            error.code().message() + "); the board takes no remote commands");
    return false;
  }
  worker_ = std::move(worker);
  return true;
}

void CommandReceiver::Wake() { socket_.Wake(); }

void CommandReceiver::Join() {
  if (worker_ && worker_->thread.joinable()) worker_->thread.join();
}

void CommandReceiver::Stop() {
  Wake();
  Join();
}

void CommandReceiver::ReceiveLoop() {
  CommandSocket::Buffer buffer;
  // Whether the operator was told that the port cannot be had: said once, and
  // once more when the board gets it, not at every try.
  bool toldUnbound = false;
  while (!socket_.Woken()) {
    if (!socket_.TryBind()) {
      if (!toldUnbound) {
        report_(UnboundPortLine(socket_.Port(), socket_.BindError()));
        toldUnbound = true;
      }
      socket_.Pause(kRetryPause);
      continue;
    }
    if (toldUnbound) {
      report_("ledboard: UDP port " + std::to_string(socket_.BoundPort()) +
              " is free now; the board takes remote commands");
      toldUnbound = false;
    }
    size_t length = 0;
    uint32_t sender = 0;
    const CommandSocket::ReadResult result = socket_.Read(buffer, length, sender);
    if (result == CommandSocket::ReadResult::kWoken) break;
    // A failed read counts as a datagram with the empty text, from no host.
    const bool failed = result == CommandSocket::ReadResult::kFailed;
    if (failed) socket_.Pause(kRetryPause);
    HandleDatagram(std::string_view(buffer.data(), length),
                   failed ? std::nullopt : std::optional<uint32_t>(sender));
  }
}

void CommandReceiver::HandleDatagram(std::string_view bytes, std::optional<uint32_t> sender) {
  const std::optional<RemoteCommand> command =
      gate_.Pass(DatagramText(bytes.data(), bytes.size()), sender);
  if (command) sink_(*command);
}
