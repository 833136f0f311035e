#include "remote/allow_list_entry.h"

#include <ostream>
#include <string>

#include "settings/profile_entries.h"

namespace pe = profile_entry;

AllowList ReadAllowList(Profile& profile, std::ostream& report) {
  const StringEntry entry = profile.ReadProfileString(pe::kRemoteSection, pe::kAllow);
  switch (entry.state) {
    case EntryState::kMissing:
      return {};
    case EntryState::kUnreadable:
      report << "ledboard: profile entry [" << pe::kRemoteSection << "] " << pe::kAllow
             << " cannot be read; only loopback (127.0.0.0/8) may send commands\n";
      return AllowList::LoopbackOnly();
    case EntryState::kRead:
      break;
  }
  std::string problem;
  if (auto list = ParseAllowList(entry.value, &problem)) return *std::move(list);
  report << "ledboard: profile entry [" << pe::kRemoteSection << "] " << pe::kAllow << ": \""
         << problem << "\" is not an IPv4 address or network; only loopback (127.0.0.0/8)"
         << " may send commands\n";
  return AllowList::LoopbackOnly();
}
