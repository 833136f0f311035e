// The commands of every command source: a colour, a speed, a message. Each
// change and its save run on the owner thread in the same step: the
// settings dialog's OK saves the same settings there too, so the value the
// board holds and the one in the store are always the same.

#include <utility>

#include "board/board.h"
#include "board/scroller.h"
#include "board/remote_command.h"

void CBoard::SetColor(int32_t colorIndex) {
  m_colorIndex = colorIndex;
  env_.store.SaveColor(m_colorIndex);
  env_.requests.Repaint();  // shows now, not at the end of a long step
  NotifyObservers(ChangeSource::kRemote);
}

void CBoard::SetSpeed(uint16_t speed) {
  m_speed = speed;
  env_.store.SaveSpeed(m_speed);
  RetimeScroller();  // the step under way takes the new speed, and no step more
  NotifyObservers(ChangeSource::kRemote);
}

void CBoard::SetMessage(std::string message) {
  m_comment = std::move(message);
  env_.store.SaveMessage(m_comment);
  // A notification under way keeps the board; the new message shows after it.
  if (StandingMessageShowsNow()) {
    m_scrollPos = 0;
    LayOutNewMessage();
    StartScroller();
    scroller_->Wake();  // the new message starts moving now
  }
  NotifyObservers(ChangeSource::kRemote);
}

namespace {

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
template <typename... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

void CBoard::ApplyRemoteCommand(const RemoteCommand& command) {
  env_.handOff.RunRemote([&] {
    std::visit(Overloaded{
                   [this](const ColorCommand& c) { SetColor(c.colorIndex); },
                   [this](const SpeedCommand& c) { SetSpeed(c.speed); },
                   [this](const MessageCommand& c) { SetMessage(c.message); },
                   [this](const BoardSetCommand& c) { ApplySet(c); },
               },
               command);
  });
}

CommandSink CBoard::RemoteCommandSink() {
  return [this](const RemoteCommand& command) { ApplyRemoteCommand(command); };
}
