#include "window/cp932_text.h"

#include <iconv.h>

#include "board/sjis.h"

namespace {

constexpr char16_t kByteEscape = 0xF700;  // U+F780 to U+F7FF stand for bytes 0x80 to 0xFF

// One iconv descriptor, converting one whole character at a time.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts in[0, inLength) into out; false when it has no counterpart.
  bool Convert(const char* in, size_t inLength, char* out, size_t& outLength) {
    if (!valid()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state per character
    char* inPtr = const_cast<char*>(in);
    char* outPtr = out;
    size_t outLeft = outLength;
    const bool ok = iconv(cd_, &inPtr, &inLength, &outPtr, &outLeft) != static_cast<size_t>(-1) &&
                    inLength == 0;
    outLength -= outLeft;
    return ok;
  }

 private:
  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t cd_;
};

}  // namespace

QString Cp932ToQString(std::string_view bytes) {
  Converter toUtf16("UTF-16LE", "CP932");
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      text.append(QChar(b));
      ++i;
      continue;
    }
    if (IsSjisLeadByte(b) && i + 1 == bytes.size()) break;  // a pair cut in half
    const size_t length = IsSjisLeadByte(b) ? 2 : 1;
    char16_t unit[2];
    size_t outLength = sizeof unit;
    if (toUtf16.Convert(bytes.data() + i, length, reinterpret_cast<char*>(unit), outLength) &&
        outLength == 2) {
      text.append(QChar(unit[0]));
      i += length;
    } else {
      text.append(QChar(kByteEscape + b));  // the lead byte alone; its trail follows on its own
      ++i;
    }
  }
  return text;
}

std::string QStringToCp932(const QString& text) {
  Converter toCp932("CP932", "UTF-16LE");
  std::string bytes;
  bytes.reserve(static_cast<size_t>(text.size()) * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < 0x80) {
      bytes.push_back(static_cast<char>(c));
      continue;
    }
    if (c >= kByteEscape + 0x80 && c <= kByteEscape + 0xFF) {
      bytes.push_back(static_cast<char>(c - kByteEscape));
      continue;
    }
    char out[4];
    size_t outLength = sizeof out;
    const bool surrogatePair = text[i].isHighSurrogate();
    if (!surrogatePair &&
        toCp932.Convert(reinterpret_cast<const char*>(&c), 2, out, outLength)) {
      bytes.append(out, outLength);
    } else {
      bytes.push_back('?');
      if (surrogatePair && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
    }
  }
  return bytes;
}
