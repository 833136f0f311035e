#include "web/web_board.h"

#include <utility>

#include "board/board.h"
#include "settings/profile_entries.h"

namespace {

class BoardWebServer : public WebServer {
 public:
  BoardWebServer(CBoard& board, WebSettings settings, ReportSink report)
      : WebServer(std::move(settings), board.RemoteCommandSink(), board.View(), std::move(report)),
        board_(board),
        observer_(board.AddObserver(
            [this](const BoardView& view, ChangeSource) { StateChanged(view); })) {}
  ~BoardWebServer() override { board_.RemoveObserver(observer_); }

 private:
  CBoard& board_;
  const int observer_;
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
  return std::make_unique<BoardWebServer>(board, std::move(**read), std::move(report));
}
