#pragma once
// What the fuzz targets share: a check that stops the run with a message when an
// invariant breaks (libFuzzer then saves the input), and the program's real
// glyph source.

#include <cstdio>
#include <cstdlib>

#include "board/freetype_glyph_source.h"
#include "board/glyph_cache.h"

// Aborts with what broke when condition is false.
#define FUZZ_CHECK(condition)                                                      \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (false)

// FreeType through the glyph cache, as the program has it; one for the whole run,
// so that each glyph is rendered once. Kept fonts: enough for every font a
// target asks for.
inline GlyphSource& RealGlyphs() {
  static FreeTypeGlyphSource freeType;
  static CachingGlyphSource cache(freeType, 16);
  return cache;
}
