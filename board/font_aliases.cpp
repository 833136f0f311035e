#include "board/font_aliases.h"

#include <array>

namespace {

constexpr std::array kAliases{
    FontAlias{"ＭＳ ゴシック", "IPAGothic"},    FontAlias{"MS Gothic", "IPAGothic"},
    FontAlias{"ＭＳ Ｐゴシック", "IPAPGothic"}, FontAlias{"MS PGothic", "IPAPGothic"},
    FontAlias{"ＭＳ 明朝", "IPAMincho"},        FontAlias{"MS Mincho", "IPAMincho"},
    FontAlias{"ＭＳ Ｐ明朝", "IPAPMincho"},     FontAlias{"MS PMincho", "IPAPMincho"},
};

}  // namespace

std::span<const FontAlias> WindowsFontAliases() { return kAliases; }

std::string FontAliasConfig() {
  std::string xml =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
      "<fontconfig>\n";
  // binding "same": the stand-in counts as much as the name it replaces, strong
  // when the profile asked for that name, weak where the system's own fallback
  // lists mention it.
  for (const FontAlias& a : kAliases) {
    xml += "  <alias binding=\"same\">\n    <family>";
    xml += a.windowsName;
    xml += "</family>\n    <prefer><family>";
    xml += a.family;
    xml += "</family></prefer>\n  </alias>\n";
  }
  xml += "</fontconfig>\n";
  return xml;
}
