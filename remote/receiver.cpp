// The UDP command receiver: a worker thread that waits for datagrams, parses each
// one on its own, and hands every board change to the owner thread.

#include <chrono>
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
  while (!socket.Woken()) {
    if (!socket.TryBind()) {
      socket.Pause(kRetryPause);
      continue;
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
  // Each board change runs on the owner thread; the profile is written here, on
  // the receiver thread, after the change it records. A refused hand-off means
  // the board is going away: nothing more is applied or written.
  switch (command.kind) {
    case RemoteCommand::Kind::kColor: {
      int32_t stored = 0;
      if (!m_env.handOff.Run([&] { stored = m_colorIndex = command.value; })) return;
      profile.WriteProfileInt(pe::kDataSection, pe::kColor, stored);
      return;
    }
    case RemoteCommand::Kind::kSpeed: {
      uint16_t stored = 0;
      if (!m_env.handOff.Run([&] { stored = m_speed = SpeedFromValue(command.value); })) return;
      profile.WriteProfileInt(pe::kDataSection, pe::kSpeed, int32_t{stored});
      return;
    }
    case RemoteCommand::Kind::kComment: {
      if (!m_env.handOff.Run([&] { m_comment = command.text; })) return;
      profile.WriteProfileString(pe::kDataSection, pe::kComment, command.text);
      m_env.handOff.Run([&] {
        m_scrollPos = 0;
        CopyDisplayText(m_comment);
        LayoutText();
        StartScroller();
      });
      return;
    }
    case RemoteCommand::Kind::kNone:
      return;
  }
}
