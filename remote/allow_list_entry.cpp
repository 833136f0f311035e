/*
 * Turns the profile's allow entry into a list, with one report and a fallback to loopback when
 * that fails.
 */
#include "remote/allow_list_entry.h"

#include <string>

#include "settings/profile_entries.h"

namespace pe = profile_entry;

AllowList AllowListOf(const AllowEntry& entry, const ReportSink& report) {
  const std::string named =
      std::string("ledboard: profile entry [") + pe::kRemoteSection + "] " + pe::kAllow;
  // Comes before parsing, because blank text would parse as a list that lets every host in.
  if (!entry.readable) {
    report(named + " cannot be read; only loopback (127.0.0.0/8) may send commands");
    return AllowList::LoopbackOnly();
  }
  Result<AllowList> list = ParseAllowList(entry.text);
  if (list) return *std::move(list);
  report(named + ": " + list.reason() + "; only loopback (127.0.0.0/8) may send commands");
  return AllowList::LoopbackOnly();
}
