#include "board/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace {

// One iconv conversion descriptor. Descriptors are not thread-safe, so every
// thread keeps its own (see Handle); opening one per call would cost more than
// the conversion of a single glyph code.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  struct Result {
    std::string out;
    bool complete = false;  // every input byte was converted
    size_t stoppedAt = 0;   // input offset of the first byte not converted
  };

  // Converts in as far as it is valid. maxOut > 0 stops after that many output
  // bytes (to take a single character).
  Result Convert(std::string_view in, size_t maxOut = 0) {
    Result r;
    if (!ok()) return r;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    r.out.resize(maxOut > 0 ? maxOut : in.size() * 3 + 4);
    size_t written = 0;
    for (;;) {
      char* dst = r.out.data() + written;
      size_t dstLeft = r.out.size() - written;
      const size_t n = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      written = r.out.size() - dstLeft;
      if (n != static_cast<size_t>(-1)) break;
      if (errno != E2BIG || maxOut > 0) break;  // EILSEQ, EINVAL (cut short) or full
      r.out.resize(r.out.size() * 2);
    }
    r.out.resize(written);
    r.stoppedAt = in.size() - srcLeft;
    r.complete = srcLeft == 0;
    return r;
  }

 private:
  iconv_t cd_;
};

enum class Direction { kCp932ToUtf8, kUtf8ToCp932, kCp932ToUtf32, kUtf8ToUtf32 };

Converter& Handle(Direction d) {
  thread_local Converter toUtf8("UTF-8", "CP932");
  thread_local Converter toCp932("CP932", "UTF-8");
  thread_local Converter cp932ToUtf32("UTF-32BE", "CP932");
  thread_local Converter utf8ToUtf32("UTF-32BE", "UTF-8");
  switch (d) {
    case Direction::kCp932ToUtf8:
      return toUtf8;
    case Direction::kUtf8ToCp932:
      return toCp932;
    case Direction::kCp932ToUtf32:
      return cp932ToUtf32;
    case Direction::kUtf8ToUtf32:
      break;
  }
  return utf8ToUtf32;
}

char32_t FromUtf32Be(std::string_view four) {
  char32_t c = 0;
  for (unsigned char b : four) c = c << 8 | b;
  return c;
}

}  // namespace

char32_t Cp932CodeToUnicode(uint32_t code) {
  if (code > 0xFFFF) return 0;
  char bytes[2];
  size_t length = 0;
  if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
  bytes[length++] = static_cast<char>(code & 0xFF);
  // Room for two characters, so that a pair of two single-byte characters shows.
  const auto r = Handle(Direction::kCp932ToUtf32).Convert({bytes, length}, 8);
  if (!r.complete || r.out.size() != 4) return 0;
  return FromUtf32Be(r.out);
}

std::optional<std::string> Cp932ToUtf8(std::string_view cp932) {
  auto r = Handle(Direction::kCp932ToUtf8).Convert(cp932);
  if (!r.complete) return std::nullopt;
  return std::move(r.out);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8, Cp932EncodeError* error) {
  auto r = Handle(Direction::kUtf8ToCp932).Convert(utf8);
  if (r.complete) return std::move(r.out);
  if (error != nullptr) {
    error->offset = r.stoppedAt;
    const auto c = Handle(Direction::kUtf8ToUtf32).Convert(utf8.substr(r.stoppedAt), 4);
    error->character = c.out.size() == 4 ? FromUtf32Be(c.out) : 0;
  }
  return std::nullopt;
}
