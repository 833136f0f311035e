// The commands of every command source: a colour, a speed, a message. Each
// change and its save run on the owner thread in the same step: the
// settings dialog's OK saves the same settings there too, so the value the
// board holds and the one in the store are always the same.

#include <utility>

#include "board/board.h"
#include "board/remote_command.h"

void CBoard::SetColor(int32_t colorIndex) {
  m_colorIndex = colorIndex;
  m_env.store.SaveColor(m_colorIndex);
  m_env.requests.Repaint();  // shows now, not at the end of a long step
  NotifyObservers(ChangeSource::kRemote);
}

void CBoard::SetSpeed(uint16_t speed) {
  m_speed = speed;
  m_env.store.SaveSpeed(m_speed);
  WakeScroller();  // a step under way does not keep the old speed
  NotifyObservers(ChangeSource::kRemote);
}

void CBoard::SetMessage(std::string message) {
  m_comment = std::move(message);
  m_env.store.SaveMessage(m_comment);
  m_scrollPos = 0;
  LayOutNewMessage();
  StartScroller();
  WakeScroller();  // the new message starts moving now
  NotifyObservers(ChangeSource::kRemote);
}

void CBoard::ApplyRemoteCommand(const RemoteCommand& command) {
  switch (command.kind) {
    case RemoteCommand::Kind::kColor:
      m_env.handOff.RunRemote([&] { SetColor(command.value); });
      return;
    case RemoteCommand::Kind::kSpeed:
      m_env.handOff.RunRemote([&] { SetSpeed(SpeedFromValue(command.value)); });
      return;
    case RemoteCommand::Kind::kComment:
      m_env.handOff.RunRemote([&] { SetMessage(command.text); });
      return;
    case RemoteCommand::Kind::kNone:
      return;
  }
}

CommandSink CBoard::RemoteCommandSink() {
  return [this](const RemoteCommand& command) { ApplyRemoteCommand(command); };
}
