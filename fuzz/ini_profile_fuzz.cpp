// Profile reading from arbitrary file contents: the input becomes the INI file,
// and every entry of the board's table (and the allow list) is read from it.
//
// Checked: reads leave the file alone; a string read holds no NUL; an [MQTT]
// entry read as text is UTF-8 without NUL, or empty and named; every value
// read comes back unchanged after it is written to a fresh profile; an allow
// list that parses comes back from its own printed form; a write of one entry
// into the file itself leaves every other entry reading as before.

#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "remote/allow_list.h"
#include "settings/ini_profile.h"
#include "settings/ini_profile_file.h"
#include "settings/ini_profile_text.h"
#include "settings/profile_entries.h"
#include "settings/remote_entries.h"

namespace {

namespace pe = profile_entry;

struct Entry {
  const char* section;
  const char* entry;
};

constexpr Entry kIntEntries[] = {
    {pe::kFontSection, pe::kHeight},        {pe::kFontSection, pe::kWidth},
    {pe::kFontSection, pe::kEscapement},    {pe::kFontSection, pe::kOrientation},
    {pe::kFontSection, pe::kWeight},        {pe::kFontSection, pe::kItalic},
    {pe::kFontSection, pe::kUnderline},     {pe::kFontSection, pe::kStrikeOut},
    {pe::kFontSection, pe::kCharSet},       {pe::kFontSection, pe::kOutPrecision},
    {pe::kFontSection, pe::kClipPrecision}, {pe::kFontSection, pe::kQuality},
    {pe::kFontSection, pe::kPitchAndFamily}, {pe::kDataSection, pe::kSpeed},
    {pe::kDataSection, pe::kColor},         {pe::kDataSection, pe::kPort},
};
constexpr Entry kStringEntries[] = {
    {pe::kFontSection, pe::kFaceName},
    {pe::kDataSection, pe::kComment},
    {pe::kRemoteSection, pe::kAllow},
};
constexpr int32_t kIntDefault = 777;
const std::string kStringDefault = "(default)";

const QTemporaryDir& Folder() {
  static const QTemporaryDir folder;
  return folder;
}

std::string PathIn(const char* name) { return Folder().filePath(name).toStdString(); }

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Printed(const AllowList& list) {
  std::string text;
  for (const Ipv4Network& n : list.networks()) {
    if (!text.empty()) text += ", ";
    for (int shift = 24; shift >= 0; shift -= 8) {
      text += std::to_string(n.address >> shift & 0xFF);
      text += shift > 0 ? "." : "";
    }
    text += "/" + std::to_string(n.prefixLength);
  }
  return text;
}

void CheckAllowList(const std::string& entry) {
  const Result<AllowList> list = ParseAllowList(entry);
  if (!list || list->AllowsEveryone()) return;
  FUZZ_CHECK(!list->networks().empty());
  const Result<AllowList> again = ParseAllowList(Printed(*list));
  FUZZ_CHECK(again && again->networks() == list->networks());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = PathIn("fuzzed.ini");
  WriteFile(path, data, size);
  IniProfile profile(path);
  std::vector<int32_t> ints;
  for (const Entry& e : kIntEntries) ints.push_back(profile.GetProfileInt(e.section, e.entry, kIntDefault));
  std::vector<std::string> strings;
  for (const Entry& e : kStringEntries) {
    strings.push_back(profile.GetProfileString(e.section, e.entry, kStringDefault));
    FUZZ_CHECK(strings.back().find('\0') == std::string::npos);
  }
  FUZZ_CHECK(ReadFile(path) == std::string(reinterpret_cast<const char*>(data), size));
  CheckAllowList(strings.back());
  const MqttEntries mqtt = ReadMqttEntries(profile);
  const std::pair<const char*, const std::string*> texts[] = {
      {pe::kMqttUrl, &mqtt.url},           {pe::kMqttTopic, &mqtt.topic},
      {pe::kMqttGroup, &mqtt.group},       {pe::kMqttUsername, &mqtt.username},
      {pe::kMqttPassword, &mqtt.password}, {pe::kMqttPasswordFile, &mqtt.passwordFile},
      {pe::kMqttCafile, &mqtt.cafile},     {pe::kMqttClientId, &mqtt.clientId}};
  for (const auto& [name, text] : texts) {
    FUZZ_CHECK(IsUtf8Text(*text) && text->find('\0') == std::string::npos);
    if (mqtt.unreadable == name) FUZZ_CHECK(text->empty());
  }

  // What was read, written to a fresh profile and read back.
  const std::string copyPath = PathIn("copy.ini");
  std::remove(copyPath.c_str());
  IniProfile copy(copyPath);
  for (size_t i = 0; i < std::size(kIntEntries); ++i) {
    FUZZ_CHECK(copy.WriteProfileInt(kIntEntries[i].section, kIntEntries[i].entry, ints[i]));
  }
  for (size_t i = 0; i < std::size(kStringEntries); ++i) {
    FUZZ_CHECK(copy.WriteProfileString(kStringEntries[i].section, kStringEntries[i].entry, strings[i]));
  }
  for (size_t i = 0; i < std::size(kIntEntries); ++i) {
    FUZZ_CHECK(copy.GetProfileInt(kIntEntries[i].section, kIntEntries[i].entry, 0) == ints[i]);
  }
  for (size_t i = 0; i < std::size(kStringEntries); ++i) {
    FUZZ_CHECK(copy.GetProfileString(kStringEntries[i].section, kStringEntries[i].entry, "") == strings[i]);
  }

  // One entry written into the file itself; the others read as before.
  if (size > kMaxProfileSize) return 0;
  FUZZ_CHECK(profile.WriteProfileInt(pe::kDataSection, pe::kColor, 3));
  for (size_t i = 0; i < std::size(kIntEntries); ++i) {
    const bool written = kIntEntries[i].entry == pe::kColor;
    FUZZ_CHECK(profile.GetProfileInt(kIntEntries[i].section, kIntEntries[i].entry, kIntDefault) ==
               (written ? 3 : ints[i]));
  }
  for (size_t i = 0; i < std::size(kStringEntries); ++i) {
    FUZZ_CHECK(profile.GetProfileString(kStringEntries[i].section, kStringEntries[i].entry,
                                        kStringDefault) == strings[i]);
  }
  return 0;
}
