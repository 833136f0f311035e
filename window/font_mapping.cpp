#include "window/font_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "board/sjis.h"
#include "board/cp932_text.h"

namespace {

constexpr int32_t kNormalWeight = 400;
constexpr size_t kFaceNameBytes = sizeof(LOGFONT{}.lfFaceName) - 1;

}  // namespace

QFont FontFromLogFont(const LOGFONT& lf, qreal dpi) {
  QFont font(Cp932ToQString(std::string_view(lf.lfFaceName, strnlen(lf.lfFaceName,
                                                                       sizeof lf.lfFaceName))));
  // A positive height is the cell height on Windows; it comes close enough as an em height.
  const int32_t pixels = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  if (pixels > 0) font.setPointSizeF(pixels * 72.0 / dpi);
  const int32_t weight = lf.lfWeight == 0 ? kNormalWeight : std::clamp(lf.lfWeight, 1, 1000);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(lf.lfItalic != 0);
  font.setUnderline(lf.lfUnderline != 0);
  font.setStrikeOut(lf.lfStrikeOut != 0);
  return font;
}

LOGFONT LogFontFromFont(const QFont& font, const LOGFONT& base, qreal dpi) {
  LOGFONT lf = base;
  const std::string face = QStringToCp932(font.family());
  // The face name is cut without halving a character; half of one is no name.
  SetFaceName(lf, face.data(),
              SjisWholeCharacters(face, kFaceNameBytes, LoneLeadByte::kDrop).size());
  const qreal points = font.pointSizeF();
  const int32_t pixels = points > 0 ? static_cast<int32_t>(std::lround(points * dpi / 72.0))
                                    : font.pixelSize();
  if (pixels > 0) lf.lfHeight = -pixels;
  lf.lfWeight = font.weight();
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  return lf;
}
