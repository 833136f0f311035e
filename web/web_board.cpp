#include "web/web_board.h"

#include <utility>

#include "board/board.h"
#include "remote/signage_payloads.h"
#include "settings/profile_entries.h"

namespace {

class BoardWebServer : public WebServer {
 public:
  BoardWebServer(CBoard& board, WebSettings settings, ReportSink report)
      : WebServer(std::move(settings), board.RemoteCommandSink(), board.View(), std::move(report),
                  [this] { return TakePictureNow(); }),
        board_(board),
        playlist_(board.playlist()),
        observer_(board.AddObserver([this](const BoardView& view, ChangeSource) {
          PublishPlaylistIfChanged();
          StateChanged(view);
          PublishPictureIfWatched();  // a colour, the brightness, dark or lit
        })),
        stepObserver_(board.AddStepObserver([this] { PublishPictureIfWatched(); })) {
    SetSignageSinks({board.NotificationSink(), board.PlaylistSink()});
    PlaylistChanged(PlaylistJson(playlist_));
  }
  ~BoardWebServer() override {
    Stop();  // no connection asks for a picture from here on
    board_.RemoveStepObserver(stepObserver_);
    board_.RemoveObserver(observer_);
  }

 private:
  // Owner thread: the playlist goes to the pages only when it is another one.
  void PublishPlaylistIfChanged() {
    if (board_.playlist() == playlist_) return;
    playlist_ = board_.playlist();
    PlaylistChanged(PlaylistJson(playlist_));
  }
  // Owner thread: nothing at all while no page watches the picture.
  void PublishPictureIfWatched() {
    if (picture().Wanted()) picture().Publish(board_.Picture());
  }
  // A connection's thread: the picture taken on the owner thread, as a remote
  // command runs, so that a layout waiting for the operator holds no page up.
  bool TakePictureNow() {
    return board_.env().handOff.RunRemote([this] { picture().Publish(board_.Picture()); });
  }

  CBoard& board_;
  Playlist playlist_;  // the one the pages were given last
  const int observer_;
  const int stepObserver_;
};

}  // namespace

std::unique_ptr<WebServer> MakeBoardWeb(CBoard& board, const WebEntries& entries,
                                        ReportSink report) {
  if (!report) report = ReportToStandardError;
  Result<std::optional<WebSettings>> read = WebSettingsOf(entries);
  if (!read) {
    report(std::string("ledboard: profile section [") + profile_entry::kWebSection +
           "]: " + read.reason() + "; the web server is off");
    return nullptr;
  }
  if (!*read) return nullptr;
  if (const std::optional<std::string> warning = PlainHttpPasswordWarning(**read)) {
    report(std::string("ledboard: profile section [") + profile_entry::kWebSection + "]: " +
           *warning);
  }
  return std::make_unique<BoardWebServer>(board, std::move(**read), std::move(report));
}
