/*
 * Keeps a password file's digest current by comparing the file's status with the one noted at the
 * last read. Check answers from the kept digest while the status is equal and the last read was
 * not too close to a change; otherwise it reads the file and reports what differs from before.
 */
#include "web/password_file_watch.h"

#include <ctime>
#include <utility>

#include "web/web_settings.h"

namespace {

// Longer than any file system's timestamp granularity that matters here (a
// kernel tick; FAT's 2 s).
constexpr auto kTimestampGranularity = std::chrono::seconds(3);

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::chrono::nanoseconds SinceEpoch(const timespec& t) {
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace

bool PasswordFileWatch::Status::operator==(const Status& other) const {
  return exists == other.exists && device == other.device && inode == other.inode &&
         size == other.size && SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

// A failed stat gives the default status, so a file that stays missing compares equal and is not
// read at each check.
PasswordFileWatch::Status PasswordFileWatch::StatusOf(const std::string& path) {
  struct stat s {};
  Status status;
  if (::stat(path.c_str(), &s) != 0) return status;
  status.exists = true;
  status.device = s.st_dev;
  status.inode = s.st_ino;
  status.size = s.st_size;
  status.modified = s.st_mtim;
  status.changed = s.st_ctim;
  return status;
}

PasswordFileWatch::PasswordFileWatch(std::string path, std::optional<Digest> initial)
    : path_(std::move(path)), digest_(initial) {
  // mayHideChange_ starts true, so the first Check reads the file even if this status matches: it
  // may have changed after initial was read.
  if (!path_.empty()) read_ = StatusOf(path_);
}

PasswordFileWatch::Now PasswordFileWatch::Check() {
  Now now;
  if (path_.empty()) {
    now.digest = digest_;
    return now;
  }
  // Taken before the read: a change between the two leaves an older status in read_, and the next
  // check sees the difference.
  const Status status = StatusOf(path_);
  if (status == read_ && !mayHideChange_) {
    now.digest = digest_;
    return now;
  }
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  const auto newest = std::max(SinceEpoch(status.modified), SinceEpoch(status.changed));
  // A file changed at 10 s and read at 11 s is read again at the next check; a read at 13 s or
  // later clears the flag.
  mayHideChange_ = status.exists && SinceEpoch(wall) - newest < kTimestampGranularity;
  read_ = status;
  const Result<Digest> read = ReadPasswordDigest(path_);
  const std::optional<Digest> digest = read ? std::optional<Digest>(*read) : std::nullopt;
  now.changed = digest != digest_ || !digest;
  // Told only when the file turns unreadable, not again at each failed read after that.
  if (!read && !unreadable_) now.problem = "password_file \"" + path_ + "\"" + read.reason();
  now.readAgain = read && unreadable_;
  unreadable_ = !read;
  digest_ = digest;
  now.digest = digest_;
  return now;
}
