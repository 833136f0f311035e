#pragma once
// The board's MQTT client, bound to a board: commands go through
// CBoard::ApplyRemoteCommand, as the UDP receiver's do, and the link observes
// the board, so that every change from any source is published at once.

#include <memory>
#include <string>

#include "remote/mqtt_link.h"

class CBoard;
class Profile;

// Reads the [MQTT] section of the board's profile and starts the client. Returns null when
// the section has no url, or when it is malformed; that is reported once on
// report. profileId tells two profiles on one host apart (the default client
// id). Called on the board's owner thread; destroy the link there, after
// board.StopWorkers() and before the board.
std::unique_ptr<MqttLink> StartBoardMqtt(CBoard& board, Profile& profile,
                                         const std::string& profileId,
                                         MqttLink::Report report = MqttLink::Report());
