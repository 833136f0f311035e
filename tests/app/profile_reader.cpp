// profile_reader FILE: prints the "Data" entries of the profile FILE as the
// board reads them at start (entries missing or damaged give their defaults),
// one "entry value" line each, the message as hexadecimal bytes.

#include <cstdio>
#include <string>

#include "settings/ini_profile.h"
#include "settings/profile_entries.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: profile_reader FILE\n");
    return 2;
  }
  namespace pe = profile_entry;
  IniProfile profile(argv[1]);
  for (const char* entry : {pe::kColor, pe::kSpeed, pe::kPort}) {
    const int defaultValue = entry == pe::kColor  ? pe::kDefaultColor
                             : entry == pe::kSpeed ? pe::kDefaultSpeed
                                                   : pe::kDefaultPort;
    std::printf("%s %d\n", entry, profile.GetProfileInt(pe::kDataSection, entry, defaultValue));
  }
  const std::string comment =
      profile.GetProfileString(pe::kDataSection, pe::kComment, pe::kDefaultComment);
  std::printf("%s ", pe::kComment);
  for (unsigned char c : comment) std::printf("%02x", c);
  std::printf("\n");
  return 0;
}
