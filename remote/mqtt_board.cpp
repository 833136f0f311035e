#include "remote/mqtt_board.h"

#include <iostream>
#include <utility>

#include "board/board.h"
#include "settings/profile.h"

namespace {

// The link as one of the board's observers: every new state is handed to it,
// from the link's making until it goes.
class BoardMqttLink : public MqttLink {
 public:
  BoardMqttLink(CBoard& board, MqttSettings settings, Report report)
      : MqttLink(std::move(settings), board.RemoteCommandSink(), board.View(), std::move(report)),
        board_(board),
        observer_(board.AddObserver(
            [this](const BoardView& view, ChangeSource) { StateChanged(view); })) {}
  ~BoardMqttLink() override { board_.RemoveObserver(observer_); }

 private:
  CBoard& board_;
  const int observer_;
};

}  // namespace

std::unique_ptr<MqttLink> StartBoardMqtt(CBoard& board, Profile& profile,
                                         const std::string& profileId,
                                         MqttLink::Report report) {
  if (!report) report = [](const std::string& line) { std::cerr << line << "\n"; };
  const MqttSettingsRead read = ReadMqttSettings(profile, LocalHostName(), profileId);
  if (!read.problem.empty()) {
    report("ledboard: profile section [MQTT]: " + read.problem + "; MQTT is off");
    return nullptr;
  }
  if (!read.settings) return nullptr;
  auto link = std::make_unique<BoardMqttLink>(board, *read.settings, std::move(report));
  link->Start();
  return link;
}
