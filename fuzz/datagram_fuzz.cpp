// Datagram handling on a board with the real layout (FreeType through the glyph
// cache). The input is a run of datagrams separated by the byte 0x1E; each goes
// through the receive loop's own step, CommandReceiver::HandleDatagram, as sent
// from 127.0.0.1, into a fresh board's ApplyRemoteCommand. After each one the
// board and the profile hold exactly what its command says, and a repeat or a
// text that is no command changes nothing.
//
// This thread owns the board, so every hand-off runs at once. The quit question
// counts as open (m_closing), as it may be while datagrams arrive: a scroller
// that a new message starts ends at its first step without moving the view, so
// an input runs the same way every time. Nobody is at the board: every chooser
// and dialog is cancelled.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "board/absent_operator.h"
#include "board/board.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/real_glyphs.h"
#include "remote/command_receiver.h"
#include "remote/datagram.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"
#include "tests/support/board_peer.h"

namespace {

namespace pe = profile_entry;

constexpr char kSeparator = '\x1E';
constexpr uint32_t kLoopback = 0x7F000001;

// What a datagram may change.
struct Observed {
  int32_t color;
  uint16_t speed;
  std::string comment;
  int32_t textWidth;
  uint32_t scrollPos;
  size_t writes;
  friend bool operator==(const Observed&, const Observed&) = default;
};

Observed Observe(const CBoard& board, const MemoryProfile& profile) {
  return {board.colorIndex(), board.speed(),     board.comment(),
          board.textWidth(),  board.scrollPos(), profile.writes().size()};
}

// The profile's writes are the ones before and one more, of entry with value.
void CheckOneWrite(const MemoryProfile& profile, size_t before, const char* entry,
                   const MemoryProfile::Value& value) {
  const auto writes = profile.writes();
  FUZZ_CHECK(writes.size() == before + 1);
  FUZZ_CHECK(writes.back().section == pe::kDataSection);
  FUZZ_CHECK(writes.back().entry == entry);
  FUZZ_CHECK(writes.back().value == value);
}

// The laid-out text lights nothing past its width (checked over a few cells,
// where a glyph drawn past the pen would show).
bool NothingLitPastTheText(const CBoard& board) {
  const int64_t end = ColumnFrame::kLeadInWords + int64_t{board.textWidth()};
  for (int64_t word = end; word < end + 256; ++word) {
    if (board.columns().Word(word) != 0) return false;
  }
  return true;
}

void CheckComment(const CBoard& board, const std::string& message) {
  FUZZ_CHECK(board.comment() == message);
  FUZZ_CHECK(board.displayText() == std::string_view(message));
  FUZZ_CHECK(board.scrollPos() == 0);
  FUZZ_CHECK(board.penX() == 0);
  FUZZ_CHECK(board.textWidth() % 2 == 0);
  FUZZ_CHECK(board.font() != nullptr);  // the default font has every glyph
  FUZZ_CHECK(NothingLitPastTheText(board));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryProfile profile;
  AbsentOperator requests;
  CallerThreadHandOff handOff;  // this thread owns the board
  InterruptibleSleeper sleeper;
  auto board = std::make_unique<CBoard>(
      CBoard::Environment{profile, RealGlyphs(), requests, handOff, sleeper});
  BoardPeer::closing(*board) = 1;
  // Never started: its gate and sink are used from this thread.
  CommandReceiver receiver(0, AllowList(), board->RemoteCommandSink(), ReportToStandardError);

  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string previous;
  for (;;) {
    const size_t end = input.find(kSeparator);
    const std::string_view bytes = input.substr(0, end);
    const std::string text = DatagramText(bytes.data(), bytes.size());
    const bool repeat = SameDatagramText(text, previous);
    const std::optional<RemoteCommand> command = ParseCommand(text);
    const Observed before = Observe(*board, profile);

    receiver.HandleDatagram(bytes, kLoopback);

    Observed expected = before;
    if (!repeat) {
      previous = text;
      if (const auto* color = command ? std::get_if<ColorCommand>(&*command) : nullptr) {
        FUZZ_CHECK(board->colorIndex() == color->colorIndex);
        CheckOneWrite(profile, before.writes, pe::kColor, color->colorIndex);
        expected.color = color->colorIndex;
        ++expected.writes;
      } else if (const auto* speed = command ? std::get_if<SpeedCommand>(&*command) : nullptr) {
        FUZZ_CHECK(board->speed() == speed->speed);
        CheckOneWrite(profile, before.writes, pe::kSpeed, int32_t{speed->speed});
        expected.speed = speed->speed;
        ++expected.writes;
      } else if (const auto* message = command ? std::get_if<MessageCommand>(&*command) : nullptr) {
        CheckComment(*board, message->message);
        CheckOneWrite(profile, before.writes, pe::kComment, message->message);
        expected.comment = message->message;
        expected.textWidth = board->textWidth();
        expected.scrollPos = 0;
        ++expected.writes;
      }
    }
    FUZZ_CHECK(Observe(*board, profile) == expected);  // nothing else changed

    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return 0;
}
