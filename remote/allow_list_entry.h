#pragma once
// The allow list as the profile holds it, read once when the receiver starts.

#include <iosfwd>

#include "remote/allow_list.h"
#include "settings/profile.h"

// The hosts that may send commands, from the entry "allow" of section "Remote".
// A missing entry lets every host in. A malformed entry is reported on `report`
// and lets only loopback in, so that a typo never opens the board to everyone.
AllowList ReadAllowList(Profile& profile, std::ostream& report);
