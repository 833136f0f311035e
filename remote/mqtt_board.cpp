/*
 * Ties an MQTT link to a board in both directions. Commands, notifications and playlists go from
 * the link into the board's sinks; state changes and ended passes come back through two observers.
 * MakeBoardMqtt builds the link only when the profile's entries yield settings.
 */
#include "remote/mqtt_board.h"

#include <utility>

#include "board/board.h"
#include "settings/profile_entries.h"

namespace {

// The link as one of the board's observers: every new state is handed to it,
// from the link's making until it goes.
class BoardMqttLink : public MqttLink {
 public:
  // The base is built first, with the board's present view, so it is ready when the observers
  // registered after it call in.
  BoardMqttLink(CBoard& board, MqttSettings settings, ReportSink report, std::shared_ptr<TakenCommands> taken)
      : MqttLink(std::move(settings), board.RemoteCommandSink(), board.View(), std::move(report),
                 std::move(taken)),
        board_(board),
        observer_(board.AddObserver(
            [this](const BoardView& view, ChangeSource) { StateChanged(view); })),
        passObserver_(board.AddPassObserver([this](const PassDone& pass) { PassEnded(pass); })) {
    SetSignageSinks({board.NotificationSink(), board.PlaylistSink()});
  }
  // Both observers go before the base is destroyed, since their callbacks use it through this.
  ~BoardMqttLink() override {
    board_.RemovePassObserver(passObserver_);
    board_.RemoveObserver(observer_);
  }

 private:
  CBoard& board_;
  const int observer_;
  const int passObserver_;
};

}  // namespace

std::unique_ptr<MqttLink> MakeBoardMqtt(CBoard& board, const MqttEntries& entries,
                                         const std::string& profileId,
                                         ReportSink report, std::shared_ptr<TakenCommands> taken) {
  if (!report) report = ReportToStandardError;
  const Result<std::optional<MqttSettings>> read = MqttSettingsOf(entries, LocalHostName(), profileId);
  if (!read) {
    report(std::string("ledboard: profile section [") + profile_entry::kMqttSection +
           "]: " + read.reason() + "; MQTT is off");
    return nullptr;
  }
  // Entries that read well but hold no settings mean no MQTT, so nothing is reported.
  if (!*read) return nullptr;
  return std::make_unique<BoardMqttLink>(board, **read, std::move(report), std::move(taken));
}
