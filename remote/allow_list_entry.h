#pragma once
// The allow list from the profile's entry, read once when the receiver starts.

#include "board/report_sink.h"
#include "remote/allow_list.h"
#include "settings/remote_entries.h"

// The hosts that may send commands, from the entry "allow" of section "Remote".
// Only a missing or empty entry of a profile that was read lets every host in.
// An entry that cannot be read (the profile is not read, or the value is not
// text of code page 932) or does not parse is reported on report, once, and
// lets only loopback in: a damaged profile or a typo never opens the board to
// everyone.
AllowList AllowListOf(const AllowEntry& entry, const ReportSink& report);
