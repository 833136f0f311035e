// The module ledboard-web.so: the web server and the libraries it stands on.

#include <type_traits>
#include <utility>

#include "app/command_module_entries.h"
#include "web/web_board.h"

extern "C" __attribute__((visibility("default"))) CommandSource* ledboard_make_board_web(
    CBoard& board, const WebEntries& entries, ReportSink report) {
  return MakeBoardWeb(board, entries, std::move(report)).release();
}

static_assert(std::is_same_v<decltype(ledboard_make_board_web), command_module::MakeWeb>);
