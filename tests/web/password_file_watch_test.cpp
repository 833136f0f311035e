// The password file watched: a new password, whether written in place (even
// within the same timestamp) or put in by a rename, is taken at the next
// check and said to be a change; a file touched with the same password is
// none; a removed or emptied file leaves no password, said once, and its
// return is taken.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/web/temp_folder.h"
#include "web/password_file_watch.h"
#include "web/web_settings.h"

namespace {

TEST(PasswordFileWatch, EachChangeOfThePasswordIsTakenAtTheNextCheck) {
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.Write("password", "first\n");
  PasswordFileWatch watch(path, Sha256Of("first"));
  PasswordFileWatch::Now now = watch.Check();
  EXPECT_FALSE(now.changed);
  EXPECT_EQ(now.digest, Sha256Of("first"));

  // In place, the same size, at once: within the file's timestamp granularity.
  folder.Write("password", "other\n");
  now = watch.Check();
  EXPECT_TRUE(now.changed);
  EXPECT_EQ(now.digest, Sha256Of("other"));
  EXPECT_FALSE(watch.Check().changed);

  // The same password written again: no change.
  folder.Write("password", "other\r\nsecond line\n");
  EXPECT_FALSE(watch.Check().changed);

  // As an editor saves: a new file renamed over the old.
  const std::string fresh = folder.Write("password.new", "sha256:" + std::string(64, 'a') + "\n");
  ASSERT_EQ(std::rename(fresh.c_str(), path.c_str()), 0);
  now = watch.Check();
  EXPECT_TRUE(now.changed);
  std::array<unsigned char, 32> aa{};
  aa.fill(0xaa);
  EXPECT_EQ(now.digest, aa);

  // Removed: no password at all, said once.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  now = watch.Check();
  EXPECT_TRUE(now.changed);
  EXPECT_FALSE(now.digest);
  EXPECT_EQ(now.problem, "password_file \"" + path + "\" does not exist");
  now = watch.Check();
  EXPECT_FALSE(now.digest);
  EXPECT_TRUE(now.problem.empty());

  // Back: taken again, and said so.
  folder.Write("password", "third\n");
  now = watch.Check();
  EXPECT_EQ(now.digest, Sha256Of("third"));
  EXPECT_TRUE(now.readAgain);

  // Emptied: no password either.
  folder.Write("password", "");
  now = watch.Check();
  EXPECT_FALSE(now.digest);
  EXPECT_NE(now.problem.find("no password"), std::string::npos) << now.problem;
}

TEST(PasswordFileWatch, WithoutAFileTheDigestStays) {
  PasswordFileWatch watch("", Sha256Of("set"));
  EXPECT_EQ(watch.Check().digest, Sha256Of("set"));
  EXPECT_FALSE(watch.Check().changed);
}

}  // namespace
