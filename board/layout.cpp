// The board's text layout policy: TextLayout lays the display text out; a glyph
// failure brings the warning and the font chooser, and the layout starts over.

#include <string_view>

#include "board/board.h"
#include "board/text_layout.h"

namespace {

constexpr char kWarningCaption[] = "電光掲示板";

constexpr int kPlaced = TextLayout::kPlaced;

}  // namespace

MAT2 CBoard::GlyphTransform() const { return RotationTransform(m_rotation); }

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
    m_env.requests.ShowWarning(kWarningCaption, GlyphFailureWarning(result));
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
  for (;;) {
    // The text is read afresh at each start: a remote message may have replaced
    // it while a warning was open.
    TextLayout layout(m_columns, m_font.get(), GlyphTransform());
    const TextLayout::Result laid =
        layout.Lay(std::string_view(m_displayText, static_cast<size_t>(m_textLength)));
    if (laid.result == kPlaced) {
      m_textWidth = laid.width;
      break;
    }
    m_font.reset();  // until the operator chooses another
    if (!m_quitConfirmed) HandleGlyphFailure(laid.result);
    if (m_quitConfirmed) {
      // The operator quit while (or before) being asked for a font: no text.
      m_columns.Clear();
      m_textWidth = 0;
      break;
    }
  }
  m_penX = 0;
}
