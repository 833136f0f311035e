#include "remote/allow_list_entry.h"

#include <ostream>
#include <string>

#include "settings/profile_entries.h"

namespace pe = profile_entry;

AllowList ReadAllowList(Profile& profile, std::ostream& report) {
  const std::string entry = profile.GetProfileString(pe::kRemoteSection, pe::kAllow, "");
  std::string problem;
  if (auto list = ParseAllowList(entry, &problem)) return *std::move(list);
  report << "ledboard: profile entry [" << pe::kRemoteSection << "] " << pe::kAllow << ": \""
         << problem << "\" is not an IPv4 address or network; only loopback (127.0.0.0/8)"
         << " may send commands\n";
  return AllowList::LoopbackOnly();
}
