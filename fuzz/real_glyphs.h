#pragma once
// The program's glyph source for the fuzz targets: FreeType through the glyph
// cache, one for the whole run, so that each glyph is rendered once.

#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"

// Keeps enough fonts for every description a target asks for in a row.
inline GlyphSource& RealGlyphs() {
  static FreeTypeGlyphSource freeType;
  static CachingGlyphSource cache(freeType, 16);
  return cache;
}
