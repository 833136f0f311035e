#pragma once
// The playlist and the opening hours as the profile holds them, in a form a
// person can edit by hand:
//
//   [Playlist1]                 one section per entry, in the order of their numbers
//   message=Lunch menu          text, read as [Data]'s comment is (code page 932)
//   color=1                     optional, 0 to 6; absent: the board's colour
//   speed=30                    optional, 0 to 65535; absent: the board's speed
//   passes=2                    optional, 1 to 100; absent: 1
//   days=Mon-Fri                optional; absent: every day
//   hours=11:00-14:00           optional, the end after the start; absent: all day
//
//   [Schedule]                  opening hours: lit inside, dark outside
//   Mon=09:00-21:00             one or more windows, "09:00-12:00, 14:00-18:00"
//   Sun=off                     dark all day; so is a day not named
//
// An entry or a day that cannot be read is left out and said so once, at
// start; the rest stay. No [Schedule] section (or one naming no day): no
// opening hours.

#include <optional>
#include <string>
#include <vector>

#include "board/schedule.h"
#include "board/signage.h"
#include "settings/profile.h"

Playlist LoadPlaylist(Profile& profile, std::vector<std::string>& problems);
std::optional<Schedule> LoadSchedule(Profile& profile, std::vector<std::string>& problems);
