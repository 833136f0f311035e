#pragma once
// What a command module exports: one function that makes its command source,
// looked up by name after the module is loaded. Both sides are built together,
// so they pass C++ types; the names alone are C, for dlsym.

#include <memory>
#include <string>

#include "board/command_source.h"
#include "board/report_sink.h"
#include "settings/remote_entries.h"

class CBoard;

namespace command_module {

inline constexpr char kMqttFile[] = "ledboard-mqtt.so";
inline constexpr char kMqttEntry[] = "ledboard_make_board_mqtt";
using MakeMqtt = CommandSource*(CBoard& board, const MqttEntries& entries,
                                const std::string& profileId, ReportSink report,
                                std::shared_ptr<TakenCommands> taken);

inline constexpr char kWebFile[] = "ledboard-web.so";
inline constexpr char kWebEntry[] = "ledboard_make_board_web";
using MakeWeb = CommandSource*(CBoard& board, const WebEntries& entries, ReportSink report);

}  // namespace command_module
