// The UDP command receiver: a worker thread that waits for datagrams, parses each
// one on its own, and hands every board change to the owner thread.

#include <chrono>
#include <string>
#include <system_error>

#include "board/board.h"
#include "remote/command_socket.h"
#include "remote/datagram.h"
#include "settings/profile_entries.h"

namespace {

// While the port cannot be bound (another program holds it), or reads fail, the
// next try comes after this pause instead of at once.
constexpr std::chrono::milliseconds kRetryPause{200};

}  // namespace

void CBoard::StartReceiver() {
  if (m_pReceiveThread != nullptr || m_stopping) return;
  // The port is fixed here: a port changed later takes effect at the next start.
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
  std::string previous;
  while (!socket.Woken()) {
    if (!socket.TryBind()) {
      socket.Pause(kRetryPause);
      continue;
    }
    size_t length = 0;
    const CommandSocket::ReadResult result = socket.Read(buffer, length);
    if (result == CommandSocket::ReadResult::kWoken) break;
    // A failed read counts as a datagram with the empty text.
    std::string text = DatagramText(buffer.data(), length);
    if (result == CommandSocket::ReadResult::kFailed) socket.Pause(kRetryPause);
    if (SameDatagramText(text, previous)) continue;
    const RemoteCommand command = ParseCommand(text);
    if (command.kind != RemoteCommand::Kind::kNone) ApplyRemoteCommand(command);
    previous = std::move(text);
  }
}

void CBoard::ApplyRemoteCommand(const RemoteCommand& command) {
  namespace pe = profile_entry;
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
