#include "files/file_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "files/files.h"
#include "support/file_bytes.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr uid_t kNobody = 65534;

const std::string kOld = "old one\r\nold two\r\n";
const std::string kOlder = "older\r\n";
const std::string kNew = "new one\r\nnew two\r\n";

// The replacement's outcome, as DosError holds it after.
int Replaced(FileReplacement& replacement) {
  ReplaceFile(replacement);
  return DosErrorCode();
}
int WrittenNew(const std::string& name, unsigned mode, const ContentWriter& writeContents) {
  WriteNewFile(name, mode, writeContents);
  return DosErrorCode();
}

ContentWriter Writes(const std::string& bytes) {
  return [bytes](int fd) { return WriteAllBytes(fd, bytes.data(), bytes.size()); };
}

// Hidden names in a directory: what a replacement makes for itself.
std::vector<std::string> HiddenNames(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Snapshot(directory))
    if (name[0] == '.') names.push_back(name);
  return names;
}

struct Replacing : ::testing::Test {
  TempDir dir;
  std::string path = dir / "FUNNY.TAG";
  std::string backup = dir / "FUNNY.BAK";

  void SetUp() override {
    dir.Write("FUNNY.TAG", kOld);
    dir.Write("FUNNY.BAK", kOlder);
  }
  void TearDown() override { SetReplaceStepHook({}); }

  int Replace(const std::string& name, const std::string& bytes = kNew) {
    FileReplacement replacement{.path = dir / name, .writeContents = Writes(bytes)};
    return Replaced(replacement);
  }
};

constexpr ReplaceStep kSteps[] = {
    ReplaceStep::kCreateTemp,    ReplaceStep::kWriteTemp,     ReplaceStep::kSyncTemp,
    ReplaceStep::kKeepPrevious,  ReplaceStep::kKeepOldBackup, ReplaceStep::kInstallNew,
    ReplaceStep::kInstallBackup, ReplaceStep::kSyncDirectory,
};

TEST_F(Replacing, TheFileIsWholeAtEveryStep) {
  std::vector<ReplaceStep> seen;
  SetReplaceStepHook([&](ReplaceStep step) {
    seen.push_back(step);
    std::string now = dir.Read("FUNNY.TAG"), bak = dir.Read("FUNNY.BAK");
    EXPECT_TRUE(now == kOld || now == kNew) << static_cast<int>(step);
    EXPECT_TRUE(bak == kOlder || bak == kOld) << static_cast<int>(step);
    return 0;
  });
  EXPECT_EQ(Replace("FUNNY.TAG"), 0);
  EXPECT_EQ(seen, std::vector<ReplaceStep>(std::begin(kSteps), std::end(kSteps)));
  EXPECT_EQ(Snapshot(dir.Path()), (Files{{"FUNNY.TAG", kNew}, {"FUNNY.BAK", kOld}}));
}

TEST_F(Replacing, AFailureAtAnyStepLeavesBothFilesAsTheyWere) {
  for (bool withBackup : {true, false}) {
    for (ReplaceStep failing : kSteps) {
      // Without an older backup there is none to keep.
      if (!withBackup && failing == ReplaceStep::kKeepOldBackup) continue;
      SCOPED_TRACE(std::to_string(static_cast<int>(failing)) + (withBackup ? "" : " no backup"));
      TempDir here;
      here.Write("FUNNY.TAG", kOld);
      ASSERT_EQ(chmod((here / "FUNNY.TAG").c_str(), 0604), 0);
      if (withBackup) here.Write("FUNNY.BAK", kOlder);
      const Files before = Snapshot(here.Path());
      SetReplaceStepHook([&](ReplaceStep step) { return step == failing ? EIO : 0; });
      FileReplacement replacement{.path = here / "FUNNY.TAG", .writeContents = Writes(kNew)};
      EXPECT_EQ(Replaced(replacement), kErrDeviceFault);
      EXPECT_EQ(DosErrorCode(), kErrDeviceFault);
      EXPECT_EQ(replacement.backupFailed,
                failing == ReplaceStep::kKeepOldBackup || failing == ReplaceStep::kInstallBackup);
      EXPECT_EQ(Snapshot(here.Path()), before);
      EXPECT_EQ(FileMode(here / "FUNNY.TAG"), 0604u);
    }
  }
}

TEST_F(Replacing, AWriterThatFailsOrRunsOutOfMemoryLeavesEverything) {
  const Files before = Snapshot(dir.Path());
  const ContentWriter writers[] = {
      [](int fd) {
        return WriteAllBytes(fd, "half", 4) == 0 ? int{kErrDiskFull} : int{kErrDeviceFault};
      },
      [](int) -> int { throw std::bad_alloc(); },
  };
  for (const ContentWriter& writer : writers) {
    FileReplacement replacement{.path = path, .writeContents = writer};
    EXPECT_NE(Replaced(replacement), 0);
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

// A file large enough that the disk is handed parts of it while it is written, a piece at a
// time as a save writes it, and over a backup whose cached pages are let go meanwhile.
TEST_F(Replacing, ALargeFileHandedToTheDiskWhileWrittenIsWritten) {
  std::string large;
  for (int line = 0; large.size() < (std::size_t{70} << 20); ++line)
    large += "saying " + std::to_string(line) + "\r\n";
  FileReplacement replacement{.path = path, .writeContents = [&](int fd) {
                                for (std::size_t at = 0; at < large.size(); at += 1 << 20) {
                                  const std::size_t size = std::min<std::size_t>(
                                      std::size_t{1} << 20, large.size() - at);
                                  if (int err = WriteAllBytes(fd, large.data() + at, size))
                                    return err;
                                }
                                return 0;
                              }};
  EXPECT_EQ(Replaced(replacement), 0);
  EXPECT_EQ(dir.Read("FUNNY.TAG"), large);
  EXPECT_EQ(dir.Read("FUNNY.BAK"), kOld);
  EXPECT_EQ(HiddenNames(dir.Path()), std::vector<std::string>{});
}

TEST_F(Replacing, KeepsPermissionsAndCopiesWhereHardLinksAreRefused) {
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  SetReplaceStepHook([](ReplaceStep step) {
    return step == ReplaceStep::kKeepPrevious || step == ReplaceStep::kKeepOldBackup ? EPERM : 0;
  });
  EXPECT_EQ(Replace("FUNNY.TAG"), 0);
  EXPECT_EQ(Snapshot(dir.Path()), (Files{{"FUNNY.TAG", kNew}, {"FUNNY.BAK", kOld}}));
  EXPECT_EQ(FileMode(path), 0640u);
  EXPECT_EQ(FileMode(backup), 0640u);
}

// The backup is never the file being saved: a save reports success only with the new contents in
// the file the user opened, and the previous version in a backup.
TEST_F(Replacing, TheBackupIsNeverTheFileItself) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> setUp;  // beside FUNNY.TAG and FUNNY.BAK
    std::string opened;
    Files after;  // the whole directory afterwards
    std::string backup;
    bool moved;
  };
  const Case cases[] = {
      {"a plain file",
       [](const TempDir&) {},
       "FUNNY.TAG",
       {{"FUNNY.TAG", kNew}, {"FUNNY.BAK", kOld}},
       "FUNNY.BAK",
       false},
      {"a link to a .BAK file",
       [](const TempDir& d) {
         d.Write("X.BAK", kOld);
         fs::create_symlink("X.BAK", d / "X.TAG");
       },
       "X.TAG",
       {{"FUNNY.TAG", kOld},
        {"FUNNY.BAK", kOlder},
        {"X.TAG", "-> X.BAK"},
        {"X.BAK", kNew},
        {"X.BAK.BAK", kOld}},
       "X.BAK.BAK",
       true},
      {"a .BAK file opened as it is",
       [](const TempDir& d) { d.Write("Y.BAK", kOld); },
       "Y.BAK",
       {{"FUNNY.TAG", kOld}, {"FUNNY.BAK", kOlder}, {"Y.BAK", kNew}, {"Y.BAK.BAK", kOld}},
       "Y.BAK.BAK",
       true},
      {"the backup a hard link of the file",
       [](const TempDir& d) {
         fs::remove(d / "FUNNY.BAK");
         fs::create_hard_link(d / "FUNNY.TAG", d / "FUNNY.BAK");
       },
       "FUNNY.TAG",
       {{"FUNNY.TAG", kNew}, {"FUNNY.BAK", kOld}},
       "FUNNY.BAK",
       false},
      {"the backup a link to the file",
       [](const TempDir& d) {
         fs::remove(d / "FUNNY.BAK");
         fs::create_symlink("FUNNY.TAG", d / "FUNNY.BAK");
       },
       "FUNNY.TAG",
       {{"FUNNY.TAG", kNew}, {"FUNNY.BAK", kOld}},
       "FUNNY.BAK",
       false},
      {"a short name keeps its backup beside it",
       [](const TempDir& d) { d.Write("AB", kOld); },
       "AB",
       {{"FUNNY.TAG", kOld}, {"FUNNY.BAK", kOlder}, {"AB", kNew}, {"AB.BAK", kOld}},
       "AB.BAK",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    here.Write("FUNNY.TAG", kOld);
    here.Write("FUNNY.BAK", kOlder);
    c.setUp(here);
    for (int save = 1; save <= 2; ++save) {
      FileReplacement replacement{.path = here / c.opened, .writeContents = Writes(kNew)};
      ASSERT_EQ(Replaced(replacement), 0);
      EXPECT_EQ(replacement.backup, here / c.backup);
      EXPECT_EQ(replacement.backupMoved, c.moved);
      if (save == 1) {
        EXPECT_EQ(Snapshot(here.Path()), c.after);
      }
    }
    // A second save keeps the first one's contents as the backup, and leaves nothing else.
    Files twice = c.after;
    for (auto& [name, bytes] : twice)
      if (name == c.backup) bytes = kNew;
    EXPECT_EQ(Snapshot(here.Path()), twice);
  }
}

// Only a regular file is replaced: a device, pipe or directory as the file or as its backup is
// refused with its reason, before anything changes (a device's bytes included).
TEST_F(Replacing, OnlyRegularFilesAreReplaced) {
  const std::string disk(64 * 1024, 'D');
  struct Case {
    const char* what;
    std::function<bool(const TempDir&)> setUp;  // false: the fault cannot be made here
    std::string opened;
    int number;
    bool backupFailed;
  };
  std::unique_ptr<ScratchDisk> scratch;
  const Case cases[] = {
      {"a character device", [](const TempDir& d) { return MakeNullDevice(d / "NULL.TAG"); },
       "NULL.TAG", kErrNotRegularFile, false},
      {"a link to a character device",
       [](const TempDir& d) {
         fs::create_symlink("null", d / "LINK.TAG");
         return MakeNullDevice(d / "null");
       },
       "LINK.TAG", kErrNotRegularFile, false},
      {"a block device",
       [&](const TempDir& d) {
         scratch = std::make_unique<ScratchDisk>(d / "disk.img", d / "DISK.TAG", disk.size());
         if (!scratch->attached()) return false;
         int fd = open((d / "DISK.TAG").c_str(), O_WRONLY | O_CLOEXEC);
         bool filled = fd >= 0 &&
                       write(fd, disk.data(), disk.size()) == static_cast<ssize_t>(disk.size()) &&
                       fsync(fd) == 0;
         if (fd >= 0) close(fd);
         return filled;
       },
       "DISK.TAG", kErrNotRegularFile, false},
      {"a named pipe", [](const TempDir& d) { return mkfifo((d / "P.TAG").c_str(), 0644) == 0; },
       "P.TAG", kErrNotRegularFile, false},
      {"a directory", [](const TempDir& d) { return fs::create_directory(d / "D.TAG"); }, "D.TAG",
       kErrIsDirectory, false},
      {"a directory as the backup",
       [](const TempDir& d) {
         fs::remove(d / "FUNNY.BAK");
         return fs::create_directory(d / "FUNNY.BAK");
       },
       "FUNNY.TAG", kErrIsDirectory, true},
      {"a pipe as the backup",
       [](const TempDir& d) {
         fs::remove(d / "FUNNY.BAK");
         return mkfifo((d / "FUNNY.BAK").c_str(), 0644) == 0;
       },
       "FUNNY.TAG", kErrNotRegularFile, true},
      {"links in a loop",
       [](const TempDir& d) {
         fs::create_symlink("LOOP.TAG", d / "LOOP.TAG");
         return true;
       },
       "LOOP.TAG", kErrLinkLoop, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scratch.reset();
    TempDir here;
    here.Write("FUNNY.TAG", kOld);
    here.Write("FUNNY.BAK", kOlder);
    if (!c.setUp(here)) {
      std::cout << "skipped: " << c.what << " cannot be made here\n";
      continue;
    }
    const Files before = Snapshot(here.Path());
    FileReplacement replacement{.path = here / c.opened, .writeContents = Writes(kNew)};
    for (bool createMissing : {false, true}) {
      replacement.createMissing = createMissing;
      EXPECT_EQ(Replaced(replacement), c.number);
      EXPECT_EQ(replacement.backupFailed, c.backupFailed);
      EXPECT_EQ(Snapshot(here.Path()), before);
    }
    if (scratch) {
      EXPECT_TRUE(scratch->Bytes() == disk) << "the device was written";
    }
  }
}

TEST_F(Replacing, ThroughASymbolicLinkTheFileItLeadsToIsSaved) {
  fs::create_directory(dir / "real");
  dir.Write("real/REAL.TAG", kOld);
  fs::remove(path);
  fs::create_symlink("real/REAL.TAG", path);
  const Files top = Snapshot(dir.Path());
  EXPECT_EQ(Replace("FUNNY.TAG"), 0);
  EXPECT_EQ(Snapshot(dir.Path()), top);  // the link and the backup beside it stay
  EXPECT_EQ(Snapshot(dir / "real"), (Files{{"REAL.TAG", kNew}, {"REAL.BAK", kOld}}));
}

// Another program that puts a file of its own in place of the one being saved, just before the
// save keeps the previous version: that file is neither taken for the previous version nor
// replaced.
TEST_F(Replacing, AFileSwappedInDuringTheSaveIsLeftAlone) {
  for (bool hardLinks : {true, false}) {
    SCOPED_TRACE(hardLinks ? "linked" : "copied");
    TempDir here;
    here.Write("FUNNY.TAG", kOld);
    here.Write("FUNNY.BAK", kOlder);
    SetReplaceStepHook([&](ReplaceStep step) {
      if (step != ReplaceStep::kKeepPrevious) return 0;
      here.Write("theirs", "theirs\r\n");
      fs::rename(here / "theirs", here / "FUNNY.TAG");
      return hardLinks ? 0 : EPERM;
    });
    FileReplacement replacement{.path = here / "FUNNY.TAG", .writeContents = Writes(kNew)};
    EXPECT_EQ(Replaced(replacement), kErrChangedMeanwhile);
    EXPECT_EQ(Snapshot(here.Path()), (Files{{"FUNNY.TAG", "theirs\r\n"}, {"FUNNY.BAK", kOlder}}));
  }
}

TEST_F(Replacing, AFileOrDirectoryThatHasGoneIsReportedAndNotMade) {
  fs::create_symlink("nowhere.TAG", dir / "DANGLING.TAG");
  const Files before = Snapshot(dir.Path());
  EXPECT_EQ(Replace("GONE.TAG"), kErrNotFound);
  EXPECT_EQ(Replace("DANGLING.TAG"), kErrNotFound);
  EXPECT_EQ(Replace("gone/FUNNY.TAG"), kErrPathNotFound);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

// With createMissing a file that has gone is made again where its name leads: no backup, the
// permission bits a new file gets, never over a file that appeared meanwhile.
TEST_F(Replacing, AFileThatHasGoneIsMadeAgainWhereItsNameLeads) {
  fs::create_directory(dir / "real");
  fs::create_symlink("real/REAL.TAG", dir / "LINK.TAG");
  const mode_t mask = umask(022);
  struct Case {
    const char* what;
    std::string opened;
    std::function<void()> meanwhile;  // at the install
    int number;
    Files after;  // the directory real/
    Files top;    // the names added beside FUNNY.TAG
  };
  const Case cases[] = {
      {"a deleted file", "NEW.TAG", [] {}, 0, {}, {{"NEW.TAG", kNew}}},
      {"a link whose file was deleted", "LINK.TAG", [] {}, 0, {{"REAL.TAG", kNew}}, {}},
      {"a file that appeared meanwhile",
       "NEW.TAG",
       [&] { dir.Write("NEW.TAG", "someone's"); },
       kErrExists,
       {},
       {{"NEW.TAG", "someone's"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Files top = Snapshot(dir.Path());
    for (const auto& entry : c.top) top.insert(entry);
    SetReplaceStepHook([&](ReplaceStep step) {
      if (step == ReplaceStep::kInstallNew) c.meanwhile();
      EXPECT_NE(step, ReplaceStep::kKeepPrevious);
      return 0;
    });
    FileReplacement replacement{
        .path = dir / c.opened, .writeContents = Writes(kNew), .createMissing = true};
    EXPECT_EQ(Replaced(replacement), c.number);
    EXPECT_EQ(replacement.backup, "");
    EXPECT_EQ(Snapshot(dir.Path()), top);
    EXPECT_EQ(Snapshot(dir / "real"), c.after);
    if (c.number == 0) {
      EXPECT_EQ(FileMode(replacement.target), 0644u);
    }
    fs::remove(dir / "NEW.TAG");
    fs::remove(dir / "real/REAL.TAG");
  }
  umask(mask);
  SetReplaceStepHook({});
  FileReplacement noDirectory{
      .path = dir / "gone/NEW.TAG", .writeContents = Writes(kNew), .createMissing = true};
  EXPECT_EQ(Replaced(noDirectory), kErrPathNotFound);
}

// Without a backup the file is still replaced whole or not at all: its mode stays, a link to it
// is followed, the backup's name is never looked at, and a failure at any step leaves all as it
// was.
TEST_F(Replacing, WithoutABackupTheFileIsStillReplacedWholeOrNotAtAll) {
  constexpr ReplaceStep kNoBackupSteps[] = {
      ReplaceStep::kCreateTemp,   ReplaceStep::kWriteTemp,  ReplaceStep::kSyncTemp,
      ReplaceStep::kKeepPrevious, ReplaceStep::kInstallNew, ReplaceStep::kSyncDirectory,
  };
  TempDir here;
  here.Write("sig", kOld);
  ASSERT_EQ(chmod((here / "sig").c_str(), 0640), 0);
  fs::create_directory(here / "sig.BAK");  // would refuse a backup, were one kept
  fs::create_symlink("sig", here / "link");
  const Files before = Snapshot(here.Path());
  auto replace = [&](const std::string& name) {
    FileReplacement replacement{
        .path = here / name, .writeContents = Writes(kNew), .keepBackup = false};
    const int number = Replaced(replacement);
    EXPECT_EQ(replacement.backup, "");
    return number;
  };
  for (ReplaceStep failing : kNoBackupSteps) {
    SCOPED_TRACE(static_cast<int>(failing));
    SetReplaceStepHook([&](ReplaceStep step) {
      const std::string now = here.Read("sig");
      EXPECT_TRUE(now == kOld || now == kNew);
      return step == failing ? EIO : 0;
    });
    EXPECT_EQ(replace("sig"), kErrDeviceFault);
    EXPECT_EQ(Snapshot(here.Path()), before);
    EXPECT_EQ(FileMode(here / "sig"), 0640u);
  }
  std::vector<ReplaceStep> seen;
  SetReplaceStepHook([&](ReplaceStep step) {
    seen.push_back(step);
    return 0;
  });
  for (const char* name : {"sig", "link"}) {
    SCOPED_TRACE(name);
    seen.clear();
    here.Write("sig", kOld);
    EXPECT_EQ(replace(name), 0);
    EXPECT_EQ(seen, std::vector<ReplaceStep>(std::begin(kNoBackupSteps), std::end(kNoBackupSteps)));
    Files after = before;
    after["sig"] = kNew;
    EXPECT_EQ(Snapshot(here.Path()), after);
    EXPECT_EQ(FileMode(here / "sig"), 0640u);
  }
}

// mustBeNew makes a file only where nothing is: a file there, or one a link leads to, stays as it
// is; a link that leads nowhere yet is where the new file is made.
TEST_F(Replacing, OnlyANewFileIsMadeWhenOneMustBeNew) {
  fs::create_symlink("FUNNY.TAG", dir / "LINK.TAG");
  fs::create_symlink("LATER.TAG", dir / "DANGLING.TAG");
  const Files before = Snapshot(dir.Path());
  auto create = [&](const std::string& name) {
    FileReplacement replacement{.path = dir / name,
                                .writeContents = Writes(kNew),
                                .createMissing = true,
                                .mustBeNew = true};
    return Replaced(replacement);
  };
  EXPECT_EQ(create("FUNNY.TAG"), kErrExists);
  EXPECT_EQ(create("LINK.TAG"), kErrExists);
  EXPECT_EQ(Snapshot(dir.Path()), before);
  EXPECT_EQ(create("NEW.TAG"), 0);
  EXPECT_EQ(create("DANGLING.TAG"), 0);
  Files after = before;
  after["NEW.TAG"] = kNew;
  after["LATER.TAG"] = kNew;
  EXPECT_EQ(Snapshot(dir.Path()), after);
}

// A name as long as a file name may be is saved: the temporary names stay short.
TEST_F(Replacing, TheLongestNamesAreSavedThroughShortTemporaryNames) {
  for (std::size_t length : {64u, 65u, 243u, 244u, 255u}) {
    SCOPED_TRACE(length);
    TempDir here;
    const std::string name = std::string(length - 4, 'L') + ".TAG";
    const std::string bak = std::string(length - 4, 'L') + ".BAK";
    here.Write(name, kOld);
    std::size_t longestHidden = 0;
    SetReplaceStepHook([&](ReplaceStep) {
      for (const std::string& hidden : HiddenNames(here.Path()))
        longestHidden = std::max(longestHidden, hidden.size());
      return 0;
    });
    FileReplacement replacement{.path = here / name, .writeContents = Writes(kNew)};
    ASSERT_EQ(Replaced(replacement), 0);
    EXPECT_EQ(Snapshot(here.Path()), (Files{{name, kNew}, {bak, kOld}}));
    EXPECT_LE(longestHidden, 80u);
  }
}

// A save killed at any step leaves temporary files; the next save of the file removes them all,
// and the versions come out as after two saves. Killed between its two renames, the save left
// the version before it only in a hidden file: the next save keeps that as FUNNY-1.BAK.
TEST_F(Replacing, TheNextSaveClearsWhatAKilledSaveLeft) {
  for (ReplaceStep killed : kSteps) {
    SCOPED_TRACE(static_cast<int>(killed));
    TempDir here;
    here.Write("FUNNY.TAG", kOld);
    here.Write("FUNNY.BAK", kOlder);
    // The backup is the older version, as a save leaves it (written here a moment later).
    const struct timespec before[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (here / "FUNNY.BAK").c_str(), before, 0), 0);
    int code = RunInChild([&] {
      SetReplaceStepHook([&](ReplaceStep step) {
        if (step == killed) raise(SIGKILL);
        return 0;
      });
      FileReplacement replacement{.path = here / "FUNNY.TAG", .writeContents = Writes(kNew)};
      return Replaced(replacement);
    });
    ASSERT_EQ(code, -1) << "the save was not killed";
    if (killed != ReplaceStep::kCreateTemp) {
      EXPECT_FALSE(HiddenNames(here.Path()).empty());
    }
    const std::string onDisk = here.Read("FUNNY.TAG");
    FileReplacement next{.path = here / "FUNNY.TAG", .writeContents = Writes("newest\r\n")};
    ASSERT_EQ(Replaced(next), 0);
    Files expected = {{"FUNNY.TAG", "newest\r\n"}, {"FUNNY.BAK", onDisk}};
    if (killed == ReplaceStep::kInstallBackup) expected["FUNNY-1.BAK"] = kOld;
    EXPECT_EQ(Snapshot(here.Path()), expected);
    EXPECT_EQ(next.keptVersions, killed == ReplaceStep::kInstallBackup
                                     ? std::vector<std::string>{here / "FUNNY-1.BAK"}
                                     : std::vector<std::string>{});
  }
}

// Only a save's own leftovers go: of this file's name, regular files of this user that no running
// save holds (each holds a lock on its own).
TEST_F(Replacing, LeftoversOfOthersOrInUseStay) {
  dir.Write(".FUNNY.TAG.new-abc123", "stale");
  dir.Write(".FUNNY.TAG.bak-Zz9Zz9", "stale");
  // Older than the backup: no version that the backup does not outlast.
  const struct timespec longAgo[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / ".FUNNY.TAG.bak-Zz9Zz9").c_str(), longAgo, 0), 0);
  dir.Write(".FUNNY.BAK.old-a1b2c3", "stale");
  const Files kept = {
      {".OTHER.TAG.new-abc123", "another file's"}, {".FUNNY.TAG.new-abc12", "five letters"},
      {".FUNNY.TAG.new-abc1234", "seven letters"}, {".FUNNY.TAG.new-abc-12", "not a letter"},
      {".FUNNY.TAG.tmp-abc123", "another kind"},   {".FUNNY.TAG.new-locked", "in use"},
      {".FUNNY.TAG.new-nobody", "another user's"},
  };
  for (const auto& [name, bytes] : kept) dir.Write(name, bytes);
  fs::create_symlink("FUNNY.TAG", dir / ".FUNNY.TAG.bak-linked");
  fs::create_directory(dir / ".FUNNY.TAG.bak-folder");
  int locked = open((dir / ".FUNNY.TAG.new-locked").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(locked, 0);
  ASSERT_EQ(flock(locked, LOCK_EX), 0);
  const bool owned = chown((dir / ".FUNNY.TAG.new-nobody").c_str(), kNobody, kNobody) == 0;

  EXPECT_EQ(Replace("FUNNY.TAG"), 0);
  close(locked);
  Files expected = kept;
  if (!owned) expected.erase(".FUNNY.TAG.new-nobody");
  expected[".FUNNY.TAG.bak-linked"] = "-> FUNNY.TAG";
  expected[".FUNNY.TAG.bak-folder"] = "<dir>";
  expected["FUNNY.TAG"] = kNew;
  expected["FUNNY.BAK"] = kOld;
  EXPECT_EQ(Snapshot(dir.Path()), expected);
}

TEST(WriteNewFile, MakesANewFileOnlyWithExactlyItsMode) {
  TempDir dir;
  const mode_t mask = umask(077);
  EXPECT_EQ(WrittenNew(dir / "NEW.SAV", 0640, Writes(kNew)), 0);
  umask(mask);
  EXPECT_EQ(FileMode(dir / "NEW.SAV"), 0640u);

  dir.Write("FILE.SAV", "someone's");
  fs::create_symlink("elsewhere", dir / "LINK.SAV");
  fs::create_directory(dir / "DIR.SAV");
  const bool device_ = MakeNullDevice(dir / "NULL.SAV");
  const Files before = Snapshot(dir.Path());
  for (const char* name : {"FILE.SAV", "LINK.SAV", "DIR.SAV", "NULL.SAV"}) {
    if (std::string(name) == "NULL.SAV" && !device_) continue;
    EXPECT_EQ(WrittenNew(dir / name, 0600, Writes(kNew)), kErrExists) << name;
  }
  EXPECT_EQ(WrittenNew(dir / "HALF.SAV", 0600,
                       [](int fd) {
                         return WriteAllBytes(fd, "half", 4) == 0 ? int{kErrDiskFull}
                                                                  : int{kErrDeviceFault};
                       }),
            kErrDiskFull);
  EXPECT_EQ(WrittenNew(dir / "gone/NEW.SAV", 0600, Writes(kNew)), kErrPathNotFound);
  EXPECT_EQ(DosErrorCode(), kErrPathNotFound);
  EXPECT_EQ(Snapshot(dir.Path()), before);
}

TEST(BackupName, ReplacesTheExtensionOrAddsOneInTheFilesDirectory) {
  const std::pair<const char*, const char*> cases[] = {
      {"FUNNY.TAG", "FUNNY.BAK"},
      {"/data/funny.tag", "/data/funny.BAK"},
      {"/data/.TAG", "/data/.BAK"},
      {"/data/AB", "/data/AB.BAK"},
      {"/data/ABC", "/data/ABC.BAK"},
      {"X", "X.BAK"},
      {"/X", "/X.BAK"},
      {"/data.d/FUNNY", "/data.d/FUNNY.BAK"},
      {"sub/notes", "sub/notes.BAK"},
      {"notes.md", "notes.BAK"},
      {"notes.text", "notes.BAK"},
      {".hidden", ".hidden.BAK"},
  };
  for (auto [path, backup] : cases) EXPECT_EQ(BackupName(path), backup) << path;
}

}  // namespace

namespace {

// Another user's file, saved by a user who may write its directory: the owner cannot be kept, the
// group can where the user belongs to it, and the replacement says what was not kept.
TEST(ReplaceFile, KeepsTheGroupWhereTheUserMayAndSaysWhatItCouldNotKeep) {
  if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root here";
  constexpr gid_t kUsers = 100, kOtherGroup = 4242;
  TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0777), 0);
  struct Case {
    gid_t group;  // of the file, owned by root
    bool groupKept;
    std::string said;
  } cases[] = {
      {kUsers, true, "its owner could not be kept"},
      {kOtherGroup, false, "its owner and group could not be kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.group);
    dir.Write("FUNNY.TAG", kOld);
    ASSERT_EQ(chown((dir / "FUNNY.TAG").c_str(), 0, c.group), 0);
    ASSERT_EQ(chmod((dir / "FUNNY.TAG").c_str(), 0666), 0);
    fs::remove(dir / "FUNNY.BAK");
    const int status = RunInChild([&] {
      // A user of the group users, as a member of a shared directory's group is.
      const gid_t groups[] = {kNobody, kUsers};
      if (setgroups(2, groups) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) return 100;
      FileReplacement replacement{.path = dir / "FUNNY.TAG", .writeContents = Writes(kNew)};
      if (Replaced(replacement) != 0) return 101;
      return OwnershipNotKept(replacement) == c.said ? 0 : 102;
    });
    EXPECT_EQ(status, 0);
    struct stat st {};
    ASSERT_EQ(stat((dir / "FUNNY.TAG").c_str(), &st), 0);
    EXPECT_EQ(dir.Read("FUNNY.TAG"), kNew);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, c.groupKept ? kUsers : kNobody);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
  }
  // Its own file a user keeps whole, and nothing is said.
  dir.Write("MINE.TAG", kOld);
  FileReplacement mine{.path = dir / "MINE.TAG", .writeContents = Writes(kNew)};
  ASSERT_EQ(Replaced(mine), 0);
  EXPECT_EQ(OwnershipNotKept(mine), "");
}

}  // namespace
