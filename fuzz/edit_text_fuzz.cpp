// The message's conversions between the board's bare LF and the edit's CR LF,
// on arbitrary bytes.
//
// Checked: ToEditText only puts a CR before each LF and keeps every other byte
// where it was; FromEditText drops every CR and nothing else; a message that
// goes to the edit and back is the message FromEditText makes of the original.

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/board.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string shown = CBoard::ToEditText(text);
  std::string withoutAddedCrs;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == '\n') {
      FUZZ_CHECK(i > 0 && shown[i - 1] == '\r');
      withoutAddedCrs.pop_back();
    }
    withoutAddedCrs.push_back(shown[i]);
  }
  FUZZ_CHECK(withoutAddedCrs == text);

  const std::string message = CBoard::FromEditText(text);
  std::string expected;
  for (char c : text) {
    if (c != '\r') expected.push_back(c);
  }
  FUZZ_CHECK(message == expected);
  FUZZ_CHECK(CBoard::FromEditText(shown) == message);
  FUZZ_CHECK(CBoard::FromEditText(CBoard::ToEditText(message)) == message);
  return 0;
}
