#include "tools/preview_command.h"

#include "settings/profile_entries.h"
#include "tools/board_preview.h"
#include "tools/preview_profile.h"
#include "tools/send_payload.h"

int RunPreview(const SendOptions& options, const std::string& message, Profile& stored,
               bool colorOutput, std::ostream& out, std::ostream& err) {
  namespace pe = profile_entry;
  PreviewProfile profile(stored);
  if (options.font) {
    // The board loads the face name as it loads the stored one: cut to 31 bytes.
    std::string error;
    const std::optional<std::string> face = ToCp932(*options.font, error);
    if (!face) {
      err << "ledboard-send: --font: " << error << "\n";
      return 2;
    }
    profile.Override(pe::kFontSection, pe::kFaceName, *face);
  }
  if (options.color) profile.Override(pe::kDataSection, pe::kColor, *options.color);

  const LaidOutText text = LayOutAsTheBoard(profile, message);
  if (!text.ok) {
    err << "ledboard-send: the font cannot lay this text out on the board: " << text.warning
        << " (the board would ask for another font)\n";
    return 1;
  }
  const std::optional<Rgb> color = LitLedColor(text.colorIndex);
  if (!color) {
    err << "ledboard-send: colour index " << text.colorIndex
        << " is outside 0 to 6, so the board lights no LED; shown uncoloured\n";
  }
  out << HalfBlockPicture(text.columns, colorOutput ? color : std::nullopt)
      << PreviewSummary(text.textWidth, text.speed);
  return 0;
}
