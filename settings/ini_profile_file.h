#pragma once
// Reading and replacing the profile file, so that no failure harms it or
// another file. Paths are bytes, used as given (they need not be UTF-8).
//
// Only a regular file of at most kMaxProfileSize bytes is read, after
// following links; anything else (a device, FIFO, socket or folder, a link
// whose target does not exist, a larger file) is neither opened for reading nor
// replaced, so that nothing blocks and nothing is read without limit.
//
// Replacing writes the whole new content to "<file>.saving" beside the final
// target (a link's target is replaced in its own folder, as editors do, and the
// link stays), checks every write, fsync and close, and renames the copy over
// the target. Any failure removes the copy and leaves the target byte for byte
// as it was. Writers of this kind take flock() on the target's folder for the
// whole read-change-rename, so that two processes' writes neither mix nor get
// lost; the lock goes with the process, and a copy that a killed writer left is
// replaced by the next one.

#include <cstddef>
#include <functional>
#include <string>

inline constexpr size_t kMaxProfileSize = size_t{1} << 20;  // 1 MiB

struct ProfileFileRead {
  enum class Status {
    kRead,     // content holds the file
    kMissing,  // no file at the path: a profile not written yet
    kRefused,  // problem says why the file is not read
  };
  Status status = Status::kMissing;
  std::string content;
  std::string problem;  // the same text for reads and writes of the same cause
};

ProfileFileRead ReadProfileFile(const std::string& path);

// Reads the file (as ReadProfileFile; "" when it is missing), and replaces it
// with change(content), creating its folders when it is missing. Returns "" when
// the new content is on disk, else the problem: then the file is as it was.
// A refused file is not replaced, and its problem is ReadProfileFile's.
std::string ReplaceProfileFile(const std::string& path,
                               const std::function<std::string(const std::string&)>& change);
