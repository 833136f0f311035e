#include "board/freetype_glyph_source.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "board/codepage.h"
#include "board/font_aliases.h"

namespace {

constexpr char kFallbackFamily[] = "IPAGothic";
constexpr uint8_t kPitchMask = 0x03;
constexpr uint8_t kFixedPitch = 0x01;
// Glyphs whose outline exceeds this many pixels are measured but not rendered:
// the layout rejects anything over 32 pixels, and a huge bitmap would only cost memory.
constexpr FT_Pos kMaxRenderedPixels = 512;

FT_Fixed ToFixed(double v) { return static_cast<FT_Fixed>(std::lround(v * 65536.0)); }

// The OS/2 table when the font has a usable one.
const TT_OS2* Os2Table(FT_Face face) {
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  return os2 != nullptr && os2->version != 0xFFFF ? os2 : nullptr;
}

FT_UInt ClampPixels(double pixels) {
  return static_cast<FT_UInt>(std::clamp(std::lround(pixels), 1L, 0xFFFFL));
}

// The em height in pixels that lfHeight asks for (see the header).
FT_UInt EmHeight(FT_Face face, int32_t lfHeight) {
  if (lfHeight == 0) return FreeTypeGlyphSource::kDefaultEmPixels;
  if (lfHeight < 0) return ClampPixels(-static_cast<double>(lfHeight));
  double cellUnits = static_cast<double>(face->ascender) - face->descender;
  if (const TT_OS2* os2 = Os2Table(face); os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    cellUnits = os2->usWinAscent + os2->usWinDescent;
  }
  if (cellUnits <= 0 || face->units_per_EM == 0) return ClampPixels(lfHeight);
  return ClampPixels(lfHeight * static_cast<double>(face->units_per_EM) / cellUnits);
}

// The em width in pixels for lfWidth; 0 keeps the natural width.
FT_UInt EmWidth(FT_Face face, int32_t lfWidth) {
  if (lfWidth == 0) return 0;
  const double averageWidth = std::abs(static_cast<double>(lfWidth));
  const TT_OS2* os2 = Os2Table(face);
  if (os2 == nullptr || os2->xAvgCharWidth <= 0 || face->units_per_EM == 0) {
    return ClampPixels(averageWidth);
  }
  return ClampPixels(averageWidth * face->units_per_EM / os2->xAvgCharWidth);
}

// tmAscent as Windows computes it: usWinAscent scaled to the pixel em.
int32_t AscentPixels(FT_Face face) {
  const FT_Size_Metrics& m = face->size->metrics;
  if (const TT_OS2* os2 = Os2Table(face); os2 && face->units_per_EM > 0) {
    return static_cast<int32_t>(
        std::lround(static_cast<double>(os2->usWinAscent) * m.y_ppem / face->units_per_EM));
  }
  return static_cast<int32_t>((m.ascender + 32) >> 6);
}

// Copies a mono FreeType bitmap into rows of 4 bytes, most significant bit first.
void RepackRows(const FT_Bitmap& bitmap, std::vector<uint8_t>& rows) {
  const unsigned width = bitmap.width;
  const unsigned bytesPerRow = (width + 7) / 8;
  const uint8_t lastMask = width % 8 == 0 ? 0xFF : static_cast<uint8_t>(0xFF << (8 - width % 8));
  rows.assign(4 * size_t{bitmap.rows}, 0);
  for (unsigned y = 0; y < bitmap.rows; ++y) {
    // A negative pitch stores the rows bottom first.
    const unsigned memoryRow = bitmap.pitch >= 0 ? y : bitmap.rows - 1 - y;
    const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(memoryRow) * std::abs(bitmap.pitch);
    uint8_t* dst = rows.data() + 4 * size_t{y};
    std::memcpy(dst, src, bytesPerRow);
    dst[bytesPerRow - 1] &= lastMask;
  }
}

}  // namespace

FaceName SplitFoundry(std::string_view name) {
  // "Family [foundry]": the foundry is what lies between the last " [" and a
  // closing bracket at the very end; it may hold spaces ("URW ").
  const size_t open = name.rfind(" [");
  if (name.size() < 4 || name.back() != ']' || open == std::string_view::npos || open == 0 ||
      open + 3 > name.size() - 1) {
    return {std::string(name), {}};
  }
  return {std::string(name.substr(0, open)),
          std::string(name.substr(open + 2, name.size() - 1 - (open + 2)))};
}

struct FreeTypeGlyphSource::Shared {
  // Guards every FreeType and fontconfig object below: neither library lets two
  // threads use one library instance or face at once.
  std::mutex mutex;
  FT_Library library = nullptr;
  FcConfig* config = nullptr;
  // Opened faces, shared by every font of the same file; closed with the library.
  std::map<std::pair<std::string, int>, FT_Face> faces;

  ~Shared() {
    if (library != nullptr) FT_Done_FreeType(library);
    if (config != nullptr) FcConfigDestroy(config);
  }

  struct Resolved {
    FontMatch match;
    FT_Matrix matrix{0x10000, 0, 0, 0x10000};
  };
  std::optional<Resolved> Resolve(const LOGFONT& lf);    // with mutex held
  FT_Face OpenFace(const std::string& file, int index);  // with mutex held
};

// One display font: a size object of its own on a shared face.
class FreeTypeGlyphSource::Font : public DisplayFont {
 public:
  Font(std::shared_ptr<Shared> shared, FT_Face face, FT_Size size, bool embolden,
       const FT_Matrix& matrix, int32_t ascent)
      : shared_(std::move(shared)),
        face_(face),
        size_(size),
        embolden_(embolden),
        matrix_(matrix),
        ascent_(ascent) {}

  ~Font() override {
    std::lock_guard lock(shared_->mutex);
    FT_Done_Size(size_);
  }

  int32_t Ascent() override { return ascent_; }

  const GlyphBitmap* Glyph(uint32_t code, const MAT2& transform) override {
    const char32_t ch = Cp932CodeToUnicode(code);
    std::lock_guard lock(shared_->mutex);
    if (FT_Activate_Size(size_) != 0) return nullptr;
    const FT_UInt index = ch != 0 ? FT_Get_Char_Index(face_, ch) : 0;  // 0: the missing glyph

    // The caller's transform applied after the match's own (synthetic italic).
    FT_Matrix combined = matrix_;
    const FT_Matrix caller{transform.eM11, transform.eM21, transform.eM12, transform.eM22};
    FT_Matrix_Multiply(&caller, &combined);
    FT_Set_Transform(face_, &combined, nullptr);
    const FT_Error loaded = FT_Load_Glyph(face_, index, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP);
    FT_Set_Transform(face_, nullptr, nullptr);
    if (loaded != 0) return nullptr;
    FT_GlyphSlot slot = face_->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
    if (embolden_) FT_GlyphSlot_Embolden(slot);

    // A blank glyph (a space): FreeType would render a 1 x 1 bitmap without ink.
    if (slot->outline.n_contours <= 0) return Blank(0, 0);
    FT_BBox box;
    FT_Outline_Get_CBox(&slot->outline, &box);
    if (box.xMax - box.xMin > kMaxRenderedPixels * 64 ||
        box.yMax - box.yMin > kMaxRenderedPixels * 64) {
      return Oversized(box);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return nullptr;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return nullptr;

    if (bitmap.width == 0 || bitmap.rows == 0) {  // an outline too thin to cover a pixel
      return Blank(slot->bitmap_left, slot->bitmap_top);
    }
    glyph_.originX = slot->bitmap_left;
    glyph_.originY = slot->bitmap_top;
    glyph_.blackBoxX = static_cast<uint16_t>(std::min(bitmap.width, 0xFFFFu));
    glyph_.blackBoxY = static_cast<uint16_t>(std::min(bitmap.rows, 0xFFFFu));
    if (bitmap.width <= 32) {
      RepackRows(bitmap, glyph_.rows);
    } else {
      glyph_.rows.clear();
    }
    return &glyph_;
  }

 private:
  // Windows reports a blank glyph as a 1 x 1 box without a bitmap.
  const GlyphBitmap* Blank(int32_t originX, int32_t originY) {
    glyph_.blackBoxX = 1;
    glyph_.blackBoxY = 1;
    glyph_.originX = originX;
    glyph_.originY = originY;
    glyph_.rows.clear();
    return &glyph_;
  }

  // The black box of an outline too large to render, from its pixel-rounded box.
  const GlyphBitmap* Oversized(const FT_BBox& box) {
    const FT_Pos left = box.xMin >> 6, right = (box.xMax + 63) >> 6;
    const FT_Pos bottom = box.yMin >> 6, top = (box.yMax + 63) >> 6;
    glyph_.blackBoxX = static_cast<uint16_t>(std::min<FT_Pos>(right - left, 0xFFFF));
    glyph_.blackBoxY = static_cast<uint16_t>(std::min<FT_Pos>(top - bottom, 0xFFFF));
    glyph_.originX = static_cast<int32_t>(left);
    glyph_.originY = static_cast<int32_t>(top);
    glyph_.rows.clear();
    return &glyph_;
  }

  // Constant after construction.
  const std::shared_ptr<Shared> shared_;
  FT_Face const face_;  // owned by shared_; used with shared_->mutex held
  FT_Size const size_;  // ours; used with shared_->mutex held
  const bool embolden_;
  const FT_Matrix matrix_;
  const int32_t ascent_;

  GlyphBitmap glyph_;  // the last result
};

std::optional<FreeTypeGlyphSource::Shared::Resolved> FreeTypeGlyphSource::Shared::Resolve(
    const LOGFONT& lf) {
  if (config == nullptr) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  const std::string_view faceName(lf.lfFaceName, strnlen(lf.lfFaceName, sizeof lf.lfFaceName));
  if (const auto name = Cp932ToUtf8(faceName); name && !name->empty()) {
    const FaceName face = SplitFoundry(*name);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family.c_str()));
    if (!face.foundry.empty()) {
      FcPatternAddString(pattern, FC_FOUNDRY, reinterpret_cast<const FcChar8*>(face.foundry.c_str()));
    }
  }
  // A weak last choice: a name no font carries gets the Japanese font, not
  // whatever the system's generic family would give.
  FcValue fallback;
  fallback.type = FcTypeString;
  fallback.u.s = reinterpret_cast<const FcChar8*>(kFallbackFamily);
  FcPatternAddWeak(pattern, FC_FAMILY, fallback, FcTrue);
  if (lf.lfHeight != 0) {
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, std::abs(static_cast<double>(lf.lfHeight)));
  }
  if (lf.lfWeight > 0) {
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::min(lf.lfWeight, 1000)));
  }
  FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (lf.lfCharSet == kShiftJisCharSet) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  }
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  // Fixed pitch only ranks the candidates. Given before the substitution, it
  // would put the system's monospace fonts ahead of the Japanese fallback.
  if ((lf.lfPitchAndFamily & kPitchMask) == kFixedPitch) {
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  }
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* font = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (font == nullptr) return std::nullopt;

  std::optional<Resolved> resolved;
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
    resolved.emplace();
    FontMatch& m = resolved->match;
    m.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(font, FC_INDEX, 0, &m.index);
    if (FcChar8* family = nullptr;
        FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
      m.family = reinterpret_cast<const char*>(family);
    }
    if (FcChar8* style = nullptr; FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch) {
      m.style = reinterpret_cast<const char*>(style);
    }
    if (FcChar8* foundry = nullptr;
        FcPatternGetString(font, FC_FOUNDRY, 0, &foundry) == FcResultMatch) {
      m.foundry = reinterpret_cast<const char*>(foundry);
    }
    if (FcBool embolden = FcFalse;
        FcPatternGetBool(font, FC_EMBOLDEN, 0, &embolden) == FcResultMatch) {
      m.embolden = embolden != FcFalse;
    }
    if (FcMatrix* matrix = nullptr;
        FcPatternGetMatrix(font, FC_MATRIX, 0, &matrix) == FcResultMatch) {
      resolved->matrix = {ToFixed(matrix->xx), ToFixed(matrix->xy), ToFixed(matrix->yx),
                          ToFixed(matrix->yy)};
      m.transformed = matrix->xx != 1 || matrix->xy != 0 || matrix->yx != 0 || matrix->yy != 1;
    }
  }
  FcPatternDestroy(font);
  return resolved;
}

FT_Face FreeTypeGlyphSource::Shared::OpenFace(const std::string& file, int index) {
  const auto key = std::make_pair(file, index);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (library == nullptr || FT_New_Face(library, file.c_str(), index, &face) != 0) return nullptr;
  faces.emplace(key, face);
  return face;
}

FreeTypeGlyphSource::FreeTypeGlyphSource() : shared_(std::make_shared<Shared>()) {
  if (FT_Init_FreeType(&shared_->library) != 0) shared_->library = nullptr;
  shared_->config = FcInitLoadConfigAndFonts();
  if (shared_->config != nullptr) {
    const std::string aliases = FontAliasConfig();
    FcConfigParseAndLoadFromMemory(shared_->config,
                                   reinterpret_cast<const FcChar8*>(aliases.c_str()), FcTrue);
  }
}

FreeTypeGlyphSource::~FreeTypeGlyphSource() = default;

std::optional<FreeTypeGlyphSource::FontMatch> FreeTypeGlyphSource::Match(const LOGFONT& lf) {
  std::lock_guard lock(shared_->mutex);
  auto resolved = shared_->Resolve(lf);
  if (!resolved) return std::nullopt;
  return std::move(resolved->match);
}

std::unique_ptr<DisplayFont> FreeTypeGlyphSource::CreateFont(const LOGFONT& lf) {
  std::lock_guard lock(shared_->mutex);
  const auto resolved = shared_->Resolve(lf);
  if (!resolved) return nullptr;
  FT_Face face = shared_->OpenFace(resolved->match.file, resolved->match.index);
  if (face == nullptr) return nullptr;
  FT_Size size = nullptr;
  if (FT_New_Size(face, &size) != 0) return nullptr;
  if (FT_Activate_Size(size) != 0 ||
      FT_Set_Pixel_Sizes(face, EmWidth(face, lf.lfWidth), EmHeight(face, lf.lfHeight)) != 0) {
    FT_Done_Size(size);
    return nullptr;
  }
  return std::make_unique<Font>(shared_, face, size, resolved->match.embolden, resolved->matrix,
                                AscentPixels(face));
}
