#pragma once
// The glyph source of the program: fonts found with fontconfig (with the Windows
// Japanese face names aliased to the IPA fonts) and glyphs rasterised by
// FreeType in 1-bit mono.
//
// Font from a LOGFONT: the face name (Shift-JIS) as the family, weight, italic,
// lang=ja for the Shift-JIS character set, fixed pitch as a preference, scalable
// fonts only; a name that no installed font carries, or that is not valid
// Shift-JIS, falls back to IPAGothic. A name "Family [foundry]", as Qt's font
// list names a family that several foundries make, asks for that foundry's font.
// Synthetic bold and italic come from what fontconfig's match asks for
// (embolden, matrix).
// Size: lfHeight < 0 is the em height in pixels; lfHeight > 0 the cell height
// (usWinAscent + usWinDescent, as Windows maps it); lfHeight 0 means an em of
// kDefaultEmPixels, the board's height. lfWidth 0 keeps the natural width;
// otherwise it is the average character width (OS/2 xAvgCharWidth) in pixels.
//
// Glyphs: a code without a Unicode character, or a character the font lacks,
// gives the font's missing glyph (glyph index 0). Glyph() fails only when
// FreeType delivers no bitmap (a font without outlines). A blank glyph has a
// 1 x 1 black box and no rows.
//
// The source may be used from several threads; one DisplayFont from one thread
// at a time. Fonts keep what they need of the source alive.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "board/glyph_source.h"

// A face name split into its family and, for "Family [foundry]", its foundry
// (else empty).
struct FaceName {
  std::string family;
  std::string foundry;
};
FaceName SplitFoundry(std::string_view name);

class FreeTypeGlyphSource : public GlyphSource {
 public:
  static constexpr int kDefaultEmPixels = 32;

  // Builds the fontconfig configuration (system configuration plus the aliases).
  FreeTypeGlyphSource();
  ~FreeTypeGlyphSource() override;
  FreeTypeGlyphSource(const FreeTypeGlyphSource&) = delete;
  FreeTypeGlyphSource& operator=(const FreeTypeGlyphSource&) = delete;

  std::unique_ptr<DisplayFont> CreateFont(const LOGFONT& lf) override;

  // What fontconfig chose for a LOGFONT.
  struct FontMatch {
    std::string file;
    int index = 0;             // face index within the file
    std::string family;        // the font's first family name
    std::string foundry;       // as fontconfig names it; empty when the font gives none
    std::string style;         // the face's style name ("Regular", "Bold Italic")
    bool embolden = false;     // synthetic bold
    bool transformed = false;  // a matrix is applied (synthetic italic)
  };
  // nullopt when fontconfig knows no font file at all.
  std::optional<FontMatch> Match(const LOGFONT& lf);

 private:
  struct Shared;
  class Font;
  std::shared_ptr<Shared> shared_;
};
