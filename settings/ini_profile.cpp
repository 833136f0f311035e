#include "settings/ini_profile.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QVariant>

#include "board/codepage.h"
#include "settings/abandoned_write.h"

namespace {

// How long an empty lock file that nobody has locked may be a live writer's.
constexpr std::chrono::milliseconds kLockCreationGrace{200};

// Profile strings, like the C strings they stand for, end at their first NUL.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

QString SettingsKey(std::string_view section, std::string_view entry) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + u'/' +
         QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

// Decimal digits with an optional minus sign, from INT32_MIN to UINT32_MAX;
// values above INT32_MAX keep their low 32 bits.
std::optional<int32_t> ParseStoredInt(const QByteArray& text) {
  int64_t value = 0;
  const char* end = text.constData() + text.size();
  const auto [ptr, error] = std::from_chars(text.constData(), end, value);
  if (error != std::errc() || ptr != end || text.isEmpty()) return std::nullopt;
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// How a string is stored: as text when its bytes convert to Unicode and back
// unchanged, else as the bytes themselves.
QVariant StoredString(std::string_view bytes) {
  if (const auto unicode = Cp932ToUtf8(bytes)) {
    if (Utf8ToCp932(*unicode) == bytes) {
      return QString::fromUtf8(unicode->data(), static_cast<qsizetype>(unicode->size()));
    }
  }
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// False when the file holds bytes that are not UTF-8. Such a file was not
// written by a profile (nor saved as UTF-8 by a person), and QSettings would
// read its values with those bytes replaced or silently dropped, so none of its
// entries is taken. A missing or unreadable file passes: QSettings reads it as
// empty.
bool FileIsUtf8(const QString& filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return true;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = utf8.decode(file.readAll());  // decoding happens on conversion
  return !utf8.hasError();
}

}  // namespace

IniProfile::IniProfile(std::string filePath, Reporter)
    : filePath_(std::move(filePath)), qtFilePath_(QFile::decodeName(filePath_.c_str())) {}

int32_t IniProfile::GetProfileInt(std::string_view section, std::string_view entry,
                                  int32_t defaultValue) {
  std::lock_guard lock(mutex_);
  if (qtFilePath_.isEmpty() || !FileIsUtf8(qtFilePath_)) return defaultValue;
  const QSettings settings(qtFilePath_, QSettings::IniFormat);
  const QVariant stored = settings.value(SettingsKey(section, entry));
  switch (stored.metaType().id()) {
    case QMetaType::QString:  // as read from the file
    case QMetaType::Int:      // as this process wrote it
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return ParseStoredInt(stored.toString().toUtf8()).value_or(defaultValue);
    default:
      return defaultValue;
  }
}

std::string IniProfile::GetProfileString(std::string_view section, std::string_view entry,
                                         const std::string& defaultValue) {
  std::lock_guard lock(mutex_);
  if (qtFilePath_.isEmpty() || !FileIsUtf8(qtFilePath_)) return defaultValue;
  const QSettings settings(qtFilePath_, QSettings::IniFormat);
  const QVariant stored = settings.value(SettingsKey(section, entry));
  switch (stored.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::QStringList: {
      // An unquoted value with commas reads as a list: its items come back
      // joined by ", ", so that "a, b" typed by hand reads as that text.
      const QByteArray utf8 = stored.toStringList().join(u", ").toUtf8();
      return Utf8ToCp932(UpToNul(utf8.toStdString())).value_or(defaultValue);
    }
    case QMetaType::QByteArray:
      return std::string(UpToNul(stored.toByteArray().toStdString()));
    default:
      return defaultValue;
  }
}

bool IniProfile::WriteProfileInt(std::string_view section, std::string_view entry,
                                 int32_t value) {
  return Write(SettingsKey(section, entry), QVariant(static_cast<int>(value)));
}

bool IniProfile::WriteProfileString(std::string_view section, std::string_view entry,
                                    const std::string& value) {
  return Write(SettingsKey(section, entry), StoredString(UpToNul(value)));
}

bool IniProfile::Write(const QString& key, const QVariant& value) {
  std::lock_guard lock(mutex_);
  if (qtFilePath_.isEmpty()) return false;
  // A program killed in the middle of a write may have left its lock and copy.
  RemoveAbandonedWrite(filePath_, kLockCreationGrace);
  QSettings settings(qtFilePath_, QSettings::IniFormat);
  settings.setValue(key, value);
  settings.sync();
  switch (settings.status()) {
    case QSettings::NoError:
      return true;
    case QSettings::FormatError: {
      // The file was malformed when it was read. QSettings keeps only its first
      // error, so a fresh object tells whether the write went through: a write
      // that failed is still pending and is tried, and reported, again.
      QSettings check(qtFilePath_, QSettings::IniFormat);
      check.sync();
      return check.status() == QSettings::NoError;
    }
    default:
      return false;
  }
}
