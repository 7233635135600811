#include "shell/save.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>

#include "services/files.h"
#include "services/strings.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string kBannerLine = "Scribblemark 2, your way to one-liner stardom\r\n";
constexpr char kEsc = 27;
constexpr char kEnter = 13;

// The names in a directory, hidden ones included.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

unsigned Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Edits entry 1 to "New", then Esc and Y.
void EditAndSave(EditorRun& run) {
  run.device.Key('E').Keys("New").Key(kEnter).Key(kEsc).Key('Y');
}

TEST(SaveTagFile, WritesTheListAndKeepsThePreviousFileAsBackup) {
  struct Case {
    std::string name, file, keys, saved;
  };
  const std::string clearField = std::string(1, '\0') + static_cast<char>(kScanCtrlEnd);
  const Case cases[] = {
      {"a single signature", File({"Old"}), "ENew\r", File({"New"})},
      {"only placeholders: the banner", File({"A"}), "DY", kBannerLine},
      {"empty entries at the end dropped", File({"a", "", "b"}), "\x00P\x00PDY"s, File({"a"})},
      {"every signature emptied: an empty file", File({"x", "y"}),
       "E" + clearField + "\r\x00PE"s + clearField + "\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("FUNNY.TAG", c.file);
    // In `keys` a NUL and the byte after it stand for the extended key of that scan code.
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      if (c.keys[i] == '\0') {
        run.device.Ext(static_cast<uint8_t>(c.keys[++i]));
      } else {
        run.device.Key(c.keys[i]);
      }
    }
    int64_t beforeYes = 0;
    run.device.Key(kEsc).Do([&] { beforeYes = run.device.NowMs(); }).Key('Y');
    EXPECT_TRUE(run.Edit());
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), c.saved);
    EXPECT_EQ(run.dir.Read("FUNNY.BAK"), c.file);
    EXPECT_EQ(Names(run.dir.Path()),
              (std::set<std::string>{"FUNNY.BAK", "FUNNY.TAG", "RAVUZER.SCR"}));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Saving FUNNY.TAG File ", 8));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[File Save]", 6));
    EXPECT_GE(run.device.NowMs() - beforeYes, 17 * 10000 / 182);  // the box stays 18 ticks
    EXPECT_FALSE(run.state.listChanged);
    EXPECT_EQ(RowText(25), run.state.menuHelpLine);
  }
}

TEST(SaveTagFile, SavingTwiceKeepsTheFirstSaveAsTheBackup) {
  EditorRun run;
  run.Open("FUNNY.TAG", File({"v1"}));
  run.device.Key('E').Keys("v2").Key(kEnter).Key(kEsc).Key('Y');
  ASSERT_TRUE(run.Edit());
  run.Load("FUNNY.TAG");
  run.device.Key('E').Keys("v3").Key(kEnter).Key(kEsc).Key('Y');
  ASSERT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), File({"v3"}));
  EXPECT_EQ(run.dir.Read("FUNNY.BAK"), File({"v2"}));
}

TEST(SaveTagFile, TheNewFileKeepsThePermissionBits) {
  EditorRun run;
  run.Open("FUNNY.TAG", File({"Old"}));
  ASSERT_EQ(chmod((run.dir / "FUNNY.TAG").c_str(), 0604), 0);
  EditAndSave(run);
  ASSERT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), File({"New"}));
  EXPECT_EQ(Mode(run.dir / "FUNNY.TAG"), 0604u);
  EXPECT_EQ(Mode(run.dir / "FUNNY.BAK"), 0604u);
}

// A tmpfs on `path` that only this test process sees, in a mount namespace of its own; false
// where mounting is not allowed. Unmounted when the object goes.
struct PrivateVolume {
  std::string path;
  bool mounted = false;
  explicit PrivateVolume(const std::string& at) : path(at) {
    static const bool isolated = unshare(CLONE_NEWNS) == 0 &&
                                 mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    mounted = isolated && mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4m") == 0;
  }
  bool MakeReadOnly() const {
    return mount("tmpfs", path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
  ~PrivateVolume() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
};

// A file-size limit for the process while it lives: writes past it fail as on a full disk.
struct FileSizeLimit {
  struct rlimit saved {};
  void (*previous)(int);
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }
};

enum class Fault { kReadOnlyDirectory, kFullDisk, kFileRemoved };

std::string FaultName(const ::testing::TestParamInfo<Fault>& fault) {
  static const char* const kNames[] = {"ReadOnlyDirectory", "FullDisk", "FileRemoved"};
  return kNames[static_cast<int>(fault.param)];
}

class FailedSave : public ::testing::TestWithParam<Fault> {};

TEST_P(FailedSave, ChangesNothingOnDiskAndKeepsTheEditorOpen) {
  Fault fault = GetParam();
  EditorRun run;
  fs::create_directory(run.dir / "vol");
  std::unique_ptr<PrivateVolume> volume;
  bool asRoot = geteuid() == 0;
  if (fault == Fault::kReadOnlyDirectory && asRoot) {
    volume = std::make_unique<PrivateVolume>(run.dir / "vol");
    if (!volume->mounted) GTEST_SKIP() << "root ignores permission bits and cannot mount here";
  }
  const std::string line = "An old signature of some forty characters";
  std::string old;
  for (int i = 0; i < 100; ++i) old += line + "\r\n";
  run.Open("FUNNY.TAG", old, {"vol/"});
  WriteBytes(run.dir / "vol/FUNNY.BAK", "the older backup\r\n");
  std::set<std::string> names = Names(run.dir / "vol");

  std::unique_ptr<FileSizeLimit> limit;
  switch (fault) {
    case Fault::kReadOnlyDirectory:
      if (asRoot) {
        ASSERT_TRUE(volume->MakeReadOnly());
      } else {
        ASSERT_EQ(chmod((run.dir / "vol").c_str(), 0555), 0);
      }
      break;
    case Fault::kFullDisk:
      limit = std::make_unique<FileSizeLimit>(1000);
      break;
    case Fault::kFileRemoved:
      fs::remove(run.dir / "vol/FUNNY.TAG");
      old.clear();
      names.erase("FUNNY.TAG");
      break;
  }
  EditAndSave(run);
  std::string message;
  run.device.Do([&] { message = RowText(8); }).Key(' ');
  EXPECT_FALSE(run.Edit());
  limit.reset();
  chmod((run.dir / "vol").c_str(), 0755);

  EXPECT_NE(message.find(" FUNNY.TAG was not saved: "), std::string::npos) << message;
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Error]", 6));
  EXPECT_EQ(ReadFileBytes(run.dir / "vol/FUNNY.TAG"), old);
  EXPECT_EQ(ReadFileBytes(run.dir / "vol/FUNNY.BAK"), "the older backup\r\n");
  EXPECT_EQ(Names(run.dir / "vol"), names);
  EXPECT_TRUE(run.state.listChanged);
  const std::string edited = "New" + line.substr(3);
  EXPECT_EQ(run.state.tagList.Get(1), edited);
  EXPECT_EQ(TrimRight(RowText(3, 16, 65)), edited);  // the list is back
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave,
                         ::testing::Values(Fault::kReadOnlyDirectory, Fault::kFullDisk,
                                           Fault::kFileRemoved),
                         FaultName);

// ReplaceTagFile step by step, in a directory of its own.
struct Replacing : ::testing::Test {
  TempDir dir;
  std::string path = dir / "FUNNY.TAG";
  std::string backup = dir / "FUNNY.BAK";
  const std::string old = File({"old one", "old two"});
  const std::string older = File({"older"});
  TagList list = ListOf({"new one", "new two", "?", "?"});
  const std::string fresh = File({"new one", "new two"});

  void SetUp() override {
    WriteBytes(path, old);
    WriteBytes(backup, older);
  }
  void TearDown() override { SetSaveStepHook({}); }
};

constexpr SaveStep kSteps[] = {
    SaveStep::kCreateTemp,    SaveStep::kWriteTemp,     SaveStep::kSyncTemp,
    SaveStep::kKeepPrevious,  SaveStep::kKeepOldBackup, SaveStep::kInstallNew,
    SaveStep::kInstallBackup, SaveStep::kSyncDirectory,
};

TEST_F(Replacing, TheTagFileIsWholeAtEveryStep) {
  std::vector<SaveStep> seen;
  SetSaveStepHook([&](SaveStep step) {
    seen.push_back(step);
    std::string now = ReadFileBytes(path), bak = ReadFileBytes(backup);
    EXPECT_TRUE(now == old || now == fresh) << static_cast<int>(step);
    EXPECT_TRUE(bak == older || bak == old) << static_cast<int>(step);
    return 0;
  });
  EXPECT_EQ(ReplaceTagFile(path, list, kBannerLine), 0);
  EXPECT_EQ(seen, std::vector<SaveStep>(std::begin(kSteps), std::end(kSteps)));
  EXPECT_EQ(ReadFileBytes(path), fresh);
  EXPECT_EQ(ReadFileBytes(backup), old);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"FUNNY.BAK", "FUNNY.TAG"}));
}

TEST_F(Replacing, AFailureAtAnyStepLeavesBothFilesAsTheyWere) {
  for (SaveStep failing : kSteps) {
    SCOPED_TRACE(static_cast<int>(failing));
    SetSaveStepHook([&](SaveStep step) { return step == failing ? EIO : 0; });
    int expected = ErrorNumberFromErrno(EIO, path);
    EXPECT_EQ(ReplaceTagFile(path, list, kBannerLine), expected);
    EXPECT_EQ(DosErrorCode(), expected);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(ReadFileBytes(backup), older);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"FUNNY.BAK", "FUNNY.TAG"}));
  }
}

TEST_F(Replacing, WithoutAnOlderBackupAFailureLeavesNone) {
  fs::remove(backup);
  for (SaveStep failing : {SaveStep::kInstallBackup, SaveStep::kSyncDirectory}) {
    SetSaveStepHook([&](SaveStep step) { return step == failing ? EIO : 0; });
    EXPECT_NE(ReplaceTagFile(path, list, kBannerLine), 0);
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"FUNNY.TAG"}));
  }
}

TEST_F(Replacing, CopiesWhereHardLinksAreRefused) {
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  SetSaveStepHook([](SaveStep step) {
    return step == SaveStep::kKeepPrevious || step == SaveStep::kKeepOldBackup ? EPERM : 0;
  });
  EXPECT_EQ(ReplaceTagFile(path, list, kBannerLine), 0);
  EXPECT_EQ(ReadFileBytes(path), fresh);
  EXPECT_EQ(ReadFileBytes(backup), old);
  EXPECT_EQ(Mode(backup), 0640u);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"FUNNY.BAK", "FUNNY.TAG"}));
}

TEST_F(Replacing, AMissingFileIsReportedAndNotCreated) {
  fs::remove(path);
  EXPECT_EQ(ReplaceTagFile(path, list, kBannerLine), kErrNotFound);
  EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"FUNNY.BAK"}));
  EXPECT_EQ(ReadFileBytes(backup), older);
}

TEST_F(Replacing, WritesTheEntriesUpToTheLastSignature) {
  struct Case {
    std::vector<std::string> entries;
    std::string bytes;
  };
  const Case cases[] = {
      {{"a", "?", "?"}, "a\r\n"},
      {{"a", "?", "b", "?"}, "a\r\n?\r\nb\r\n"},  // a placeholder inside stays
      {{"a", "", "?"}, "a\r\n"},
      {{"", "x", "?"}, "\r\nx\r\n"},
      {{"?", "?"}, kBannerLine},
      {{"", "?"}, kBannerLine},  // nothing but the first entry, empty once the rest is dropped
      {{"", "", "?"}, ""},
  };
  for (const Case& c : cases) {
    TagList entries = ListOf(c.entries);
    ASSERT_EQ(ReplaceTagFile(path, entries, kBannerLine.substr(0, kBannerLine.size() - 2)), 0);
    EXPECT_EQ(ReadFileBytes(path), c.bytes);
  }
}

}  // namespace

namespace {

TEST_F(Replacing, ThroughASymbolicLinkTheFileItLeadsToIsSaved) {
  std::filesystem::create_directory(dir / "real");
  WriteBytes(dir / "real/REAL.TAG", old);
  std::filesystem::remove(path);
  std::filesystem::create_symlink("real/REAL.TAG", path);
  ASSERT_EQ(ReplaceTagFile(path, list, "banner"), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  EXPECT_EQ(ReadFileBytes(path), fresh);
  EXPECT_EQ(ReadFileBytes(dir / "real/REAL.TAG"), fresh);
  EXPECT_EQ(ReadFileBytes(dir / "real/REAL.BAK"), old);
  EXPECT_EQ(ReadFileBytes(backup), older);  // the backup beside the link is not touched
}

}  // namespace
