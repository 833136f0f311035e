// The board's side of the UDP command receiver: starting and stopping it, and
// applying each command it hands over. The socket, the gate and the thread are
// CommandReceiver's.

#include <iostream>
#include <memory>

#include "board/board.h"
#include "remote/allow_list_entry.h"
#include "remote/command_receiver.h"
#include "remote/datagram.h"
#include "settings/profile.h"
#include "settings/profile_entries.h"

namespace pe = profile_entry;

void CBoard::StartReceiver() {
  if (m_pReceiveThread != nullptr || m_stopping) return;
  // The port and the allowed senders are fixed here: a change takes effect at
  // the next start.
  auto receiver = std::make_shared<CommandReceiver>(
      static_cast<uint16_t>(m_port & 0xFFFF), ReadAllowList(m_env.profile, std::cerr),
      RemoteCommandSink(), std::cerr);
  if (!receiver->Start()) return;  // no thread: the board works on without remote control
  m_pReceiveThread = receiver->Thread();
  m_receiver = std::move(receiver);
}

uint16_t CBoard::ReceiverPort() const { return m_receiver ? m_receiver->BoundPort() : 0; }

void CBoard::StopReceiver() {
  if (!m_receiver) return;
  m_receiver->Wake();
  // The receiver may be waiting for a hand-off that this thread would never run.
  m_env.handOff.Shutdown();
  m_receiver->Join();
}

void CBoard::ReceiveThreadProc() {
  if (m_receiver) m_receiver->ReceiveLoop();
}

void CBoard::HandleDatagram(std::string_view bytes, std::optional<uint32_t> sender) {
  if (m_receiver) m_receiver->HandleDatagram(bytes, sender);
}

CommandSink CBoard::RemoteCommandSink() {
  return [this](const RemoteCommand& command) { ApplyRemoteCommand(command); };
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
        RetimeScroller();  // the step under way takes the new speed, and no step more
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
