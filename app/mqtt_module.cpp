// The module ledboard-mqtt.so: the MQTT client and the libraries it stands on.

#include <type_traits>
#include <utility>

#include "app/command_module_entries.h"
#include "remote/mqtt_board.h"

extern "C" __attribute__((visibility("default"))) CommandSource* ledboard_make_board_mqtt(
    CBoard& board, const MqttEntries& entries, const std::string& profileId, ReportSink report,
    std::shared_ptr<TakenCommands> taken) {
  return MakeBoardMqtt(board, entries, profileId, std::move(report), std::move(taken)).release();
}

static_assert(std::is_same_v<decltype(ledboard_make_board_mqtt), command_module::MakeMqtt>);
