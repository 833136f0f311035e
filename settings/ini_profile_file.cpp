#include "settings/ini_profile_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "settings/abandoned_write.h"

namespace {

namespace fs = std::filesystem;

// How long a writer waits for another process's write of the same folder.
constexpr std::chrono::seconds kLockWait{10};
// How long an empty QSettings lock file that nobody has locked may be a live writer's.
constexpr std::chrono::milliseconds kQtLockCreationGrace{200};

constexpr char kNotUsed[] = ": it is neither read nor replaced";

std::string ErrorText(int error) { return std::generic_category().message(error); }

std::string CannotRead(int error) { return "cannot be read (" + ErrorText(error) + ")" + kNotUsed; }

std::string CannotWrite(int error) {
  return "could not be written (" + ErrorText(error) + "): it stays as it was";
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

std::string LinkTarget(const std::string& path) {
  char target[PATH_MAX];
  const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

ProfileFileRead Refused(std::string problem) {
  return {ProfileFileRead::Status::kRefused, {}, std::move(problem)};
}

// Why the file at path, as found by stat(), is not read; "" when it may be.
std::string ProblemOf(const struct stat& st, bool throughLink) {
  if (!S_ISREG(st.st_mode)) {
    return std::string("is not a regular file but ") + KindOf(st.st_mode) +
           (throughLink ? " (through a link)" : "") + kNotUsed;
  }
  if (static_cast<uintmax_t>(st.st_size) > kMaxProfileSize) {
    return std::string("is larger than 1 MiB") + kNotUsed;
  }
  return {};
}

// A file descriptor closed when it goes out of scope (for files only read).
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  explicit operator bool() const { return fd_ >= 0; }
  int operator*() const { return fd_; }

 private:
  int fd_;
};

bool WriteAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// flock() on the folder, waiting up to kLockWait for another writer. A file
// system that has no such locks is written unlocked: the process's own writes
// are serialised by its caller.
bool LockFolder(int folderFd) {
  const auto giveUp = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(folderFd, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return true;
    if (std::chrono::steady_clock::now() >= giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// ReadProfileFile; throughLink: path is the target of the profile's link, so
// that a problem is told in the same words as when the link itself is read.
ProfileFileRead ReadFile(const std::string& path, bool throughLink) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return {};
    return Refused(CannotRead(errno));
  }
  const bool isLink = throughLink || S_ISLNK(st.st_mode);
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      return Refused("is a link to \"" + LinkTarget(path) + "\", which does not exist" + kNotUsed);
    }
    return Refused(CannotRead(errno));
  }
  // Decided before opening: opening a FIFO or a device may block or act.
  if (std::string problem = ProblemOf(st, isLink); !problem.empty()) return Refused(problem);

  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return Refused(CannotRead(errno));
  // What was opened may have been put there after the look.
  if (::fstat(*fd, &st) != 0) return Refused(CannotRead(errno));
  if (std::string problem = ProblemOf(st, isLink); !problem.empty()) return Refused(problem);

  // Up to one byte more than the limit, which tells a file that grew past it.
  ProfileFileRead read{ProfileFileRead::Status::kRead, {}, {}};
  read.content.resize(static_cast<size_t>(st.st_size) + 1);
  size_t done = 0;
  for (;;) {
    if (done == read.content.size()) {
      if (done > kMaxProfileSize) break;
      read.content.resize(std::min(2 * done, kMaxProfileSize + 1));
    }
    const ssize_t n = ::read(*fd, read.content.data() + done, read.content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refused(CannotRead(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > kMaxProfileSize) return Refused(std::string("is larger than 1 MiB") + kNotUsed);
  read.content.resize(done);
  return read;
}

}  // namespace

ProfileFileRead ReadProfileFile(const std::string& path) { return ReadFile(path, false); }

std::string ReplaceProfileFile(const std::string& path,
                               const std::function<std::string(const std::string&)>& change) {
  // The file to replace: the path itself, or the final target of a link there.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return CannotWrite(errno);
    const fs::path folder = fs::path(path).parent_path();
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    if (error) return CannotWrite(error.value());
  } else if (S_ISLNK(st.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    if (!real) {
      // The same words as a read's, so that the cause is told once.
      return errno == ENOENT ? ReadProfileFile(path).problem : CannotWrite(errno);
    }
    target = real.get();
  }

  fs::path folder = fs::path(target).parent_path();
  if (folder.empty()) folder = ".";
  const Fd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd) return CannotWrite(errno);
  if (!LockFolder(*folderFd)) {
    return "could not be written (another process keeps its folder locked): it stays as it was";
  }
  // What a QSettings writer killed in the middle of a write left there.
  RemoveAbandonedWrite(target, kQtLockCreationGrace);

  const ProfileFileRead current = ReadFile(target, target != path);
  if (current.status == ProfileFileRead::Status::kRefused) return current.problem;
  const bool exists = current.status == ProfileFileRead::Status::kRead;
  if (exists) {
    // A file its owner made read-only stays as it is, though its folder would let
    // a rename replace it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return CannotWrite(errno);
    if (::stat(target.c_str(), &st) != 0) return CannotWrite(errno);
  }
  const std::string content = change(current.content);

  const std::string copy = target + ".saving";
  ::unlink(copy.c_str());  // a killed writer's
  const int copyFd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            exists ? 0600 : 0666);
  if (copyFd < 0) return CannotWrite(errno);
  int error = 0;
  if (exists && ::fchmod(copyFd, st.st_mode & 07777) != 0) {
    error = errno;  // the copy keeps the file's permissions, or is not used
  } else if (!WriteAll(copyFd, content) || ::fsync(copyFd) != 0) {
    error = errno;
  }
  if (::close(copyFd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(copy.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(copy.c_str());
    return CannotWrite(error);
  }
  // The rename has replaced the file for every reader; this makes it last a
  // power cut. A failure here cannot undo it, so it is not a failed write.
  ::fsync(*folderFd);
  return {};
}
