#include "remote/mqtt_board.h"

#include <iostream>
#include <utility>

#include "board/board.h"
#include "settings/profile.h"
#include "settings/profile_entries.h"

namespace {

// The marks in the profile's own section, so that a restart knows them.
class ProfileTakenCommands : public TakenCommands {
 public:
  explicit ProfileTakenCommands(Profile& profile) : profile_(profile) {}
  std::string Mark(const std::string& slot) override {
    return profile_.GetProfileString(profile_entry::kMqttTakenSection, slot, "");
  }
  void Remember(const std::string& slot, const std::string& mark) override {
    profile_.WriteProfileString(profile_entry::kMqttTakenSection, slot, mark);
  }

 private:
  Profile& profile_;
};

// The link as one of the board's observers: every new state is handed to it,
// from the link's making until it goes.
class BoardMqttLink : public MqttLink {
 public:
  BoardMqttLink(CBoard& board, Profile& profile, MqttSettings settings, Report report)
      : MqttLink(std::move(settings), board.RemoteCommandSink(), board.View(), std::move(report),
                 std::make_shared<ProfileTakenCommands>(profile)),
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
  auto link = std::make_unique<BoardMqttLink>(board, profile, *read.settings, std::move(report));
  link->Start();
  return link;
}
