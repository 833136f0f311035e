#include "board/cp932_text.h"

#include "board/codepage.h"
#include "board/sjis.h"

namespace {

constexpr char16_t kByteEscape = 0xF700;  // U+F780 to U+F7FF stand for bytes 0x80 to 0xFF

}  // namespace

QString Cp932ToQString(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    if (b < 0x80) {
      text.append(QChar(b));
      ++i;
      continue;
    }
    const size_t length = SjisCharacterLength(bytes, i);
    if (length == 0) break;  // a lone lead byte: a pair cut in half shows nothing
    const bool lead = length == 2;
    const uint32_t code = lead ? b * 256u + static_cast<uint8_t>(bytes[i + 1]) : b;
    if (const char32_t c = Cp932CodeToUnicode(code)) {
      text.append(QString::fromUcs4(&c, 1));
      i += lead ? 2 : 1;
    } else {
      text.append(QChar(kByteEscape + b));  // a lead byte alone: its trail follows on its own
      ++i;
    }
  }
  return text;
}

std::string QStringToCp932(const QString& text) {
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
    const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const std::optional<std::string> code = Utf8ToCp932(text.mid(i, length).toStdString());
    bytes += code ? *code : std::string("?");
    i += length - 1;
  }
  return bytes;
}
