#include "settings/ini_profile_text.h"

#include <algorithm>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include "board/codepage.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of the text and what it is.
struct Line {
  enum class Kind { kOther, kSection, kEntry };
  Kind kind = Kind::kOther;
  size_t begin = 0;        // first byte
  size_t end = 0;          // end of the content: the line end ("\r\n", "\n") or the text's end
  size_t next = 0;         // first byte of the next line
  std::string_view name;   // kSection: the section; kEntry: the key
  std::string_view value;  // kEntry: what follows "="
};

// Calls visit(line) for each line in order.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
  size_t begin = 0;
  // A byte order mark before the first line is not part of it.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") begin = 3;
  while (begin < text.size()) {
    Line line;
    line.begin = begin;
    const size_t newline = text.find('\n', begin);
    line.next = newline == std::string_view::npos ? text.size() : newline + 1;
    line.end = newline == std::string_view::npos ? text.size() : newline;
    if (line.end > begin && text[line.end - 1] == '\r') --line.end;
    const std::string_view content = text.substr(begin, line.end - begin);
    const std::string_view trimmed = Trimmed(content);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#') {
      // blank or a note
    } else if (trimmed.front() == '[') {
      line.kind = Line::Kind::kSection;
      const size_t close = trimmed.find(']');
      line.name = Trimmed(trimmed.substr(1, close == std::string_view::npos ? close : close - 1));
    } else if (const size_t equals = content.find('='); equals != std::string_view::npos) {
      line.kind = Line::Kind::kEntry;
      line.name = Trimmed(content.substr(0, equals));
      line.value = content.substr(equals + 1);
    }
    visit(line);
    begin = line.next;
  }
}

// Where an entry of a section stands, or would go.
struct Place {
  std::optional<Line> entry;           // the entry's last line
  std::optional<size_t> afterSection;  // the end of the last line of the section's last block
                                       // that is its header or an entry
  std::string_view lineEnd = "\n";     // the line end used there
};

Place FindPlace(std::string_view text, std::string_view section, std::string_view key) {
  Place place;
  bool inSection = false;
  ForEachLine(text, [&](const Line& line) {
    if (line.kind == Line::Kind::kSection) {
      inSection = line.name == section;
    }
    if (!inSection || line.kind == Line::Kind::kOther) return;
    if (line.kind == Line::Kind::kEntry && line.name == key) place.entry = line;
    place.afterSection = line.next;
    // The text's last line may have no line end, or a lone "\r" that ends no line.
    const bool ended = line.next > line.end && text[line.next - 1] == '\n';
    place.lineEnd = ended ? text.substr(line.end, line.next - line.end) : "\n";
  });
  return place;
}

}  // namespace

std::vector<std::string> IniSectionNames(std::string_view text) {
  std::vector<std::string> names;
  ForEachLine(text, [&](const Line& line) {
    if (line.kind != Line::Kind::kSection) return;
    if (std::find(names.begin(), names.end(), line.name) == names.end()) names.emplace_back(line.name);
  });
  return names;
}

std::string RemoveIniSections(std::string_view text, const std::function<bool(std::string_view)>& drop) {
  // Each line belongs to the section above it; blank lines just before a header
  // belong to the section they set apart, so that they go with it and a section
  // dropped and added again leaves no blank line behind.
  struct Owned {
    size_t begin, next;
    bool blank;
    int section;  // index into dropped; -1 for the lines before the first header
  };
  std::vector<Owned> lines;
  std::vector<bool> dropped;
  ForEachLine(text, [&](const Line& line) {
    if (line.kind == Line::Kind::kSection) {
      dropped.push_back(drop(line.name));
      const int header = static_cast<int>(dropped.size()) - 1;
      for (auto it = lines.rbegin(); it != lines.rend() && it->blank; ++it) it->section = header;
    }
    const bool blank = line.kind == Line::Kind::kOther && Trimmed(text.substr(line.begin, line.end - line.begin)).empty();
    lines.push_back({line.begin, line.next, blank, static_cast<int>(dropped.size()) - 1});
  });
  // What precedes the first line (a byte order mark) stays.
  std::string kept(text.substr(0, lines.empty() ? text.size() : lines.front().begin));
  for (const Owned& line : lines) {
    if (line.section < 0 || !dropped[static_cast<size_t>(line.section)]) {
      kept.append(text.substr(line.begin, line.next - line.begin));
    }
  }
  return kept;
}

namespace {

// The value's items as QSettings reads them: escapes resolved, blanks and quotes
// removed; more than one item only when unquoted commas separate them, unless
// commasAreText.
QStringList UnescapedItems(const QString& raw, bool* isList, bool commasAreText = false) {
  QStringList items;
  QString current;
  bool inQuotes = false;
  bool quoted = false;  // the current item has a quoted part
  qsizetype keep = 0;   // trailing blanks before this position stay (they were escaped)
  qsizetype i = 0;
  const qsizetype n = raw.size();
  const auto skipBlanks = [&] {
    while (i < n && (raw[i] == u' ' || raw[i] == u'\t')) ++i;
    keep = current.size();
  };
  const auto chopBlanks = [&] {
    if (quoted) return;
    while (current.size() > keep && (current.back() == u' ' || current.back() == u'\t')) {
      current.chop(1);
    }
  };
  const auto hexDigit = [](QChar c) -> int {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
  };
  *isList = false;
  skipBlanks();
  while (i < n) {
    const QChar c = raw[i];
    if (c == u'\\') {
      ++i;
      if (i >= n) break;
      const char16_t e = raw[i++].unicode();
      switch (e) {
        case 'a': current += u'\a'; break;
        case 'b': current += u'\b'; break;
        case 'f': current += u'\f'; break;
        case 'n': current += u'\n'; break;
        case 'r': current += u'\r'; break;
        case 't': current += u'\t'; break;
        case 'v': current += u'\v'; break;
        case '"': case '?': case '\'': case '\\': current += QChar(e); break;
        case 'x': {
          if (i >= n || hexDigit(raw[i]) < 0) break;  // "\x" alone stands for nothing
          uint32_t code = 0;
          for (; i < n && hexDigit(raw[i]) >= 0; ++i) {
            code = (code << 4 | hexDigit(raw[i])) & 0xFFFFFF;
          }
          current += QChar(static_cast<char16_t>(code));
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            uint32_t code = e - '0';
            for (; i < n && raw[i] >= u'0' && raw[i] <= u'7'; ++i) {
              code = (code << 3 | (raw[i].unicode() - '0')) & 0xFFFFFF;
            }
            current += QChar(static_cast<char16_t>(code));
          }
          // any other escaped character stands for nothing
          break;
      }
      keep = current.size();
    } else if (c == u'"') {
      ++i;
      quoted = true;
      inQuotes = !inQuotes;
      if (!inQuotes) skipBlanks();
    } else if (c == u',' && !inQuotes && !commasAreText) {
      chopBlanks();
      items.append(current);
      current.clear();
      quoted = false;
      *isList = true;
      ++i;
      skipBlanks();
    } else {
      current += c;
      ++i;
    }
  }
  chopBlanks();
  items.append(current);
  return items;
}

// What QSettings makes of one read item: nullopt for a value of another type;
// *isBytes tells a @ByteArray(...).
std::optional<QString> ItemValue(const QString& item, bool* isBytes) {
  *isBytes = false;
  if (!item.startsWith(u'@')) return item;
  if (item.startsWith(u"@@")) return item.mid(1);
  if (item.endsWith(u')')) {
    if (item.startsWith(u"@ByteArray(")) {
      *isBytes = true;
      return item.mid(11, item.size() - 12);
    }
    for (const char16_t* type : {u"@Invalid(", u"@Variant(", u"@DateTime(", u"@Rect(", u"@Size(",
                                 u"@Point(", u"@Color("}) {
      if (item.startsWith(QStringView(type))) return std::nullopt;
    }
  }
  return item;
}

// Bytes held one per character; nullopt when a character is above 0xFF.
std::optional<std::string> Latin1Bytes(const QString& s) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(s.size()));
  for (const QChar c : s) {
    if (c.unicode() > 0xFF) return std::nullopt;
    bytes += static_cast<char>(c.unicode());
  }
  return bytes;
}

bool IsUtf8(std::string_view bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text =
      utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return !utf8.hasError();
}

// QSettings' escaped form of one string. asBytes: every character is a byte, and
// those from 0x7F on are escaped too (the @ByteArray form).
QString EscapedString(const QString& s, bool asBytes) {
  QString out;
  bool needsQuotes = false;
  bool escapeNextIfHexDigit = false;  // after a \x escape, which would swallow it
  for (const QChar qc : s) {
    const char16_t c = qc.unicode();
    if (c == ';' || c == ',' || c == '=') needsQuotes = true;
    if (escapeNextIfHexDigit &&
        ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
      out += QStringLiteral("\\x") + QString::number(c, 16);
      continue;
    }
    escapeNextIfHexDigit = false;
    switch (c) {
      case '\0': out += u"\\0"; escapeNextIfHexDigit = true; break;
      case '\a': out += u"\\a"; break;
      case '\b': out += u"\\b"; break;
      case '\f': out += u"\\f"; break;
      case '\n': out += u"\\n"; break;
      case '\r': out += u"\\r"; break;
      case '\t': out += u"\\t"; break;
      case '\v': out += u"\\v"; break;
      case '"': out += u"\\\""; break;
      case '\\': out += u"\\\\"; break;
      default:
        if (c <= 0x1F || (asBytes && c >= 0x7F)) {
          out += QStringLiteral("\\x") + QString::number(c, 16);
          escapeNextIfHexDigit = true;
        } else {
          out += qc;
        }
    }
  }
  if (needsQuotes || out.startsWith(u' ') || out.endsWith(u' ')) out = u'"' + out + u'"';
  return out;
}

}  // namespace

std::optional<std::string_view> FindIniEntry(std::string_view text, std::string_view section,
                                             std::string_view key) {
  const Place place = FindPlace(text, section, key);
  if (!place.entry) return std::nullopt;
  return place.entry->value;
}

std::string SetIniEntry(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view encodedValue) {
  const Place place = FindPlace(text, section, key);
  std::string line = std::string(key) + "=" + std::string(encodedValue);
  std::string result;
  if (place.entry) {
    result.append(text.substr(0, place.entry->begin));
    result.append(line);
    result.append(text.substr(place.entry->end));
  } else if (place.afterSection) {
    const size_t at = *place.afterSection;
    result.append(text.substr(0, at));
    // The section's last line may be the text's last, without a line end.
    if (at == text.size() && !text.empty() && text.back() != '\n') result.append(place.lineEnd);
    result.append(line).append(place.lineEnd);
    result.append(text.substr(at));
  } else {
    // A new section ends its lines as the text's first line ends, so that a
    // file saved with Windows line ends keeps them throughout.
    const size_t firstEnd = text.find('\n');
    const std::string_view lineEnd = firstEnd != std::string_view::npos && firstEnd > 0 && text[firstEnd - 1] == '\r'
                                         ? std::string_view("\r\n")
                                         : std::string_view("\n");
    result.append(text);
    // A lone "\r" at the end becomes a whole Windows line end.
    if (!text.empty() && text.back() != '\n') result.append(text.back() == '\r' ? "\n" : lineEnd);
    if (!text.empty()) result.append(lineEnd);  // a blank line between sections
    result.append("[").append(section).append("]").append(lineEnd).append(line).append(lineEnd);
  }
  return result;
}

IniValue DecodeIniValue(std::string_view raw) {
  // The characters of the value: Unicode text, or its bytes one per character.
  enum class Origin { kText, kBytes } origin = Origin::kText;
  QString characters;
  if (IsUtf8(raw)) {
    characters = QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
  } else if (const auto utf8 = Cp932ToUtf8(raw)) {
    characters = QString::fromStdString(*utf8);
  } else {
    origin = Origin::kBytes;
    characters = QString::fromLatin1(raw.data(), static_cast<qsizetype>(raw.size()));
  }

  IniValue value;
  const QStringList items = UnescapedItems(characters, &value.isList);
  bool anyBytes = false;
  QStringList parts;
  for (const QString& item : items) {
    // QSettings reads a list with an item that starts with a single "@" as a
    // list of typed values, not of texts.
    if (value.isList && item.startsWith(u'@') && !item.startsWith(u"@@")) return {};
    bool isBytes = false;
    const std::optional<QString> part = ItemValue(item, &isBytes);
    if (!part) return {};
    anyBytes = anyBytes || isBytes;
    parts.append(*part);
  }
  const QString joined = parts.join(u", ");
  if (anyBytes || origin == Origin::kBytes) {
    const std::optional<std::string> bytes = Latin1Bytes(joined);
    if (!bytes) return {};
    value.kind = IniValue::Kind::kBytes;
    value.bytes = *bytes;
    return value;
  }
  const std::optional<std::string> cp932 = Utf8ToCp932(joined.toStdString());
  if (!cp932) return {};
  value.kind = IniValue::Kind::kText;
  value.bytes = *cp932;
  return value;
}

std::optional<std::string> DecodeIniText(std::string_view raw) {
  if (!IsUtf8(raw)) return std::nullopt;
  bool isList = false;
  const QStringList items =
      UnescapedItems(QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size())), &isList, true);
  bool isBytes = false;
  const std::optional<QString> value = ItemValue(items.value(0), &isBytes);
  if (!value) return std::nullopt;
  if (!isBytes) {
    // An escape may stand for a lone surrogate, which has no UTF-8 form.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const QByteArray text = utf8.encode(*value);
    if (utf8.hasError()) return std::nullopt;
    return text.toStdString();
  }
  const std::optional<std::string> bytes = Latin1Bytes(*value);
  if (!bytes || !IsUtf8(*bytes)) return std::nullopt;
  return bytes;
}

bool IsUtf8Text(std::string_view bytes) { return IsUtf8(bytes); }

std::string EncodeIniInt(int32_t value) { return std::to_string(value); }

std::string EncodeIniString(std::string_view cp932) {
  if (const auto unicode = Cp932ToUtf8(cp932)) {
    if (Utf8ToCp932(*unicode) == cp932) {
      QString text = QString::fromStdString(*unicode);
      if (text.startsWith(u'@')) text.prepend(u'@');
      return EscapedString(text, false).toStdString();
    }
  }
  const QString bytes = QStringLiteral("@ByteArray(") +
                        QString::fromLatin1(cp932.data(), static_cast<qsizetype>(cp932.size())) +
                        u')';
  return EscapedString(bytes, true).toStdString();
}
