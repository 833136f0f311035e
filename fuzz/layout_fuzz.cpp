// TextLayout over arbitrary message bytes with the real glyph source (FreeType
// through the glyph cache). The first input byte picks the display font: below
// 0x80 from a table that includes sizes too large for the board and
// descriptions no font matches; from 0x80 on, the next bytes describe it as a
// hand-edited profile might (height, width, weight, italic, character set,
// pitch, then a face name up to a NUL). The font goes through the profile and
// back, as the board's start reads it. The rest is the message; the part the
// board's display text holds is laid out.
//
// Checked: the layout fails, with the code of the first character that fails,
// exactly when the picked font cannot draw the text; then the default font (the
// chooser's answer of a board nobody stands at) draws it all; the width is the
// sum of the advances of the font that drew it; nothing is lit past the text.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/column_frame.h"
#include "board/text_layout.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/real_glyphs.h"
#include "settings/memory_profile.h"
#include "settings/profile_entries.h"
#include "settings/settings_store.h"

namespace {

namespace pe = profile_entry;

LOGFONT DefaultFont() {
  LOGFONT lf;
  SetFaceName(lf, pe::kDefaultFaceName, sizeof pe::kDefaultFaceName - 1);
  return lf;
}

LOGFONT Font(void (*change)(LOGFONT&)) {
  LOGFONT lf = DefaultFont();
  change(lf);
  return lf;
}

void Face(LOGFONT& lf, const char* name) { SetFaceName(lf, name, std::char_traits<char>::length(name)); }

// At most CachingGlyphSource's fonts kept by RealGlyphs().
const LOGFONT kFonts[] = {
    DefaultFont(),
    Font([](LOGFONT& lf) { lf.lfWeight = 700; }),
    Font([](LOGFONT& lf) { lf.lfItalic = 1; }),
    Font([](LOGFONT& lf) { lf.lfHeight = -48; }),  // too large for the board
    Font([](LOGFONT& lf) { lf.lfHeight = -33; }),
    Font([](LOGFONT& lf) { lf.lfHeight = 32; }),   // cell height
    Font([](LOGFONT& lf) { lf.lfHeight = 1; }),
    Font([](LOGFONT& lf) { lf.lfHeight = INT32_MIN; }),
    Font([](LOGFONT& lf) { lf.lfHeight = INT32_MAX; }),
    Font([](LOGFONT& lf) { lf.lfWidth = 100000; }),
    Font([](LOGFONT& lf) { lf.lfWidth = -8; }),
    Font([](LOGFONT& lf) { lf.lfWeight = 1000, lf.lfItalic = 255, lf.lfPitchAndFamily = 0; }),
    Font([](LOGFONT& lf) { Face(lf, "no such font"); }),
    Font([](LOGFONT& lf) { Face(lf, "\x82"); }),  // not Shift-JIS
    Font([](LOGFONT& lf) { Face(lf, "DejaVu Sans"), lf.lfCharSet = 0; }),
    Font([](LOGFONT& lf) { Face(lf, "\x82\x6c\x82\x72 \x96\xbe\x92\xa9"); }),  // ＭＳ 明朝
};

// A font description from the input's bytes; nullopt when they run out.
std::optional<LOGFONT> FontFromBytes(const uint8_t*& data, size_t& size) {
  constexpr size_t kFixedBytes = 4 + 2 + 2 + 1 + 1 + 1;
  if (size < kFixedBytes) return std::nullopt;
  auto take = [&](size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i) v = v << 8 | *data++;
    size -= n;
    return v;
  };
  LOGFONT lf = DefaultFont();
  lf.lfHeight = static_cast<int32_t>(take(4));
  lf.lfWidth = static_cast<int16_t>(take(2));
  lf.lfWeight = static_cast<int16_t>(take(2));
  lf.lfItalic = static_cast<uint8_t>(take(1));
  lf.lfCharSet = static_cast<uint8_t>(take(1));
  lf.lfPitchAndFamily = static_cast<uint8_t>(take(1));
  size_t faceLength = 0;
  while (faceLength < size && data[faceLength] != 0) ++faceLength;
  SetFaceName(lf, reinterpret_cast<const char*>(data), faceLength);
  const size_t used = faceLength < size ? faceLength + 1 : faceLength;  // and its NUL
  data += used;
  size -= used;
  return lf;
}

struct Expected {
  int failure = 0;  // 0: drawn; else the draw result of the first character that failed
  int32_t width = 0;
};

// How a font (null: none) lays out a text, character by character, with the
// board's spacing rules.
Expected Walk(DisplayFont* font, const char* text, int32_t length) {
  Expected e;
  for (int32_t i = 0; i < length;) {
    const auto lead = static_cast<uint8_t>(text[i]);
    const auto pair = static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[i + 1]));
    // A pair is one character for the lead bytes of the JIS rows and of the IBM
    // rows 0xFA to 0xFC, not for those of the user-defined area 0xF0 to 0xF9.
    const uint8_t trail = static_cast<uint8_t>(pair & 0xFF);
    const bool doubleByte = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF) ||
                             (lead >= 0xFA && lead <= 0xFC)) &&
                            ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC));
    const uint32_t code = doubleByte ? pair : lead;
    i += doubleByte ? 2 : 1;
    if (code == 0x20) {
      e.width += 32;
    } else if (code == 0x8140 || code == '\r' || code == '\n' || code == '\t') {
      e.width += 64;
    } else {
      const GlyphBitmap* g = font ? font->Glyph(code, MAT2{}) : nullptr;
      if (g == nullptr) return {1, 0};
      if (g->blackBoxX > 32 || g->blackBoxY > 32) return {2, 0};
      e.width += 2 * g->blackBoxX + 4 + 2 * g->originX;
    }
  }
  return e;
}

bool NothingLitPast(const ColumnFrame& frame, int32_t width) {
  const int64_t end = ColumnFrame::kLeadInWords + int64_t{width};
  for (int64_t word = end; word < end + 256; ++word) {
    if (frame.Word(word) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = *data++;
  --size;
  LOGFONT picked;
  if (pick < 0x80) {
    picked = kFonts[pick % std::size(kFonts)];
  } else if (const std::optional<LOGFONT> described = FontFromBytes(data, size)) {
    picked = *described;
  } else {
    return 0;
  }
  MemoryProfile profile;
  SaveFontSettings(profile, picked);
  FUZZ_CHECK(LoadFontSettings(profile) == picked);

  // A std::string, so that a NUL follows the text as it follows the board's
  // display text (the walk below looks one byte ahead).
  const std::string text(
      DisplayTextOf(std::string_view(reinterpret_cast<const char*>(data), size)));
  static ColumnFrame* const frame = new ColumnFrame;  // 786,432 bytes, reused
  std::unique_ptr<DisplayFont> pickedFont = RealGlyphs().CreateFont(picked);
  const Expected withPicked =
      Walk(pickedFont.get(), text.c_str(), static_cast<int32_t>(text.size()));
  const TextLayout::Result laid =
      TextLayout(*frame, pickedFont.get(), RotationTransform(0)).Lay(text);

  FUZZ_CHECK(laid.result == withPicked.failure);
  if (withPicked.failure == 0) {
    FUZZ_CHECK(laid.width == withPicked.width);
    FUZZ_CHECK(NothingLitPast(*frame, laid.width));
    return 0;
  }
  std::unique_ptr<DisplayFont> defaultFont = RealGlyphs().CreateFont(DefaultFont());
  const Expected withDefault =
      Walk(defaultFont.get(), text.c_str(), static_cast<int32_t>(text.size()));
  FUZZ_CHECK(withDefault.failure == 0);
  const TextLayout::Result again =
      TextLayout(*frame, defaultFont.get(), RotationTransform(0)).Lay(text);
  FUZZ_CHECK(again.result == TextLayout::kPlaced);
  FUZZ_CHECK(again.width == withDefault.width);
  FUZZ_CHECK(NothingLitPast(*frame, again.width));
  return 0;
}
