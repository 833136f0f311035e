// Loading the board's settings from the profile, and writing the font back.

#include "board/board.h"
#include "settings/profile_entries.h"

namespace {

namespace pe = profile_entry;

// The integer fields of the font record, in the order they are read and written.
struct FontIntField {
  const char* entry;
  int32_t LOGFONT::*wide;   // a 32-bit field, or null
  uint8_t LOGFONT::*narrow; // a byte field that keeps the low 8 bits, or null
};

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

void CBoard::LoadSettings() {
  Profile& p = m_env.profile;
  const LOGFONT defaults;
  for (const FontIntField& f : kFontIntFields) {
    if (f.wide) {
      m_logFont.*f.wide = p.GetProfileInt(pe::kFontSection, f.entry, defaults.*f.wide);
    } else {
      m_logFont.*f.narrow = static_cast<uint8_t>(
          p.GetProfileInt(pe::kFontSection, f.entry, defaults.*f.narrow) & 0xFF);
    }
  }
  const std::string face = p.GetProfileString(pe::kFontSection, pe::kFaceName, pe::kDefaultFaceName);
  SetFaceName(m_logFont, face.c_str(), face.find('\0') == std::string::npos ? face.size()
                                                                            : face.find('\0'));
  CreateDisplayFont();
  m_comment = p.GetProfileString(pe::kDataSection, pe::kComment, pe::kDefaultComment);
  m_speed = static_cast<uint16_t>(p.GetProfileInt(pe::kDataSection, pe::kSpeed, pe::kDefaultSpeed));
  m_colorIndex = p.GetProfileInt(pe::kDataSection, pe::kColor, pe::kDefaultColor);
  m_port = p.GetProfileInt(pe::kDataSection, pe::kPort, pe::kDefaultPort);
}

void CBoard::SaveFontSettings() {
  Profile& p = m_env.profile;
  for (const FontIntField& f : kFontIntFields) {
    p.WriteProfileInt(pe::kFontSection, f.entry,
                      f.wide ? m_logFont.*f.wide : int32_t{m_logFont.*f.narrow});
  }
  p.WriteProfileString(pe::kFontSection, pe::kFaceName, m_logFont.lfFaceName);
}
