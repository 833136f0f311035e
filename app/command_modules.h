#pragma once
// The MQTT client and the web server are modules of their own (ledboard-mqtt.so,
// ledboard-web.so), loaded only when the profile sets them up: a board without
// them never maps libmosquitto, OpenSSL, libmicrohttpd or GnuTLS, several MiB of
// resident pages. The program looks for them in the folders of
// app/module_folders.h (its build tree's as built, the installed one once
// installed), and loads one only from a place that nobody but the running user
// and root can change (app/loadable_file.h).

#include <memory>
#include <string>

#include "app/module_folders.h"
#include "board/command_source.h"
#include "board/report_sink.h"
#include "settings/remote_entries.h"

class CBoard;

// MakeBoardMqtt (remote/mqtt_board.h) from its module; null without loading it
// when the section has no url. A module that cannot be loaded is reported on
// report, and MQTT is off. The module is taken from the first of folders that
// holds it and may be loaded from; a place refused is reported.
std::unique_ptr<CommandSource> LoadBoardMqtt(CBoard& board, const MqttEntries& entries,
                                             const std::string& profileId, ReportSink report,
                                             std::shared_ptr<TakenCommands> taken,
                                             const ModuleFolders& folders = ProgramModuleFolders());

// MakeBoardWeb (web/web_board.h) from its module; null without loading it when
// the section has no listen entry; found as LoadBoardMqtt finds its module.
std::unique_ptr<CommandSource> LoadBoardWeb(CBoard& board, const WebEntries& entries,
                                            ReportSink report,
                                            const ModuleFolders& folders = ProgramModuleFolders());
