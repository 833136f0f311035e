#include "remote/mqtt_board.h"

#include <iostream>

#include "board/board.h"
#include "settings/profile.h"

std::optional<BoardView> BoardViewOf(CBoard& board) {
  BoardView view;
  // Read as a remote command's work, so that the link, which reads the board
  // before and after each command, goes on while a font warning is open.
  const bool ran = board.env().handOff.RunRemote([&] {
    view.message = board.comment();
    view.color = board.colorIndex();
    view.speed = board.speed();
    view.paused = board.paused();
  });
  if (!ran) return std::nullopt;
  return view;
}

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
  auto link = std::make_unique<MqttLink>(
      *read.settings, board.RemoteCommandSink(),
      [&board] { return BoardViewOf(board); }, std::move(report));
  link->Start();
  return link;
}
