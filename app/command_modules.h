#pragma once
// The MQTT client and the web server are modules of their own (ledboard-mqtt.so,
// ledboard-web.so), loaded only when the profile sets them up: a board without
// them never maps libmosquitto, OpenSSL, libmicrohttpd or GnuTLS, several MiB of
// resident pages. The modules lie in the library folder that the install rules
// name, found from the running executable's own place, so that a build tree
// runs its own modules and an installed program the installed ones.

#include <memory>
#include <string>

#include "board/command_source.h"
#include "board/report_sink.h"
#include "settings/remote_entries.h"

class CBoard;

// MakeBoardMqtt (remote/mqtt_board.h) from its module; null without loading it
// when the section has no url. A module that cannot be loaded is reported on
// report, and MQTT is off.
std::unique_ptr<CommandSource> LoadBoardMqtt(CBoard& board, const MqttEntries& entries,
                                             const std::string& profileId, ReportSink report,
                                             std::shared_ptr<TakenCommands> taken);

// MakeBoardWeb (web/web_board.h) from its module; null without loading it when
// the section has no listen entry.
std::unique_ptr<CommandSource> LoadBoardWeb(CBoard& board, const WebEntries& entries,
                                            ReportSink report);
