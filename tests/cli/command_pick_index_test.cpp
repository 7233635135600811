// pick's line index in the cache: used for the very version of the file it was made of, made
// again when the file changes (a new inode of the same size and time, or new contents in the
// same inode), never trusted into half a saying, never a reason to fail, and never a way to
// write through a planted link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "cli/command_fixture.h"
#include "cli/line_index.h"
#include "support/file_faults.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDraws = 60;

class PickIndexTest : public CommandTest {
 protected:
  std::string cacheDir = dir / "cache/ravuzer";

  CommandSetting WithCache(uint64_t seed) const {
    CommandSetting setting;
    setting.cacheDir = cacheDir;
    setting.seed = seed;
    return setting;
  }
  std::string IndexPath(const std::string& name) const {
    return cacheDir + "/" + LineIndexName(fs::canonical(dir / name).string());
  }
  // Every saying kDraws picks gave, each run checked to succeed.
  std::set<std::string> Picks(const std::string& name, const std::string& cache) const {
    std::set<std::string> seen;
    for (int seed = 0; seed < kDraws; ++seed) {
      CommandSetting setting = WithCache(static_cast<uint64_t>(seed));
      setting.cacheDir = cache;
      const CommandResult r = RunWords({"pick", name}, setting);
      EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
      seen.insert(r.out);
    }
    return seen;
  }
  std::set<std::string> Picks(const std::string& name) const { return Picks(name, cacheDir); }
};

ino_t InodeOf(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Gives the file the modification time of another, to the nanosecond.
void CopyModificationTime(const std::string& from, const std::string& to) {
  struct stat st {};
  ASSERT_EQ(stat(from.c_str(), &st), 0);
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
}

TEST_F(PickIndexTest, TheIndexIsMadeOnceAndThenServes) {
  dir.Write("A.TAG", kBannerCrLf + "one\r\n\r\ntwo\r\n?\r\nthree\r\n");
  const std::set<std::string> sayings = {"one\n", "two\n", "three\n"};
  EXPECT_EQ(Picks("A.TAG"), sayings);
  const std::string index = IndexPath("A.TAG");
  ASSERT_TRUE(fs::is_regular_file(index));
  EXPECT_EQ(FileMode(index), 0600u);
  EXPECT_EQ(FileMode(cacheDir), 0700u);
  // Used from then on: never written again while the file stays as it is.
  const ino_t made = InodeOf(index);
  EXPECT_EQ(Picks("A.TAG"), sayings);
  EXPECT_EQ(InodeOf(index), made);
  EXPECT_EQ(DirectoryNames(cacheDir).size(), 1u);
}

TEST_F(PickIndexTest, AChangedFileGetsItsIndexMadeAgain) {
  // Each change keeps the size and the modification time: only the inode, or the change time
  // with the contents, tells the versions apart.
  const std::string before = "first one\r\nsecond one\r\n";
  const std::string after = "another\r\nlines\r\nhere!\r\n";
  ASSERT_EQ(before.size(), after.size());
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> change;
  } cases[] = {
      {"a new inode of the same size and time",
       [&](const TempDir& d) {
         d.Write("NEW.TMP", after);
         CopyModificationTime(d / "A.TAG", d / "NEW.TMP");
         fs::rename(d / "NEW.TMP", d / "A.TAG");
       }},
      {"the same inode with new contents",
       [&](const TempDir& d) {
         d.Write("OLD.TMP", "");
         CopyModificationTime(d / "A.TAG", d / "OLD.TMP");
         const int fd = open((d / "A.TAG").c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, after.data(), after.size(), 0), static_cast<ssize_t>(after.size()));
         close(fd);
         CopyModificationTime(d / "OLD.TMP", d / "A.TAG");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cacheDir);
    dir.Write("A.TAG", before);
    EXPECT_EQ(Picks("A.TAG"), (std::set<std::string>{"first one\n", "second one\n"}));
    const ino_t inode = InodeOf(dir / "A.TAG");
    const std::string oldIndex = ReadFileBytes(IndexPath("A.TAG"));
    ASSERT_FALSE(oldIndex.empty());
    c.change(dir);
    EXPECT_EQ(InodeOf(dir / "A.TAG") == inode, std::string(c.name).starts_with("the same"));
    EXPECT_EQ(Picks("A.TAG"), (std::set<std::string>{"another\n", "lines\n", "here!\n"}));
    const std::string newIndex = ReadFileBytes(IndexPath("A.TAG"));
    EXPECT_FALSE(newIndex.empty());
    EXPECT_NE(newIndex, oldIndex);
  }
}

TEST_F(PickIndexTest, AnIndexThatNoLongerFitsNeverGivesHalfASaying) {
  // A rewrite within one tick of the clock keeps the size and both times: the index of the old
  // lines is stored here for the new version, as such a rewrite would leave it.
  dir.Write("OLD.TAG", "a\r\nbb\r\nccc\r\ndddd\r\neeeee\r\nffffff\r\n");
  dir.Write("A.TAG", "gggggg\r\nfffff\r\neeee\r\nddd\r\ncc\r\nb\r\n");
  TagFileLines old;
  ASSERT_EQ(ReadLines(dir / "OLD.TAG", std::nullopt, old), 0);
  const std::string full = fs::canonical(dir / "A.TAG").string();
  StoreLineIndex(cacheDir, full, FileIdentityOf(full), old, std::nullopt);
  ASSERT_TRUE(fs::exists(IndexPath("A.TAG")));
  const std::set<std::string> whole = {"gggggg\n", "fffff\n", "eeee\n", "ddd\n", "cc\n", "b\n"};
  for (const std::string& saying : Picks("A.TAG")) EXPECT_TRUE(whole.count(saying)) << saying;
  // Found out, the index is made anew of the file as it is.
  EXPECT_EQ(Picks("A.TAG"), whole);
}

TEST_F(PickIndexTest, AStrfileIndexThatAppearsMakesTheFileReadAsRecords) {
  dir.Write("quotes", "one\ntwo\n");
  EXPECT_EQ(Picks("quotes"), (std::set<std::string>{"one\n", "two\n"}));
  ASSERT_TRUE(fs::exists(IndexPath("quotes")));
  // The file is the same, its line index too; beside a strfile index it is one record.
  dir.Write("quotes.dat", "");
  EXPECT_EQ(Picks("quotes"), (std::set<std::string>{"one two\n"}));
}

TEST_F(PickIndexTest, AHostileOrBrokenCacheOnlyCostsTime) {
  const std::string text = "alpha\r\nbeta\r\ngamma\r\n";
  const std::set<std::string> sayings = {"alpha\n", "beta\n", "gamma\n"};
  const std::string victim = dir / "VICTIM";
  struct Case {
    const char* name;
    std::function<void(const std::string& index, const std::string& good)> plant;
  } cases[] = {
      {"random bytes",
       [](const std::string& index, const std::string&) {
         ASSERT_TRUE(WriteFileBytes(index, std::string(300, '\x5a')));
       }},
      {"an index cut short",
       [](const std::string& index, const std::string& good) {
         ASSERT_TRUE(WriteFileBytes(index, good.substr(0, good.size() - 3)));
       }},
      {"spans pointing past the file",
       [](const std::string& index, const std::string& good) {
         std::string bad = good;
         for (std::size_t at = bad.size() - 24; at < bad.size(); ++at) bad[at] = '\xff';
         ASSERT_TRUE(WriteFileBytes(index, bad));
       }},
      {"a line count of billions",
       [](const std::string& index, const std::string& good) {
         std::string bad = good;
         bad[72 + 6] = '\x01';  // the header's line count: 2^48 more
         ASSERT_TRUE(WriteFileBytes(index, bad));
       }},
      {"a link to another file",
       [&](const std::string& index, const std::string& good) {
         ASSERT_TRUE(WriteFileBytes(victim, good));
         fs::create_symlink(victim, index);
       }},
      {"a named pipe", [](const std::string& index,
                          const std::string&) { ASSERT_EQ(mkfifo(index.c_str(), 0600), 0); }},
      {"a directory",
       [](const std::string& index, const std::string&) { fs::create_directory(index); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cacheDir);
    fs::remove(victim);
    dir.Write("A.TAG", text);
    EXPECT_EQ(Picks("A.TAG"), sayings);
    const std::string index = IndexPath("A.TAG");
    const std::string good = ReadFileBytes(index);
    fs::remove(index);
    c.plant(index, good);
    EXPECT_EQ(Picks("A.TAG"), sayings);
    // Whatever was planted, the link's target is never written.
    if (fs::exists(victim)) {
      EXPECT_EQ(ReadFileBytes(victim), good);
    }
  }
}

TEST_F(PickIndexTest, PickWorksWhereTheCacheCannotBeWritten) {
  dir.Write("A.TAG", "alpha\r\nbeta\r\n");
  const std::set<std::string> sayings = {"alpha\n", "beta\n"};
  // A file where the cache's directory would be: no index can be made, for root either.
  dir.Write("blocked", "");
  EXPECT_EQ(Picks("A.TAG", dir / "blocked/ravuzer"), sayings);
  // A directory that others may write in is not used.
  fs::create_directories(cacheDir);
  fs::permissions(cacheDir, fs::perms::all);
  EXPECT_EQ(Picks("A.TAG"), sayings);
  EXPECT_TRUE(DirectoryNames(cacheDir).empty());
  // A read-only cache, where one can be had here.
  fs::permissions(cacheDir, fs::perms::owner_all);
  const int code = RunInChild([&] {
    PrivateVolume volume(cacheDir, 64);
    if (!volume.mounted() || !volume.MakeReadOnly()) return 77;
    return Picks("A.TAG") == sayings && DirectoryNames(cacheDir).empty() ? 0 : 1;
  });
  if (code == 77) GTEST_SKIP() << "no private read-only volume can be mounted here";
  EXPECT_EQ(code, 0);
}

TEST_F(PickIndexTest, PickIsUniformThroughTheIndex) {
  // The same eight sayings in files of one, two and five as without a cache.
  dir.Write("ONE.TAG", kBannerCrLf + "s1\r\n\r\n");
  dir.Write("TWO.TAG", "s2\r\n   \r\ns3\r\n");
  dir.Write("FIVE.TAG", "s4\r\ns5\r\ns6\r\n?\r\ns7\r\ns8\r\n");
  constexpr int kMany = 16000;
  std::map<std::string, int> counts;
  for (int seed = 0; seed < kMany; ++seed)
    ++counts[RunWords({"pick", "ONE.TAG", "TWO.TAG", "FIVE.TAG"},
                      WithCache(static_cast<uint64_t>(seed) * 7919 + 13))
                 .out];
  EXPECT_EQ(DirectoryNames(cacheDir).size(), 3u);
  ASSERT_EQ(counts.size(), 8u) << testing::PrintToString(counts);
  double chi = 0;
  for (const auto& [saying, count] : counts)
    chi += (count - kMany / 8.0) * (count - kMany / 8.0) / (kMany / 8.0);
  // 56: what a fair pick exceeds with a chance below 1e-9 for 7 degrees of freedom.
  EXPECT_LT(chi, 56.0) << testing::PrintToString(counts);
}

}  // namespace
