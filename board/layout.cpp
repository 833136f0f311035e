// Text layout: the display text's Shift-JIS bytes become LED columns, glyph by
// glyph, with the board's spacing rules.

#include <cmath>

#include "board/board.h"
#include "board/sjis.h"

namespace {

constexpr char kWarningCaption[] = "電光掲示板";
constexpr char kGlyphUnavailableText[] = "他のフォントを選んでください。";
constexpr char kGlyphTooLargeText[] = "フォントが大きすぎます。";

constexpr int kPlaced = 0;
constexpr int kUnavailable = 1;
constexpr int kTooLarge = 2;

// Frame words a blank advances: 16 columns for a space, 32 for the wide blanks.
constexpr int32_t kSpaceAdvance = 32;
constexpr int32_t kWideBlankAdvance = 64;

}  // namespace

MAT2 CBoard::GlyphTransform() const {
  const double theta = m_rotation * 3.1415927 / 180.0;
  // 16.16 fixed point, truncated toward zero.
  auto fixed = [](double v) { return static_cast<int32_t>(v * 65536.0); };
  return MAT2{fixed(std::cos(theta)), fixed(std::sin(theta)), fixed(-std::sin(theta)),
              fixed(std::cos(theta))};
}

void CBoard::PlotGlyph(const uint8_t* bitmap, uint16_t width, uint16_t height, int32_t originX,
                       int32_t offsetY, int32_t pen) {
  m_penX += 2 * width + 4 + 2 * originX;
  m_columns.Plot(bitmap, width, height, originX, offsetY, pen);
}

int CBoard::DrawGlyph(uint32_t code, int32_t pen) {
  if (!m_font) return kUnavailable;
  const int32_t ascent = m_font->Ascent();
  const GlyphBitmap* glyph = m_font->Glyph(code, GlyphTransform());
  if (glyph == nullptr) {
    m_font.reset();
    return kUnavailable;
  }
  if (glyph->blackBoxX > 32 || glyph->blackBoxY > 32) {
    m_font.reset();
    return kTooLarge;
  }
  // A blank glyph has no rows: its cell is cleared and the pen still advances.
  PlotGlyph(glyph->rows.empty() ? nullptr : glyph->rows.data(), glyph->blackBoxX,
            glyph->blackBoxY, glyph->originX, ascent - glyph->originY, pen);
  return kPlaced;
}

int CBoard::DrawDoubleByteChar(uint16_t code, int32_t pen) {
  if (code == 0x8140) {  // ideographic space
    m_penX += kWideBlankAdvance;
    return kPlaced;
  }
  return DrawGlyph(code, pen);
}

int CBoard::DrawSingleByteChar(uint8_t ch, int32_t pen) {
  if (ch == 0x20) {
    m_penX += kSpaceAdvance;
    return kPlaced;
  }
  return DrawGlyph(ch, pen);
}

void CBoard::ChooseFontAgain() {
  if (!m_env.requests.ChooseFont(m_logFont)) return;  // cancelled: still no font
  CreateDisplayFont();
  SaveFontSettings();
}

void CBoard::HandleGlyphFailure(int result) {
  // Clear what was laid so far before the warning opens, so that the board shows
  // no half-laid text while the operator answers; the layout starts over anyway.
  m_columns.Clear();
  m_penX = 0;
  m_textReplaced = false;
  m_env.requests.ShowCursor(true);
  {
    // A board nobody stands at still takes remote commands while it asks: colour
    // and speed take effect, and a newer message replaces the text and ends the
    // question (LayOutNewMessage).
    HandOff::RemoteScope remote(m_env.handOff);
    m_env.requests.ShowWarning(kWarningCaption,
                               result == kTooLarge ? kGlyphTooLargeText : kGlyphUnavailableText);
    if (!m_textReplaced) ChooseFontAgain();
  }
  // The newer text is tried with the font the board had; if that font cannot
  // draw it either, the operator is asked again.
  if (m_textReplaced && !m_font) CreateDisplayFont();
}

void CBoard::LayOutNewMessage() {
  CopyDisplayText(m_comment);
  if (m_layingOut) {
    // The layout under way waits for the operator: it starts over with this text.
    m_textReplaced = true;
    m_env.requests.EndFontRequest();
    return;
  }
  // The layout comes as work of its own, so that a font warning it may show does
  // not hold the receiver, which goes on taking commands. The old text goes now.
  m_columns.Clear();
  m_textWidth = 0;
  if (m_layoutPosted) return;  // the scheduled one lays out the newest message
  m_layoutPosted = true;
  m_env.handOff.Post([this] {
    m_layoutPosted = false;
    RefreshText();
  });
}

void CBoard::LayoutText() {
  // Work handed over while a warning of this layout is open waits until it is done.
  HandOff::ExclusiveScope exclusive(m_env.handOff);
  m_layingOut = true;
  struct Done {
    bool& layingOut;
    ~Done() { layingOut = false; }
  } done{m_layingOut};
  m_columns.Clear();
  m_penX = 0;
  int32_t i = 0;
  while (i < m_textLength) {
    const auto lead = static_cast<uint8_t>(m_displayText[i]);
    const auto next = static_cast<uint8_t>(m_displayText[i + 1]);  // the NUL after the last byte
    const auto pair = static_cast<uint16_t>(lead << 8 | next);
    int result = kPlaced;
    int32_t length = 1;
    if (IsSjisDoubleByteCharacter(pair)) {
      result = DrawDoubleByteChar(pair, m_penX);
      length = 2;
    } else if (lead == '\r' || lead == '\n' || lead == '\t') {
      m_penX += kWideBlankAdvance;
    } else {
      result = DrawSingleByteChar(lead, m_penX);
    }
    if (result != kPlaced) {
      if (!m_quitConfirmed) HandleGlyphFailure(result);
      if (m_quitConfirmed) {
        // The operator quit while (or before) being asked for a font: no text.
        m_columns.Clear();
        m_penX = 0;
        break;
      }
      i = 0;
      continue;
    }
    i += length;
  }
  m_textWidth = m_penX;
  m_penX = 0;
}
