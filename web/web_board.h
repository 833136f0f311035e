#pragma once
// The board's web server, bound to a board: changes go through
// CBoard::ApplyRemoteCommand, as UDP and MQTT commands do, and the server
// observes the board, so that every page learns each change from any source at once.

#include <memory>

#include "board/report_sink.h"
#include "settings/remote_entries.h"
#include "web/web_server.h"

class CBoard;

// The server that the profile's [Web] entries set up, not started yet. Null when
// the section has no listen entry, or when it is wrong or unsafe; that is
// reported once on report. Called on the board's owner thread; destroy the
// server there, after board.StopWorkers() and before the board.
std::unique_ptr<WebServer> MakeBoardWeb(CBoard& board, const WebEntries& entries,
                                        ReportSink report = ReportSink());
