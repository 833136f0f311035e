#pragma once
// The web password as its file gives it now, so that a changed or removed
// password file ends every session of the old password at once.
//
// Each check looks at the file's status (device, inode, size, change and
// modification times) and reads it again only when that differs from the last
// read's, or when the last read came so soon after a change that another one
// within the file system's timestamp granularity could hide behind it. A file
// that cannot be read gives no digest: nobody can log in until it can. Not
// thread-safe: the web server guards it.

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>

class PasswordFileWatch {
 public:
  using Digest = std::array<unsigned char, 32>;

  // path: the password file, whose digest is initial now (as the settings
  // read it); empty: initial stays the digest.
  PasswordFileWatch(std::string path, std::optional<Digest> initial);

  struct Now {
    std::optional<Digest> digest;  // none: nobody can log in
    bool changed = false;          // another digest than at the last check, or none now
    std::string problem;           // why there is none, when it became none at this check
    bool readAgain = false;        // readable again after a problem, at this check
  };
  Now Check();

 private:
  struct Status {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Status& other) const;
  };
  static Status StatusOf(const std::string& path);

  const std::string path_;
  std::optional<Digest> digest_;
  Status read_{};           // the status the digest was read at
  bool mayHideChange_ = true;  // the read came soon after a change: read again
  bool unreadable_ = false;
};
