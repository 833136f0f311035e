#pragma once
// The Windows Japanese face names that a profile written on Windows holds, and
// the IPA fonts that stand in for them on Linux. The glyph source loads these
// aliases into its fontconfig configuration.

#include <span>
#include <string>
#include <string_view>

struct FontAlias {
  std::string_view windowsName;  // UTF-8
  std::string_view family;       // the IPA font that replaces it
};

// "ＭＳ ゴシック", "ＭＳ Ｐゴシック", "ＭＳ 明朝", "ＭＳ Ｐ明朝" and their Latin spellings.
std::span<const FontAlias> WindowsFontAliases();

// A fontconfig configuration document (for FcConfigParseAndLoadFromMemory) that
// puts each alias's family before its Windows name in a font pattern.
std::string FontAliasConfig();
