/*
 * Turns notifications and playlist entries into showings and prints each as the board would show
 * it. RunPreview converts the --font name once, then gives every showing its own PreviewProfile
 * over the stored one, lays the text out through it and writes the heading, picture, summary and
 * time line to out. The first text that cannot be laid out ends the run.
 */
#include "tools/preview_command.h"

#include "settings/profile_entries.h"
#include "tools/board_preview.h"
#include "tools/preview_profile.h"
#include "tools/send_payload.h"

PreviewShowing ShowingOf(const Notification& notification) {
  PreviewShowing showing{notification.message, notification.colorIndex, notification.speed, {}, {}, {}};
  // A time limit wins over a pass count, and at most one of the two is set, so RunPreview prints
  // one time line at most.
  if (notification.seconds) {
    showing.seconds = notification.seconds;
  } else {
    showing.passes = notification.passes;
  }
  return showing;
}

PreviewShowing ShowingOf(const PlaylistEntry& entry, int number, int count) {
  // Hours appear only when both ends are set. Entry 2 of 5 without them, on kEveryDay, reads
  // "entry 2 of 5: every day, all day".
  std::string when = entry.days == kEveryDay ? "every day" : DaysText(entry.days);
  when += entry.startMinute && entry.endMinute ? " " + HoursText(MinuteWindow{*entry.startMinute, *entry.endMinute})
                                               : ", all day";
  return PreviewShowing{entry.message, entry.colorIndex, entry.speed, entry.passes, {},
                        "entry " + std::to_string(number) + " of " + std::to_string(count) + ": " + when};
}

int RunPreview(const SendOptions& options, const std::vector<PreviewShowing>& showings, Profile& stored,
               bool colorOutput, std::ostream& out, std::ostream& err) {
  namespace pe = profile_entry;
  std::optional<std::string> face;
  if (options.font) {
    // The board loads the face name as it loads the stored one: cut to 31 bytes.
    std::string error;
    face = ToCp932(*options.font, error);
    if (!face) {
      err << "ledboard-send: --font: " << error << "\n";
      return 2;
    }
  }
  for (const PreviewShowing& showing : showings) {
    // A fresh profile each time, so that one showing's colour or speed does not carry over to the
    // next.
    PreviewProfile profile(stored);
    if (face) profile.Override(pe::kFontSection, pe::kFaceName, *face);
    // The test is for presence, not value: colour 0 brought by a showing still beats --color.
    if (const std::optional<int32_t> color = showing.colorIndex ? showing.colorIndex : options.color) {
      profile.Override(pe::kDataSection, pe::kColor, *color);
    }
    if (const std::optional<uint16_t> speed = showing.speed ? showing.speed : options.speed) {
      profile.Override(pe::kDataSection, pe::kSpeed, int32_t{*speed});
    }

    const LaidOutText text = LayOutAsTheBoard(profile, showing.message);
    if (!text.ok) {
      err << "ledboard-send: the font cannot lay this text out on the board: " << text.warning
          << " (the board would ask for another font)\n";
      // The showings before this one have already been printed.
      return 1;
    }
    const std::optional<Rgb> color = LitLedColor(text.colorIndex);
    // Only a warning: the picture still follows and the exit status stays 0.
    if (!color) {
      err << "ledboard-send: colour index " << text.colorIndex
          << " is outside 0 to 6, so the board lights no LED; shown uncoloured\n";
    }
    if (!showing.heading.empty()) out << showing.heading << "\n";
    out << HalfBlockPicture(text.columns, colorOutput ? color : std::nullopt)
        << PreviewSummary(text.textWidth, text.speed);
    if (showing.passes) out << PassesLine(text.textWidth, text.speed, *showing.passes);
    if (showing.seconds) out << SecondsLine(text.textWidth, text.speed, *showing.seconds);
  }
  return 0;
}
