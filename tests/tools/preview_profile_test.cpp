// The preview's view of the board's profile: overrides win, writes never arrive.

#include "tools/preview_profile.h"

#include <gtest/gtest.h>

#include "settings/memory_profile.h"

namespace {

TEST(PreviewProfile, ReadsOverridesBeforeTheStoredEntriesAndDropsEveryWrite) {
  MemoryProfile stored;
  stored.Set("Data", "color", 2);
  stored.Set("Data", "commentspeed", 9);
  stored.Set("Font32", "lfFaceName", std::string("IPAGothic"));
  PreviewProfile profile(stored);
  profile.Override("Data", "color", 5);
  profile.Override("Font32", "lfFaceName", std::string("IPAPGothic"));

  EXPECT_EQ(profile.GetProfileInt("Data", "color", 0), 5);
  EXPECT_EQ(profile.GetProfileString("Font32", "lfFaceName", "x"), "IPAPGothic");
  EXPECT_EQ(profile.GetProfileInt("Data", "commentspeed", 50), 9);
  EXPECT_EQ(profile.GetProfileInt("Data", "port", 8500), 8500);
  // An override is of one type: a read of the other type goes to the stored entry.
  EXPECT_EQ(profile.GetProfileString("Data", "color", "none"), "none");

  EXPECT_FALSE(profile.WriteProfileInt("Data", "color", 1));
  EXPECT_FALSE(profile.WriteProfileString("Font32", "lfFaceName", "IPAMincho"));
  EXPECT_TRUE(stored.writes().empty());
  EXPECT_EQ(profile.GetProfileInt("Data", "color", 0), 5);
}

}  // namespace
