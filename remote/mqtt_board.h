#pragma once
// The board's MQTT client, bound to a board: commands go through
// CBoard::ApplyRemoteCommand, as the UDP receiver's do, and the link observes
// the board, so that every change from any source is published at once.

#include <memory>
#include <string>

#include "remote/mqtt_link.h"
#include "settings/remote_entries.h"

class CBoard;

// The client that the profile's [MQTT] entries set up, not started yet. Null when
// the section has no url, or when it is malformed; that is reported once on
// report. profileId tells two profiles on one host apart (the default client
// id). taken keeps what was taken from retained commands between runs (the
// profile's, settings/remote_entries.h); without it, for the link's life only. Called on the board's owner thread; destroy the link there, after
// board.StopWorkers() and before the board.
std::unique_ptr<MqttLink> MakeBoardMqtt(CBoard& board, const MqttEntries& entries,
                                         const std::string& profileId,
                                         ReportSink report = ReportSink(),
                                         std::shared_ptr<TakenCommands> taken = nullptr);
