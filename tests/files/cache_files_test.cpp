// The cache directory: where it is by the environment, and files stored in it whole, for the
// user alone, through a rename that replaces whatever was planted under the name.
#include "files/cache_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

TEST(CacheFiles, TheDirectoryFollowsTheEnvironment) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string want;
  } cases[] = {
      {"/x/cache", "/home/u", "/x/cache/ravuzer"},
      {"/x/cache/", nullptr, "/x/cache/ravuzer"},
      // A relative XDG_CACHE_HOME is no setting at all.
      {"cache", "/home/u", "/home/u/.cache/ravuzer"},
      {"", "/home/u", "/home/u/.cache/ravuzer"},
      {nullptr, "/", "//.cache/ravuzer"},
      {nullptr, "relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CacheDirectoryFor(c.xdg, c.home, "ravuzer"), c.want)
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

bool WriteText(int handle, const std::string& text) {
  return WriteAllBytes(handle, text.data(), text.size()) == 0;
}

TEST(CacheFiles, AFileIsStoredWholeForTheUserAlone) {
  TempDir dir;
  const std::string cache = dir / "xdg/ravuzer";  // neither directory exists yet
  ASSERT_TRUE(StoreCacheFile(cache, "one", [](int h) { return WriteText(h, "first"); }));
  EXPECT_EQ(dir.Read("xdg/ravuzer/one"), "first");
  EXPECT_EQ(FileMode(cache), 0700u);
  EXPECT_EQ(FileMode(dir / "xdg"), 0700u);
  EXPECT_EQ(FileMode(cache + "/one"), 0600u);
  // A write that fails leaves the old file and no temporary one.
  EXPECT_FALSE(StoreCacheFile(cache, "one", [](int h) { return WriteText(h, "half") && false; }));
  EXPECT_EQ(dir.Read("xdg/ravuzer/one"), "first");
  EXPECT_EQ(DirectoryNames(cache), (std::set<std::string>{"one"}));
  const int handle = OpenCacheFile(cache, "one");
  ASSERT_GE(handle, 5);
  char got[5];
  std::size_t count = 0;
  EXPECT_EQ(FileReadAt(handle, got, sizeof got, 0, count), 0);
  EXPECT_EQ(std::string(got, count), "first");
  int closing = handle;
  FileClose(closing);
}

TEST(CacheFiles, APlantedLinkIsReplacedNeverFollowed) {
  TempDir dir;
  const std::string cache = dir / "ravuzer";
  fs::create_directory(cache);
  fs::permissions(cache, fs::perms::owner_all);
  dir.Write("victim", "keep me");
  fs::create_symlink(dir / "victim", cache + "/one");
  EXPECT_EQ(OpenCacheFile(cache, "one"), -1);
  ASSERT_TRUE(StoreCacheFile(cache, "one", [](int h) { return WriteText(h, "new"); }));
  EXPECT_EQ(dir.Read("victim"), "keep me");
  EXPECT_FALSE(fs::is_symlink(cache + "/one"));
  EXPECT_EQ(dir.Read("ravuzer/one"), "new");
  // A cache directory that is itself a link, or that others may write in, is not used.
  fs::create_symlink(cache, dir / "link");
  EXPECT_EQ(OpenCacheFile(dir / "link", "one"), -1);
  EXPECT_FALSE(StoreCacheFile(dir / "link", "two", [](int h) { return WriteText(h, "x"); }));
  fs::permissions(cache, fs::perms::all);
  EXPECT_EQ(OpenCacheFile(cache, "one"), -1);
  EXPECT_FALSE(StoreCacheFile(cache, "two", [](int h) { return WriteText(h, "x"); }));
}

}  // namespace
