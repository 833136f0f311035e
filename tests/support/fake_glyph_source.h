#pragma once
// A small fake font for layout tests: every glyph is a filled box whose size and
// origin a test sets per character code, and every request is logged.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/glyph_source.h"

struct FakeGlyph {
  uint16_t width = 10;
  uint16_t height = 20;
  int32_t originX = 1;
  int32_t originY = 24;
};

struct FakeFontState {
  int32_t ascent = 28;
  FakeGlyph defaultGlyph;
  std::map<uint32_t, FakeGlyph> glyphs;  // overrides per code
  std::set<uint32_t> missing;            // codes no font can deliver
  std::map<std::string, std::set<uint32_t>> missingByFace;  // codes one face cannot deliver
  std::map<std::string, FakeGlyph> glyphByFace;             // a face's glyph for every code
  std::vector<uint32_t> requests;        // every code asked for, in order
  std::vector<MAT2> transforms;          // the transform of every request
};

class FakeGlyphSource : public GlyphSource {
 public:
  // A face name for which no font can be created at all.
  static constexpr char kAbsentFace[] = "absent";

  std::unique_ptr<DisplayFont> CreateFont(const LOGFONT& lf) override;

  FakeFontState state;       // shared by every font created
  std::vector<LOGFONT> created;
};
