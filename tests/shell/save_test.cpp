#include "shell/save.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "files/files.h"
#include "shell/menu.h"
#include "support/editor_fixture.h"
#include "support/file_faults.h"
#include "support/replace_tag_file.h"
#include "support/screen_text.h"
#include "support/temp_dir.h"
#include "taglist/tagfile.h"
#include "text/strings.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Files = std::map<std::string, std::string>;

// Edits entry 1 to "New", then Esc and Y.
void EditAndSave(EditorRun& run) {
  run.device.Key('E').Keys("New").Key(kEnterChar).Key(kEscChar).Key('Y');
}

TEST(SaveTagFile, WritesTheListAndKeepsThePreviousFileAsBackup) {
  struct Case {
    std::string name, file, keys, saved;
  };
  const std::string clearField = std::string(1, '\0') + static_cast<char>(kScanCtrlEnd);
  const Case cases[] = {
      {"a single signature", File({"Old"}), "ENew\r", File({"New"})},
      {"only placeholders: the banner", File({"A"}), "DY", kBannerCrLf},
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
    run.device.Key(kEscChar).Do([&] { beforeYes = run.device.NowMs(); }).Key('Y');
    EXPECT_TRUE(run.Edit());
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), c.saved);
    EXPECT_EQ(run.dir.Read("FUNNY.BAK"), c.file);
    EXPECT_EQ(DirectoryNames(run.dir.Path()),
              (std::set<std::string>{"FUNNY.BAK", "FUNNY.TAG", "RAVUZER.SCR"}));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Saving FUNNY.TAG File ", 8));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[File Save]", 6));
    EXPECT_GE(run.device.NowMs() - beforeYes, 17 * 10000 / 182);  // the box stays 18 ticks
    EXPECT_FALSE(run.state.listChanged);
    EXPECT_EQ(RowText(25), run.state.menuHelpLine);
  }
}

// Each saying keeps its own line end through a sort and a save; the one edited takes the file's
// most common line end (here CR LF: three lines of it against two of LF).
TEST(SaveTagFile, EverySayingKeepsItsOwnLineEnd) {
  EditorRun run;
  run.Open("POEM.TAG",
           "Roses are red,\nViolets are blue\r\nSugar is sweet\nand so are you\r\nApples\r\r\n");
  run.device.Key('S').Key('E').Keys("X").Key(kEnterChar).Key(kEscChar).Key('Y');
  ASSERT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("POEM.TAG"),
            "Xnd so are you\r\nApples\r\r\nRoses are red,\nSugar is sweet\nViolets are blue\r\n");
}

TEST(SaveTagFile, SavingTwiceKeepsTheFirstSaveAsTheBackup) {
  EditorRun run;
  run.Open("FUNNY.TAG", File({"v1"}));
  run.device.Key('E').Keys("v2").Key(kEnterChar).Key(kEscChar).Key('Y');
  ASSERT_TRUE(run.Edit());
  run.Load("FUNNY.TAG");
  run.device.Key('E').Keys("v3").Key(kEnterChar).Key(kEscChar).Key('Y');
  ASSERT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), File({"v3"}));
  EXPECT_EQ(run.dir.Read("FUNNY.BAK"), File({"v2"}));
}

TEST(SaveTagFile, TheNewFileKeepsThePermissionBits) {
  EditorRun run;
  run.Start();
  run.dir.Write("FUNNY.TAG", File({"Old"}));
  ASSERT_EQ(chmod((run.dir / "FUNNY.TAG").c_str(), 0604), 0);
  run.Load("FUNNY.TAG");
  EditAndSave(run);
  ASSERT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), File({"New"}));
  EXPECT_EQ(FileMode(run.dir / "FUNNY.TAG"), 0604u);
  EXPECT_EQ(FileMode(run.dir / "FUNNY.BAK"), 0604u);
}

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

enum class Fault { kReadOnlyDirectory, kFullDisk };

std::string FaultName(const ::testing::TestParamInfo<Fault>& fault) {
  static const char* const kNames[] = {"ReadOnlyDirectory", "FullDisk"};
  return kNames[static_cast<int>(fault.param)];
}

constexpr int kSkipped = 77;  // the child could not make the fault here

// The save in a child process, so that a private volume ends with it; 0, 1 on a failed check,
// kSkipped.
int RunFailedSave(Fault fault) {
  EditorRun run;
  const std::string vol = run.dir / "vol";
  fs::create_directory(vol);
  std::unique_ptr<PrivateVolume> volume;
  const bool asRoot = geteuid() == 0;
  if (fault == Fault::kReadOnlyDirectory && asRoot) {
    volume = std::make_unique<PrivateVolume>(vol, 4096);
    if (!volume->mounted()) return kSkipped;  // root ignores permission bits
  }
  const std::string line = "An old signature of some forty characters";
  std::string old;
  for (int i = 0; i < 100; ++i) old += line + "\r\n";
  run.Open("FUNNY.TAG", old, {"vol/"});
  EXPECT_TRUE(WriteFileBytes(vol + "/FUNNY.BAK", "the older backup\r\n"));
  const auto before = Snapshot(vol);

  std::unique_ptr<FileSizeLimit> limit;
  if (fault == Fault::kFullDisk) limit = std::make_unique<FileSizeLimit>(1000);
  if (fault == Fault::kReadOnlyDirectory) {
    if (asRoot && !volume->MakeReadOnly()) return kSkipped;
    if (!asRoot) chmod(vol.c_str(), 0555);
  }
  EditAndSave(run);
  std::string message;
  run.device.Do([&] { message = RowText(8); }).Key(' ');
  EXPECT_FALSE(run.Edit());
  limit.reset();
  chmod(vol.c_str(), 0755);

  EXPECT_NE(message.find(" FUNNY.TAG was not saved: "), std::string::npos) << message;
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Error]", 6));
  EXPECT_EQ(Snapshot(vol), before);
  EXPECT_TRUE(run.state.listChanged);
  const std::string edited = "New" + line.substr(3);
  EXPECT_EQ(run.state.tagList.Get(1), edited);
  EXPECT_EQ(TrimRight(RowText(3, 16, 65)), edited);  // the list is back
  return ::testing::Test::HasFailure() ? 1 : 0;
}

class FailedSave : public ::testing::TestWithParam<Fault> {};

TEST_P(FailedSave, ChangesNothingOnDiskAndKeepsTheEditorOpen) {
  int code = RunInChild([&] { return RunFailedSave(GetParam()); });
  if (code == kSkipped) GTEST_SKIP() << "the fault cannot be made here";
  EXPECT_EQ(code, 0) << "the checks above failed in the child";
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedSave,
                         ::testing::Values(Fault::kReadOnlyDirectory, Fault::kFullDisk), FaultName);

// A tag file deleted while it was open, or its directory moved away: the save says so and offers
// a way to keep the list, the file written again or NAME.SAV in the start directory.
TEST(SaveTagFile, AFileThatHasGoneIsWrittenAgainOrKeptInTheStartDirectory) {
  const std::string gone = "FUNNY.TAG is gone from the disk.  Write it again (Y/N)?";
  const std::string noDirectory = "Directory gone.  Write FUNNY.SAV in start directory (Y/N)?";
  const std::string old = File({"Old"}), edited = File({"New"});
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> meanwhile;  // while the editor is open
    std::vector<std::string> existing;              // in the start directory
    std::string question, answer;
    bool closed;
    Files vol, moved, start;  // the tag file's directory, where it went, the start directory
    std::string told;         // a box after the save
  };
  auto remove = [](const TempDir& d) { fs::remove(d / "vol/FUNNY.TAG"); };
  auto rename = [](const TempDir& d) { fs::rename(d / "vol", d / "moved"); };
  const Case cases[] = {
      {"deleted, written again", remove, {}, gone, "Y", true, {{"FUNNY.TAG", edited}}, {}, {}, ""},
      {"deleted, not written", remove, {}, gone, "N", false, {}, {}, {}, ""},
      {"directory moved, kept in the start directory",
       rename,
       {},
       noDirectory,
       "Y",
       true,
       {},
       {{"FUNNY.TAG", old}},
       {{"FUNNY.SAV", edited}},
       " Kept the list as FUNNY.SAV in the start directory "},
      {"directory moved, FUNNY.SAV there already",
       rename,
       {"FUNNY.SAV"},
       noDirectory,
       "Y",
       true,
       {},
       {{"FUNNY.TAG", old}},
       {{"FUNNY.SAV", "someone's"}, {"FUNNY-1.SAV", edited}},
       " Kept the list as FUNNY-1.SAV in the start directory "},
      {"directory moved, not kept",
       rename,
       {},
       noDirectory,
       "N",
       false,
       {},
       {{"FUNNY.TAG", old}},
       {},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EditorRun run;
    fs::create_directory(run.dir / "vol");
    run.Open("FUNNY.TAG", old, {"vol/"});
    for (const std::string& name : c.existing) run.dir.Write(name, "someone's");
    run.device.Key('E').Keys("New").Key(kEnterChar).Do([&] { c.meanwhile(run.dir); });
    run.device.Key(kEscChar).Key('Y').Keys(c.answer).Key(' ');
    EXPECT_EQ(run.Edit(), c.closed);
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " " + c.question + " ")) << c.question;
    if (!c.told.empty()) {
      EXPECT_TRUE(AnyFrameShows(run.device.Frames(), c.told)) << c.told;
    }
    EXPECT_FALSE(AnyFrameShows(run.device.Frames(), "[Error]"));
    EXPECT_EQ(run.state.listChanged, !c.closed);
    EXPECT_EQ(Snapshot(run.dir / "vol"), c.vol);
    EXPECT_EQ(Snapshot(run.dir / "moved"), c.moved);
    Files start = Snapshot(run.dir.Path());
    start.erase("vol");
    start.erase("moved");
    start.erase("RAVUZER.SCR");
    EXPECT_EQ(start, c.start);
    if (!c.closed) {
      EXPECT_EQ(TrimRight(RowText(3, 16, 65)), "New");
    }
  }
}

// X.TAG a link to X.BAK: the backup of the file saved cannot be X.BAK, which is the file itself;
// the save keeps the previous version as X.BAK.BAK and says so.
TEST(SaveTagFile, ALinkToItsOwnBackupNameKeepsTheBackupUnderAnotherNameAndSaysSo) {
  EditorRun run;
  run.Start();
  run.dir.Write("X.BAK", File({"Old"}));
  fs::create_symlink("X.BAK", run.dir / "X.TAG");
  run.Load("X.TAG");
  EditAndSave(run);
  std::string told;
  run.device.Do([&] { told = RowText(8); }).Key(' ');
  EXPECT_TRUE(run.Edit());
  EXPECT_NE(told.find(" X.TAG saved; its backup is X.BAK.BAK "), std::string::npos) << told;
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[File Save]", 6));
  EXPECT_EQ(Snapshot(run.dir.Path()), (Files{{"RAVUZER.SCR", run.dir.Read("RAVUZER.SCR")},
                                             {"X.TAG", "-> X.BAK"},
                                             {"X.BAK", File({"New"})},
                                             {"X.BAK.BAK", File({"Old"})}}));
}

// A name as long as a file name may be is saved, and the boxes about it show their words whole.
TEST(SaveTagFile, ALongNameIsSavedAndItsBoxesShowTheirWordsWhole) {
  const std::string name = std::string(246, 'L') + ".TAG";
  const std::string backup = std::string(246, 'L') + ".BAK";
  const std::string shown = std::string(21, 'L') + "...";
  EditorRun run;
  run.Open(name, File({"Old"}));
  EditAndSave(run);
  EXPECT_TRUE(run.Edit());
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Saving " + shown + " File "));
  EXPECT_EQ(run.dir.Read(name), File({"New"}));
  EXPECT_EQ(run.dir.Read(backup), File({"Old"}));

  // Its backup a directory: the reason shows, with the backup named where there is room.
  fs::remove(run.dir / backup);
  fs::create_directory(run.dir / backup);
  run.Load(name);
  EditAndSave(run);
  run.device.Key(' ');
  EXPECT_FALSE(run.Edit());
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(),
                            " " + shown + " was not saved: backup: is a directory ", 8));
}

TEST(ReplaceTagFile, WritesTheEntriesUpToTheLastSignature) {
  TempDir dir;
  const std::string path = dir / "FUNNY.TAG";
  struct Case {
    std::vector<std::string> entries;
    std::string bytes;
  };
  const Case cases[] = {
      {{"a", "?", "?"}, "a\r\n"},
      {{"a", "?", "b", "?"}, "a\r\n?\r\nb\r\n"},  // a placeholder inside stays
      {{"a", "", "?"}, "a\r\n"},
      {{"", "x", "?"}, "\r\nx\r\n"},
      {{"?", "?"}, kBannerCrLf},
      {{"", "?"}, kBannerCrLf},  // nothing but the first entry, empty once the rest is dropped
      {{"", "", "?"}, ""},
  };
  dir.Write("FUNNY.TAG", "old\r\n");
  for (const Case& c : cases) {
    TagList entries = ListOf(c.entries);
    ASSERT_EQ(ReplaceTagFile(path, entries, kBanner), 0);
    EXPECT_EQ(dir.Read("FUNNY.TAG"), c.bytes);
  }
  fs::remove(path);
  EXPECT_EQ(ReplaceTagFile(path, ListOf({"a"}), "banner"), kErrNotFound);
  EXPECT_FALSE(dir.Exists("FUNNY.TAG"));
}

TEST(SaveTagFile, AListPastTheLargestTagFileIsNotWrittenAndTheEditorStaysOpen) {
  struct Limit {
    Limit() { SetTagFileByteLimit(20); }
    ~Limit() { SetTagFileByteLimit(0); }
  } limit;
  EditorRun run;
  run.Open("FUNNY.TAG", "Short one\r\n");  // 11 bytes
  run.dir.Write("FUNNY.BAK", "the backup\r\n");
  run.device.Key('E').Keys("A longer saying here!").Key(kEnterChar).Key(kEscChar).Key('Y');
  EXPECT_FALSE(run.Edit());
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "FUNNY.TAG was not saved: too large: 23 bytes"));
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), "Short one\r\n");
  EXPECT_EQ(run.dir.Read("FUNNY.BAK"), "the backup\r\n");
  EXPECT_TRUE(run.state.listChanged);
  EXPECT_EQ(ReplaceTagFile(run.dir / "FUNNY.TAG", run.state.tagList, kBanner), kErrTooLarge);
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), "Short one\r\n");
}

TEST(SaveTagFile, AFilePastTheLargestTagFileIsNotOpenedAndSaysItsSize) {
  EditorRun run;
  run.Start();
  run.dir.Write("HUGE.TAG", "");
  fs::resize_file(run.dir / "HUGE.TAG", static_cast<std::uintmax_t>(kMaxTagFileBytes) + 1);
  run.state.tagFileName = "HUGE.TAG";
  run.state.tagFilePath = run.state.directory + "HUGE.TAG";
  run.device.Key(kEnterChar);  // the message box
  EXPECT_FALSE(LoadTagFile(run.state));
  EXPECT_TRUE(
      AnyFrameShows(run.device.Frames(), "Cannot read HUGE.TAG: too large: 4,294,967,296 bytes"));
}

}  // namespace
