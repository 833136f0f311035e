/*
 * Moves the board's settings between a Profile and the structs the board works with.
 * LoadBoardSettings reads the font through LoadFontSettings, then the "Data" entries, then the
 * playlist and the schedule. One table drives both the loading and the saving of the font's
 * integers, so the two directions agree on entry names and field widths. The Save members of
 * Profile write a single setting, or, through SaveChange, a group of them in one call.
 */
#include "settings/settings_store.h"

#include <string>
#include <utility>
#include <vector>

#include "board/remote_command.h"
#include "settings/profile_entries.h"
#include "settings/signage_entries.h"

namespace {

namespace pe = profile_entry;

// The integer fields of the font record, in the order they are read and written.
struct FontIntField {
  const char* entry;
  int32_t LOGFONT::*wide;   // a 32-bit field, or null
  uint8_t LOGFONT::*narrow; // a byte field that keeps the low 8 bits, or null
};

// Each row sets exactly one of the two member pointers. The loops test wide and otherwise use
// narrow unchecked, so a row with both null would break them. A row added here is both loaded and
// saved.
constexpr FontIntField kFontIntFields[] = {
    {pe::kHeight, &LOGFONT::lfHeight, nullptr},
    {pe::kWidth, &LOGFONT::lfWidth, nullptr},
    {pe::kEscapement, &LOGFONT::lfEscapement, nullptr},
    {pe::kOrientation, &LOGFONT::lfOrientation, nullptr},
    {pe::kWeight, &LOGFONT::lfWeight, nullptr},
    {pe::kItalic, nullptr, &LOGFONT::lfItalic},
    {pe::kUnderline, nullptr, &LOGFONT::lfUnderline},
    {pe::kStrikeOut, nullptr, &LOGFONT::lfStrikeOut},
    {pe::kCharSet, nullptr, &LOGFONT::lfCharSet},
    {pe::kOutPrecision, nullptr, &LOGFONT::lfOutPrecision},
    {pe::kClipPrecision, nullptr, &LOGFONT::lfClipPrecision},
    {pe::kQuality, nullptr, &LOGFONT::lfQuality},
    {pe::kPitchAndFamily, nullptr, &LOGFONT::lfPitchAndFamily},
};

}  // namespace

LOGFONT LoadFontSettings(Profile& p) {
  // A freshly constructed record supplies the fallback for each missing number, so those defaults
  // come from LOGFONT itself.
  const LOGFONT defaults;
  LOGFONT font;
  for (const FontIntField& f : kFontIntFields) {
    if (f.wide) {
      font.*f.wide = p.GetProfileInt(pe::kFontSection, f.entry, defaults.*f.wide);
    } else {
      // Only the low 8 bits survive: 257 reads as 1, and -1 as 255.
      font.*f.narrow = static_cast<uint8_t>(
          p.GetProfileInt(pe::kFontSection, f.entry, defaults.*f.narrow) & 0xFF);
    }
  }
  const std::string face = p.GetProfileString(pe::kFontSection, pe::kFaceName, pe::kDefaultFaceName);
  // The name stops before its first NUL byte, if it holds one; otherwise its whole length is
  // passed on.
  SetFaceName(font, face.c_str(), face.find('\0') == std::string::npos ? face.size()
                                                                       : face.find('\0'));
  return font;
}

bool SaveFontSettings(Profile& p, const LOGFONT& font) {
  std::vector<ProfileEntryWrite> entries;
  for (const FontIntField& f : kFontIntFields) {
    entries.push_back({f.entry, f.wide ? font.*f.wide : int32_t{font.*f.narrow}});
  }
  entries.push_back({pe::kFaceName, std::string(font.lfFaceName)});
  return p.WriteProfileEntries(pe::kFontSection, entries);
}

BoardSettings LoadBoardSettings(Profile& p) {
  BoardSettings s;
  s.logFont = LoadFontSettings(p);
  s.comment = p.GetProfileString(pe::kDataSection, pe::kComment, pe::kDefaultComment);
  s.speed = SpeedCommand::FromNumber(p.GetProfileInt(pe::kDataSection, pe::kSpeed, pe::kDefaultSpeed));
  s.colorIndex = p.GetProfileInt(pe::kDataSection, pe::kColor, pe::kDefaultColor);
  s.port = p.GetProfileInt(pe::kDataSection, pe::kPort, pe::kDefaultPort);
  // Any number other than 0 counts as lit.
  s.lit = p.GetProfileInt(pe::kDataSection, pe::kLit, pe::kDefaultLit) != 0;
  // A brightness outside 1 to 100 (written by hand) reads as the full one.
  s.brightness = p.GetProfileInt(pe::kDataSection, pe::kBrightness, pe::kDefaultBrightness);
  if (s.brightness < 1 || s.brightness > 100) s.brightness = pe::kDefaultBrightness;
  // Both loaders append to s.problems, so the playlist's reports come before the schedule's.
  s.playlist = LoadPlaylist(p, s.problems);
  s.schedule = LoadSchedule(p, s.problems);
  return s;
}

// The profile as the board's store: the entries of section "Data" one by one,
// the font record in one write.
BoardSettings Profile::LoadBoardSettings() { return ::LoadBoardSettings(*this); }

void Profile::SaveFont(const LOGFONT& font) { ::SaveFontSettings(*this, font); }

void Profile::SaveMessage(const std::string& message) {
  WriteProfileString(pe::kDataSection, pe::kComment, message);
}

void Profile::SaveSpeed(uint16_t speed) {
  // Widening to 32 bits keeps the upper half of the range positive: 65535 is written as 65535.
  WriteProfileInt(pe::kDataSection, pe::kSpeed, int32_t{speed});
}

void Profile::SaveColor(int32_t colorIndex) {
  WriteProfileInt(pe::kDataSection, pe::kColor, colorIndex);
}

void Profile::SaveLit(bool lit) { WriteProfileInt(pe::kDataSection, pe::kLit, lit ? 1 : 0); }

// Collects the fields that the change carries and writes them together; a change that carries none
// leaves the profile untouched.
void Profile::SaveChange(const BoardSettingsChange& change) {
  std::vector<ProfileEntryWrite> entries;
  if (change.comment) entries.push_back({pe::kComment, *change.comment});
  if (change.speed) entries.push_back({pe::kSpeed, int32_t{*change.speed}});
  if (change.colorIndex) entries.push_back({pe::kColor, *change.colorIndex});
  // The condition asks whether lit is part of the change, not whether it is true, so switching the
  // board off still writes a 0.
  if (change.lit) entries.push_back({pe::kLit, *change.lit ? 1 : 0});
  if (change.brightness) entries.push_back({pe::kBrightness, *change.brightness});
  if (!entries.empty()) WriteProfileEntries(pe::kDataSection, entries);
}

void Profile::SavePort(int32_t port) { WriteProfileInt(pe::kDataSection, pe::kPort, port); }
