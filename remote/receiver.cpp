// The UDP command receiver: a worker thread that waits for datagrams, parses each
// one on its own, and hands every board change to the owner thread.

#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include "board/board.h"
#include "remote/allow_list_entry.h"
#include "remote/command_gate.h"
#include "remote/command_socket.h"
#include "remote/datagram.h"
#include "settings/profile_entries.h"

namespace {

namespace pe = profile_entry;

// While the port cannot be bound (another program holds it), or reads fail, the
// next try comes after this pause instead of at once.
constexpr std::chrono::milliseconds kRetryPause{200};

// One line on standard error for a port that cannot be bound: the board goes on
// without remote control and keeps trying.
void ReportUnboundPort(uint16_t port, int error) {
  std::cerr << "ledboard: UDP port " << port;
  if (error == EADDRINUSE) {
    std::cerr << " is in use";
  } else {
    std::cerr << " cannot be bound (" << std::strerror(error) << ")";
  }
  std::cerr << "; the board keeps trying to get it and takes no remote commands until then\n";
}

}  // namespace

void CBoard::StartReceiver() {
  if (m_pReceiveThread != nullptr || m_stopping) return;
  // The port and the allowed senders are fixed here: a change takes effect at
  // the next start.
  m_commandGate = std::make_unique<CommandGate>(ReadAllowList(m_env.profile, std::cerr));
  // The first bind is tried at once, so that the port is normally taken when this
  // returns; the thread keeps trying while another program holds it.
  m_socket = std::make_unique<CommandSocket>(static_cast<uint16_t>(m_port & 0xFFFF));
  m_socket->TryBind();
  auto worker = std::make_unique<WorkerThread>();
  WorkerThread* self = worker.get();
  try {
    self->thread = std::thread([this, self] {
      ReceiveThreadProc();
      self->finished = true;
    });
  } catch (const std::system_error&) {
    m_socket.reset();
    return;  // no thread: the board works on without remote control
  }
  m_receiver = std::move(worker);
  m_pReceiveThread = self;
}

uint16_t CBoard::ReceiverPort() const { return m_socket ? m_socket->BoundPort() : 0; }

void CBoard::StopReceiver() {
  if (!m_receiver) return;
  m_socket->Wake();
  // The receiver may be waiting for a hand-off that this thread would never run.
  m_env.handOff.Shutdown();
  if (m_receiver->thread.joinable()) m_receiver->thread.join();
}

void CBoard::ReceiveThreadProc() {
  CommandSocket& socket = *m_socket;
  CommandSocket::Buffer buffer;
  // Whether the operator was told that the port cannot be had: said once, and
  // once more when the board gets it, not at every try.
  bool toldUnbound = false;
  while (!socket.Woken()) {
    if (!socket.TryBind()) {
      if (!toldUnbound) {
        ReportUnboundPort(socket.Port(), socket.BindError());
        toldUnbound = true;
      }
      socket.Pause(kRetryPause);
      continue;
    }
    if (toldUnbound) {
      std::cerr << "ledboard: UDP port " << socket.BoundPort()
                << " is free now; the board takes remote commands\n";
      toldUnbound = false;
    }
    size_t length = 0;
    uint32_t sender = 0;
    const CommandSocket::ReadResult result = socket.Read(buffer, length, sender);
    if (result == CommandSocket::ReadResult::kWoken) break;
    // A failed read counts as a datagram with the empty text, from no host.
    const bool failed = result == CommandSocket::ReadResult::kFailed;
    if (failed) socket.Pause(kRetryPause);
    HandleDatagram(std::string_view(buffer.data(), length),
                   failed ? std::nullopt : std::optional<uint32_t>(sender));
  }
}

void CBoard::HandleDatagram(std::string_view bytes, std::optional<uint32_t> sender) {
  const RemoteCommand command =
      m_commandGate->Pass(DatagramText(bytes.data(), bytes.size()), sender);
  if (command.kind != RemoteCommand::Kind::kNone) ApplyRemoteCommand(command);
}

void CBoard::ApplyRemoteCommand(const RemoteCommand& command) {
  Profile& profile = m_env.profile;
  // Each change runs on the owner thread, and its profile write with it, in the
  // same step: the settings dialog's OK writes the same entries there too, so the
  // value the board holds and the one in the profile are always the same. A
  // refused hand-off means the board is going away: nothing is applied or written.
  // Commands are taken even while a layout waits for the operator (RunRemote).
  switch (command.kind) {
    case RemoteCommand::Kind::kColor:
      m_env.handOff.RunRemote([&] {
        m_colorIndex = command.value;
        profile.WriteProfileInt(pe::kDataSection, pe::kColor, m_colorIndex);
        m_env.requests.Repaint();  // shows now, not at the end of a long step
      });
      return;
    case RemoteCommand::Kind::kSpeed:
      m_env.handOff.RunRemote([&] {
        m_speed = SpeedFromValue(command.value);
        profile.WriteProfileInt(pe::kDataSection, pe::kSpeed, int32_t{m_speed});
        WakeScroller();  // a step under way does not keep the old speed
      });
      return;
    case RemoteCommand::Kind::kComment:
      m_env.handOff.RunRemote([&] {
        m_comment = command.text;
        profile.WriteProfileString(pe::kDataSection, pe::kComment, m_comment);
        m_scrollPos = 0;
        LayOutNewMessage();
        StartScroller();
        WakeScroller();  // the new message starts moving now
      });
      return;
    case RemoteCommand::Kind::kNone:
      return;
  }
}
