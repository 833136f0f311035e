/*
 * Serves glyphs from tables in shared font entries and asks the wrapped source only for what they
 * lack. CreateFont searches a most-recent-first list for an equal LOGFONT and wraps the entry it
 * finds or makes in a thin CachedFont. Fonts of equal description thus share one inner font and
 * one glyph table while their entry stays listed. The list has one lock and each entry its own;
 * where both are held, the list's is taken first.
 */
#include "board/glyph_cache.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>

namespace {

struct GlyphKey {
  uint32_t code;
  MAT2 transform;
  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    size_t h = std::hash<uint32_t>{}(k.code);
    for (int32_t v : {k.transform.eM11, k.transform.eM12, k.transform.eM21, k.transform.eM22}) {
      h = h * 1000003u ^ std::hash<int32_t>{}(v);
    }
    return h;
  }
};

}  // namespace

struct CachingGlyphSource::FontEntry {
  FontEntry(const LOGFONT& l, std::unique_ptr<DisplayFont> f) : lf(l), font(std::move(f)) {}

  // Const, so CreateFont can compare it under the list's lock without taking this entry's mutex.
  const LOGFONT lf;
  std::mutex mutex;  // guards everything below: fonts of one entry may live on several threads
  const std::unique_ptr<DisplayFont> font;
  std::optional<int32_t> ascent;
  std::unordered_map<GlyphKey, GlyphBitmap, GlyphKeyHash> glyphs;

  size_t Bytes() const {  // with mutex held
    // Each node holds the key, the bitmap record, a link and the cached hash.
    constexpr size_t kNode = sizeof(std::pair<const GlyphKey, GlyphBitmap>) + 2 * sizeof(void*);
    size_t bytes = glyphs.bucket_count() * sizeof(void*);
    for (const auto& [key, glyph] : glyphs) bytes += kNode + glyph.rows.capacity();
    return bytes;
  }
};

class CachingGlyphSource::CachedFont : public DisplayFont {
 public:
  explicit CachedFont(std::shared_ptr<FontEntry> entry) : entry_(std::move(entry)) {}

  int32_t Ascent() override {
    std::lock_guard lock(entry_->mutex);
    // An empty optional, not 0, means not asked yet, so an ascent of 0 is remembered too.
    if (!entry_->ascent) entry_->ascent = entry_->font->Ascent();
    return *entry_->ascent;
  }

  // A kept glyph lives as long as its entry, so the pointer outlasts later calls.
  const GlyphBitmap* Glyph(uint32_t code, const MAT2& transform) override {
    const GlyphKey key{code, transform};
    std::lock_guard lock(entry_->mutex);
    if (auto it = entry_->glyphs.find(key); it != entry_->glyphs.end()) return &it->second;
    const GlyphBitmap* rendered = entry_->font->Glyph(code, transform);
    if (rendered == nullptr) return nullptr;
    // Copied, because the inner font's result is valid only until its next call. The map's nodes
    // stay put when it rehashes, so pointers returned earlier remain good.
    return &entry_->glyphs.emplace(key, *rendered).first->second;
  }

 private:
  const std::shared_ptr<FontEntry> entry_;
};

// A fontsKept of 0 becomes 1, so the trim in CreateFont never drops the entry it has just pushed.
CachingGlyphSource::CachingGlyphSource(GlyphSource& inner, size_t fontsKept)
    : inner_(inner), fontsKept_(std::max<size_t>(fontsKept, 1)) {}

CachingGlyphSource::~CachingGlyphSource() = default;

std::unique_ptr<DisplayFont> CachingGlyphSource::CreateFont(const LOGFONT& lf) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(recent_.begin(), recent_.end(),
                         [&](const std::shared_ptr<FontEntry>& e) { return e->lf == lf; });
  std::shared_ptr<FontEntry> entry;
  if (it != recent_.end()) {
    entry = *it;
    recent_.erase(it);
  } else {
    std::unique_ptr<DisplayFont> font = inner_.CreateFont(lf);
    if (font == nullptr) return nullptr;
    entry = std::make_shared<FontEntry>(lf, std::move(font));
  }
  // With two fonts kept and the list B, A, asking for A gives A, B; asking for C then gives C, A
  // and drops B.
  recent_.push_front(entry);
  if (recent_.size() > fontsKept_) recent_.pop_back();  // fonts still in use keep their entry
  return std::make_unique<CachedFont>(std::move(entry));
}

CachingGlyphSource::Usage CachingGlyphSource::MemoryUsage() const {
  std::lock_guard lock(mutex_);
  Usage usage;
  usage.fonts = recent_.size();
  for (const auto& entry : recent_) {
    std::lock_guard entryLock(entry->mutex);
    usage.glyphs += entry->glyphs.size();
    usage.bytes += entry->Bytes();
  }
  return usage;
}
