#include "remote/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

std::string LimitText(size_t n) {
  if (n % (size_t{1} << 20) == 0) return std::to_string(n >> 20) + " MiB";
  if (n % 1024 == 0) return std::to_string(n >> 10) + " KiB";
  return std::to_string(n) + " bytes";
}

Reason CannotRead(int error) { return Reason{"cannot be read (" + std::generic_category().message(error) + ")"}; }

// Why a file found as st is not read; empty when it may be.
std::string ProblemOf(const struct stat& st, bool throughLink, size_t maxSize) {
  if (!S_ISREG(st.st_mode)) {
    return std::string("is not a regular file but ") + KindOf(st.st_mode) + (throughLink ? " (through a link)" : "");
  }
  if (static_cast<uintmax_t>(st.st_size) > maxSize) return "is larger than " + LimitText(maxSize);
  return {};
}

}  // namespace

Result<std::string> ReadSmallFile(const std::string& path, size_t maxSize) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? Reason{"does not exist"} : CannotRead(errno);
  const bool link = S_ISLNK(st.st_mode);
  if (link && ::stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? Reason{"is a link to nothing"} : CannotRead(errno);
  }
  // Decided before opening: opening a FIFO or a device may block or act.
  if (std::string problem = ProblemOf(st, link, maxSize); !problem.empty()) return Reason{problem};
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return CannotRead(errno);
  std::string content;
  // What was opened may have been put there after the look.
  std::string problem = ::fstat(fd, &st) != 0 ? CannotRead(errno).text : ProblemOf(st, link, maxSize);
  if (problem.empty()) {
    // Up to one byte more than the limit, which tells a file that grew past it.
    content.resize(maxSize + 1);
    size_t done = 0;
    while (done < content.size()) {
      const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        problem = CannotRead(errno).text;
        break;
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    if (problem.empty() && done > maxSize) problem = "is larger than " + LimitText(maxSize);
    content.resize(done);
  }
  ::close(fd);
  if (!problem.empty()) return Reason{problem};
  return content;
}
