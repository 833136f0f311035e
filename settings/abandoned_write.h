#pragma once
// What a writer killed in the middle of a QSettings write leaves behind: the
// board's profile was written through QSettings before it had its own writer
// (ini_profile_file.h), which removes such leftovers before each write.
//
// QSettings guards every write of an INI file with "<file>.lock" (QLockFile): it
// creates the file, takes flock() on it, writes its process id into it, writes
// the new content to a temporary copy ("<file>.XXXXXX", six letters or digits)
// and renames that over the file, then removes the lock. A writer killed before
// writing its id leaves an empty lock, which QSettings takes as stale only once
// it is 30 seconds old: until then every write of the profile waits. A writer
// killed between naming its copy and renaming it leaves the copy for good.
//
// A live writer holds flock() on its lock file from just after creating it
// until it removes it, so a lock file that nobody has locked belongs to nobody.
// Only an empty one may be that of a writer in the moment between creating and
// locking it; it counts as abandoned once it is older than a grace period, or
// is still empty and unlocked after waiting that long.
//
// When it may go: no release wrote the profile through QSettings (1.0.0, the
// first, has its own writer), and the first write of that writer removes what a
// QSettings writer left. Only a profile last written by a development build
// before 1.0.0 can still hold such leftovers, so this may go, with its call in
// ini_profile_file.cpp, once such profiles need no care.

#include <chrono>
#include <string>

// If the lock file of the INI file at filePath is abandoned, removes the
// temporary copies made under it (those written no earlier than the lock) and
// then the lock. True when the lock was removed; false when there is none, a
// writer holds it, or it cannot be examined.
bool RemoveAbandonedWrite(const std::string& filePath, std::chrono::milliseconds grace);
