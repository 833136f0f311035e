// Changes kept for a later write make the same file as the writes made one by
// one, and read as that file would.

#include "settings/ini_changes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/ini_profile_text.h"
#include "settings/profile.h"

namespace {

// One write: an entry set, or the numbered sections of a prefix dropped (key empty).
struct Step {
  // When key is empty this holds just the prefix, such as P for [P1] and [P2]; otherwise it is the
  // full section name.
  std::string section;
  std::string key;
  std::string value;
};

// Builds the expected file by running each step over the text the previous step left, so a later
// drop also removes what an earlier step set.
std::string OneByOne(std::string text, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    text = s.key.empty()
               ? RemoveIniSections(text, [&](std::string_view name) { return IsNumberedSection(name, s.section); })
               : SetIniEntry(text, s.section, s.key, s.value);
  }
  return text;
}

// Taken in groups of two steps, as writes are, and the groups added up.
IniChanges Kept(const std::vector<Step>& steps) {
  IniChanges kept;
  // With five steps the groups are 0-1, 2-3 and 4 alone; std::min keeps the last group inside the
  // vector.
  for (size_t i = 0; i < steps.size(); i += 2) {
    IniChanges write;
    for (size_t j = i; j < std::min(i + 2, steps.size()); ++j) {
      if (steps[j].key.empty()) {
        write.DropNumbered(steps[j].section);
      } else {
        write.Set(steps[j].section, steps[j].key, steps[j].value);
      }
    }
    // Order matters here: in the cleared playlist case, P1/m is set in the first group and the
    // drop of P comes in the second, so the merge has to let the later drop win.
    kept.Add(write);
  }
  return kept;
}

TEST(IniChanges, KeptChangesMakeTheFileTheWritesWouldAndReadAsIt) {
  const std::string file = "; mine\n[Data]\ncolor=1\n\n[P1]\nm=old 1\nc=2\n\n[P2]\nm=old 2\n\n[Mine]\nk=v\n";
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // Pairing decides what each case exercises. In "a playlist replaced twice", the second group
  // sets P2/m and then drops P, so a drop also follows a set within one write.
  const Case cases[] = {
      {"one entry set again and again", {{"Data", "color", "2"}, {"Data", "color", "3"}, {"Data", "color", "4"}}},
      {"a new section, then an old one changed", {{"New", "a", "1"}, {"Data", "comment", "x"}, {"New", "a", "2"}}},
      {"a change, then a playlist replaced in one write",
       {{"Data", "color", "7"}, {"Data", "comment", "y"}, {"P", "", ""}, {"P1", "m", "a"}}},
      {"a playlist replaced twice",
       {{"P", "", ""}, {"P1", "m", "a"}, {"P2", "m", "b"}, {"P", "", ""}, {"P1", "m", "c"}}},
      {"a playlist cleared after a change of it", {{"P1", "m", "new"}, {"Data", "color", "5"}, {"P", "", ""}}},
      {"a section added between two replacements",
       {{"P", "", ""}, {"P1", "m", "a"}, {"Taken", "k", "1"}, {"P", "", ""}, {"P1", "m", "b"}, {"Taken", "k", "2"}}},
      {"a section that only looks numbered stays", {{"P", "", ""}, {"Px", "m", "kept"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected = OneByOne(file, c.steps);
    const IniChanges kept = Kept(c.steps);
    EXPECT_EQ(kept.ApplyTo(file), expected);
    // Section names are worked out from the old file's names alone, and must match in order too.
    EXPECT_EQ(kept.SectionNames(IniSectionNames(file)), IniSectionNames(expected));
    // P1/c is never set by a step, so after a drop of P it must read as missing instead of falling
    // back to the old file's 2.
    for (const auto& [section, key] : std::vector<std::pair<std::string, std::string>>{
             {"Data", "color"}, {"P1", "m"}, {"P1", "c"}, {"P2", "m"}, {"New", "a"}, {"Taken", "k"}, {"Mine", "k"}}) {
      SCOPED_TRACE(section + "/" + key);
      const IniChanges::Found found = kept.Find(section, key);
      // Only an untouched entry may be looked up in the old file; any kind other than a value
      // counts as absent.
      const std::optional<std::string_view> read =
          found.kind == IniChanges::Found::Kind::kUntouched ? FindIniEntry(file, section, key)
          : found.kind == IniChanges::Found::Kind::kValue   ? std::optional<std::string_view>(found.value)
                                                            : std::nullopt;
      EXPECT_EQ(read, FindIniEntry(expected, section, key));
    }
  }
  EXPECT_TRUE(IniChanges().empty());
  EXPECT_EQ(IniChanges().ApplyTo(file), file);
}

}  // namespace
