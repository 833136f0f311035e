#pragma once
// A glyph source that remembers what another one rendered, so that laying the
// same text out again costs little more than clearing the frame and plotting.
//
// Fonts are kept per LOGFONT (the few most recently created), so a font that is
// re-created with the same description, as after the settings dialog's OK, finds
// its glyphs again. Within a font, glyphs are kept per character code and
// transform, for as long as the font is kept. Results equal the inner source's
// byte for byte; a failure is passed on and not remembered.
//
// Safe to use from several threads; one DisplayFont from one thread at a time.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

#include "board/glyph_source.h"

class CachingGlyphSource : public GlyphSource {
 public:
  static constexpr size_t kDefaultFontsKept = 4;

  // inner must outlive this source and every font it creates.
  explicit CachingGlyphSource(GlyphSource& inner, size_t fontsKept = kDefaultFontsKept);
  ~CachingGlyphSource() override;

  std::unique_ptr<DisplayFont> CreateFont(const LOGFONT& lf) override;

  struct Usage {
    size_t fonts = 0;   // fonts kept
    size_t glyphs = 0;  // glyphs kept over all of them
    size_t bytes = 0;   // estimated heap use of the kept glyphs and their tables
  };
  Usage MemoryUsage() const;

 private:
  struct FontEntry;
  class CachedFont;

  GlyphSource& inner_;
  const size_t fontsKept_;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<FontEntry>> recent_;  // guarded by mutex_; most recent first
};
