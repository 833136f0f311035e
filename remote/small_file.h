#pragma once
// A small file that a setting names (a password file, a CA certificate), read
// by the profile's own rule: only a regular file, opened without blocking, to at
// most a given size. A device, a FIFO, a folder or a larger file is refused
// before anything blocks or fills the memory.

#include <cstddef>
#include <string>

#include "board/result.h"

// The file's bytes, or why not ("is not a regular file but a FIFO", "does not exist").
Result<std::string> ReadSmallFile(const std::string& path, size_t maxSize);
