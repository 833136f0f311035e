#include "settings/abandoned_write.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <thread>

namespace {

namespace fs = std::filesystem;

enum class Verdict { kAbsent, kInUse, kRemoved, kMaybeBeingCreated };

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool NotEarlier(const timespec& a, const timespec& b) {
  return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// How long ago the file was last changed. A time in the future (the clock was
// set back since) counts as long ago.
std::chrono::nanoseconds AgeOf(const struct stat& file) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const auto age = std::chrono::seconds(now.tv_sec - file.st_mtim.tv_sec) +
                   std::chrono::nanoseconds(now.tv_nsec - file.st_mtim.tv_nsec);
  return age < std::chrono::nanoseconds::zero() ? std::chrono::nanoseconds::max() : age;
}

// Whether name is that of a temporary copy of the file named base.
bool IsTemporaryCopyName(const std::string& name, const std::string& base) {
  if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 ||
      name[base.size()] != '.') {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, name.end(),
                      [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                               (c >= 'a' && c <= 'z');
                      });
}

// The copies that the dead writer of lock made: written at or after the lock.
void RemoveTemporaryCopies(const fs::path& file, const struct stat& lock) {
  const std::string base = file.filename().string();
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  std::error_code error;  // the non-throwing forms: a failure ends the search
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    struct stat copy {};
    if (IsTemporaryCopyName(path.filename().string(), base) &&
        ::lstat(path.c_str(), &copy) == 0 && S_ISREG(copy.st_mode) &&
        NotEarlier(copy.st_mtim, lock.st_mtim)) {
      ::unlink(path.c_str());
    }
  }
}

// Looks at the lock file with flock() held, so that no writer can take it in
// between, and removes it and its copies if it is abandoned. waitedFor: the
// empty lock seen one grace period ago, or null on the first look, when seen
// receives the lock if it may be a live writer's in the making.
Verdict RemoveIfAbandoned(const fs::path& file, std::chrono::milliseconds grace,
                          const struct stat* waitedFor, struct stat* seen) {
  const std::string lockPath = file.string() + ".lock";
  const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Verdict::kAbsent;
  Verdict verdict = Verdict::kInUse;
  struct stat opened {};
  struct stat named {};
  // The file opened must still be the one under the name: another process may
  // have removed it and a writer made a new one meanwhile.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      ::stat(lockPath.c_str(), &named) == 0 && SameFile(opened, named)) {
    const bool waitedForThisOne = waitedFor != nullptr && SameFile(*waitedFor, opened);
    if (opened.st_size > 0 || waitedForThisOne || AgeOf(opened) >= grace) {
      // While the lock exists no other writer can start, so the copies are the dead one's.
      RemoveTemporaryCopies(file, opened);
      if (::unlink(lockPath.c_str()) == 0) verdict = Verdict::kRemoved;
    } else if (waitedFor == nullptr) {
      verdict = Verdict::kMaybeBeingCreated;
      *seen = opened;
    }
  }
  ::close(fd);  // releases the flock
  return verdict;
}

}  // namespace

bool RemoveAbandonedWrite(const std::string& filePath, std::chrono::milliseconds grace) {
  const fs::path file(filePath);
  struct stat seen {};
  Verdict verdict = RemoveIfAbandoned(file, grace, nullptr, &seen);
  if (verdict == Verdict::kMaybeBeingCreated) {
    // A live writer locks and fills its lock file at once: give it the time to.
    std::this_thread::sleep_for(grace);
    verdict = RemoveIfAbandoned(file, grace, &seen, nullptr);
  }
  return verdict == Verdict::kRemoved;
}
