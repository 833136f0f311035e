#pragma once
// UTF-8 text to code page 932 bytes, with an error that names the first
// character that cannot be converted.

#include <string>
#include <string_view>

struct Cp932Encoding {
  bool ok = false;
  std::string bytes;  // the code page 932 bytes when ok
  std::string error;  // else why not, e.g. "U+1F600 '😀' has no code page 932 form"
};

Cp932Encoding EncodeCp932(std::string_view utf8);
