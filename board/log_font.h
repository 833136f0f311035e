#pragma once
// The display font's description, field for field as the profile section
// "Font32" stores it. lfFaceName holds Shift-JIS bytes, NUL-terminated.

#include <cstdint>
#include <cstring>

struct LOGFONT {
  int32_t lfHeight = -32;  // < 0: em height in pixels; > 0: cell height (ascent + descent)
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;
  int32_t lfOrientation = 0;
  int32_t lfWeight = 400;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = 128;  // SHIFTJIS_CHARSET
  uint8_t lfOutPrecision = 3;
  uint8_t lfClipPrecision = 2;
  uint8_t lfQuality = 1;
  uint8_t lfPitchAndFamily = 49;
  char lfFaceName[32] = {};

  friend bool operator==(const LOGFONT& a, const LOGFONT& b) {
    return a.lfHeight == b.lfHeight && a.lfWidth == b.lfWidth &&
           a.lfEscapement == b.lfEscapement && a.lfOrientation == b.lfOrientation &&
           a.lfWeight == b.lfWeight && a.lfItalic == b.lfItalic &&
           a.lfUnderline == b.lfUnderline && a.lfStrikeOut == b.lfStrikeOut &&
           a.lfCharSet == b.lfCharSet && a.lfOutPrecision == b.lfOutPrecision &&
           a.lfClipPrecision == b.lfClipPrecision && a.lfQuality == b.lfQuality &&
           a.lfPitchAndFamily == b.lfPitchAndFamily &&
           std::strncmp(a.lfFaceName, b.lfFaceName, sizeof a.lfFaceName) == 0;
  }
};

// Shift-JIS character set number of lfCharSet.
constexpr uint8_t kShiftJisCharSet = 128;

// Copies a Shift-JIS face name into lf.lfFaceName, cut to its first 31 bytes.
inline void SetFaceName(LOGFONT& lf, const char* bytes, size_t length) {
  const size_t n = length < sizeof lf.lfFaceName - 1 ? length : sizeof lf.lfFaceName - 1;
  std::memcpy(lf.lfFaceName, bytes, n);
  std::memset(lf.lfFaceName + n, 0, sizeof lf.lfFaceName - n);
}
