// The board's text layout policy: TextLayout lays the display text out; a glyph
// failure brings the warning and the font chooser, and the layout starts over.

#include <cstring>
#include <string_view>

#include "board/board.h"
#include "board/text_layout.h"

namespace {

constexpr char kWarningCaption[] = "電光掲示板";

constexpr int kPlaced = TextLayout::kPlaced;

}  // namespace

MAT2 CBoard::GlyphTransform() const { return RotationTransform(m_rotation); }

void CBoard::CopyDisplayText(const std::string& text) {
  // The copy ends at the first NUL, like a C string copy, and fits the buffer.
  const std::string_view laid = DisplayTextOf(text);
  const size_t end = laid.size();
  std::memcpy(m_displayText, laid.data(), end);
  m_displayText[end] = '\0';
  m_textLength = static_cast<int32_t>(end);
}

void CBoard::RefreshText() {
  CopyDisplayText(ShownText());
  LayoutText();
}

void CBoard::ChooseFontAgain() {
  if (!env_.requests.ChooseFont(m_logFont)) return;  // cancelled: still no font
  CreateDisplayFont();
  SaveFontSettings();
}

void CBoard::HandleGlyphFailure(int result) {
  // Clear what was laid so far before the warning opens, so that the board shows
  // no half-laid text while the operator answers; the layout starts over anyway.
  m_columns.Clear();
  m_penX = 0;
  textReplaced_ = false;
  env_.requests.ShowCursor(true);
  {
    // A board nobody stands at still takes remote commands while it asks: colour
    // and speed take effect, and a newer message replaces the text and ends the
    // question (LayOutNewMessage).
    HandOff::RemoteScope remote(env_.handOff);
    env_.requests.ShowWarning(kWarningCaption, GlyphFailureWarning(result));
    if (!textReplaced_) ChooseFontAgain();
  }
  // The newer text is tried with the font the board had; if that font cannot
  // draw it either, the operator is asked again.
  if (textReplaced_ && !m_font) CreateDisplayFont();
}

void CBoard::LayOutNewMessage() {
  CopyDisplayText(ShownText());
  if (layingOut_) {
    // The layout under way waits for the operator: it starts over with this text.
    textReplaced_ = true;
    env_.requests.EndFontRequest();
    return;
  }
  // The layout comes as work of its own, so that a font warning it may show does
  // not hold the receiver, which goes on taking commands. The old text goes now.
  m_columns.Clear();
  m_textWidth = 0;
  if (layoutPosted_) return;  // the scheduled one lays out the newest message
  layoutPosted_ = true;
  env_.handOff.Post([this] {
    layoutPosted_ = false;
    RefreshText();
  });
}

void CBoard::LayoutText() {
  // Work handed over while a warning of this layout is open waits until it is done.
  HandOff::ExclusiveScope exclusive(env_.handOff);
  layingOut_ = true;
  struct Done {
    bool& layingOut;
    ~Done() { layingOut = false; }
  } done{layingOut_};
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
    if (!quitConfirmed_) HandleGlyphFailure(laid.result);
    if (quitConfirmed_) {
      // The operator quit while (or before) being asked for a font: no text.
      m_columns.Clear();
      m_textWidth = 0;
      break;
    }
  }
  m_penX = 0;
}
