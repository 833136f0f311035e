#include "remote/allow_list_entry.h"

#include <ostream>
#include <string>

#include "settings/profile_entries.h"

namespace pe = profile_entry;

AllowList AllowListOf(const AllowEntry& entry, std::ostream& report) {
  if (!entry.readable) {
    report << "ledboard: profile entry [" << pe::kRemoteSection << "] " << pe::kAllow
           << " cannot be read; only loopback (127.0.0.0/8) may send commands\n";
    return AllowList::LoopbackOnly();
  }
  std::string problem;
  if (auto list = ParseAllowList(entry.text, &problem)) return *std::move(list);
  report << "ledboard: profile entry [" << pe::kRemoteSection << "] " << pe::kAllow << ": \""
         << problem << "\" is not an IPv4 address or network; only loopback (127.0.0.0/8)"
         << " may send commands\n";
  return AllowList::LoopbackOnly();
}
