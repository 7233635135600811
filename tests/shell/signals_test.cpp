// A run that ends otherwise than by the user (its input ended: a hang-up, a signal; or a failure)
// while the editor holds unsaved changes keeps them beside the tag file as NAME.SAV.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/memory_device.h"
#include "shell/rescue.h"
#include "shell/run.h"
#include "shell/save.h"
#include "support/editor_fixture.h"
#include "support/replace_tag_file.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kOld = File({"Old one", "Old two"});

// A whole run in a directory holding the screen file and FUNNY.TAG.
struct WholeRun {
  TempDir dir{true};
  MemoryDevice device;
  std::string notice;

  WholeRun() {
    dir.Write("RAVUZER.SCR", ReadFileBytes(BuiltScreenFile()));
    dir.Write("FUNNY.TAG", kOld);
  }
  // E in the main menu, FUNNY.TAG from the file list: the editor opens on it.
  WholeRun& OpenFunny() {
    device.Key('E').Ext(kScanDown).Key(kEnterChar);
    return *this;
  }
  // Entry 1 becomes "New one".
  WholeRun& EditFirst() {
    device.Key('E').Keys("New").Key(kEnterChar);
    return *this;
  }
  int Run() { return RunRavuzer(device, {}, notice); }
};

// What the device does at its next wait, as a terminal device would on a hang-up or a signal.
std::function<void()> EndInput(int exitCode) {
  return [exitCode] { throw InputEnded("asked to end", exitCode); };
}

TEST(UnsavedChanges, AreKeptAsNameSavWhenTheRunEndsInTheEditor) {
  struct Case {
    std::string name;
    std::function<void(WholeRun&)> script;  // after the editor has opened on FUNNY.TAG
    std::vector<std::string> existing;      // files already there
    int exitCode;
    std::string saved;    // the name the changes are kept under, "" for none
    std::string content;  // its bytes
  };
  const std::string edited = File({"New one", "Old two"});
  const Case cases[] = {
      {"the script's end: a hang-up",
       [](WholeRun& r) { r.EditFirst(); },
       {},
       MemoryDevice::kScriptEndedExitCode,
       "FUNNY.SAV",
       edited},
      {"a signal while editing",
       [](WholeRun& r) { r.EditFirst().device.Do(EndInput(143)).Key('x'); },
       {},
       143,
       "FUNNY.SAV",
       edited},
      {"a signal while the save question is shown",
       [](WholeRun& r) { r.EditFirst().device.Key(kEscChar).Do(EndInput(129)).Key('Y'); },
       {},
       129,
       "FUNNY.SAV",
       edited},
      {"after Oops",
       [](WholeRun& r) { r.EditFirst().device.Key(kEscChar).Key('O'); },
       {},
       MemoryDevice::kScriptEndedExitCode,
       "FUNNY.SAV",
       edited},
      {"every signature deleted: the banner",
       [](WholeRun& r) { r.device.Keys("DYDY").Do(EndInput(143)); },
       {},
       143,
       "FUNNY.SAV",
       kBannerCrLf},
      {"FUNNY.SAV there: the next free name",
       [](WholeRun& r) { r.EditFirst(); },
       {"FUNNY.SAV"},
       MemoryDevice::kScriptEndedExitCode,
       "FUNNY-1.SAV",
       edited},
      {"two there",
       [](WholeRun& r) { r.EditFirst(); },
       {"FUNNY.SAV", "FUNNY-1.SAV"},
       MemoryDevice::kScriptEndedExitCode,
       "FUNNY-2.SAV",
       edited},
      {"nothing changed", [](WholeRun&) {}, {}, MemoryDevice::kScriptEndedExitCode, "", ""},
      {"an edit ended with Esc",
       [](WholeRun& r) { r.device.Key('E').Keys("New").Key(kEscChar); },
       {},
       MemoryDevice::kScriptEndedExitCode,
       "",
       ""},
      {"the changes dropped with N",
       [](WholeRun& r) { r.EditFirst().device.Key(kEscChar).Key('N'); },
       {},
       MemoryDevice::kScriptEndedExitCode,
       "",
       ""},
      {"the changes saved",
       [](WholeRun& r) { r.EditFirst().device.Key(kEscChar).Key('Y'); },
       {},
       MemoryDevice::kScriptEndedExitCode,
       "",
       ""},
      {"a signal back in the main menu after the save",
       [](WholeRun& r) { r.EditFirst().device.Key(kEscChar).Key('Y').Do(EndInput(143)); },
       {},
       143,
       "",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WholeRun run;
    for (const std::string& name : c.existing) run.dir.Write(name, "someone's " + name);
    run.OpenFunny();
    // A rescue file already there is offered first: N opens the tag file and keeps it.
    if (!c.existing.empty()) run.device.Key('N');
    c.script(run);
    std::set<std::string> before = DirectoryNames(run.dir.Path());
    EXPECT_EQ(run.Run(), c.exitCode);
    for (const std::string& name : c.existing) EXPECT_EQ(run.dir.Read(name), "someone's " + name);
    std::set<std::string> made;
    for (const std::string& name : DirectoryNames(run.dir.Path()))
      if (!before.count(name) && name != "FUNNY.BAK") made.insert(name);
    if (c.saved.empty()) {
      EXPECT_EQ(made, std::set<std::string>{});
      EXPECT_EQ(run.notice, "");
      continue;
    }
    EXPECT_EQ(made, std::set<std::string>{c.saved});
    EXPECT_EQ(run.dir.Read(c.saved), c.content);
    EXPECT_EQ(FileMode(run.dir / c.saved), 0600u);
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kOld);
    EXPECT_FALSE(run.dir.Exists("FUNNY.BAK"));
    EXPECT_EQ(run.notice, "the unsaved changes to FUNNY.TAG are in " + run.dir / c.saved);
  }
}

TEST(UnsavedChanges, AreKeptWhenAFailureEndsTheRunAndTheFailureGoesOn) {
  WholeRun run;
  run.OpenFunny().EditFirst().device.Do([] { throw std::runtime_error("broken"); });
  EXPECT_THROW(run.Run(), std::runtime_error);
  EXPECT_EQ(run.dir.Read("FUNNY.SAV"), File({"New one", "Old two"}));
  EXPECT_EQ(run.notice, "the unsaved changes to FUNNY.TAG are in " + run.dir / "FUNNY.SAV");
}

TEST(UnsavedChanges, ThatCannotBeWrittenAreReported) {
  WholeRun run;
  run.OpenFunny().EditFirst();
  fs::create_directory(run.dir / "FUNNY.SAV");  // a directory is in the way as much as a file
  for (int i = 1; i < 1000; ++i) run.dir.Write("FUNNY-" + std::to_string(i) + ".SAV", "");
  std::set<std::string> before = DirectoryNames(run.dir.Path());
  EXPECT_EQ(run.Run(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_EQ(DirectoryNames(run.dir.Path()), before);
  EXPECT_EQ(run.notice, "the unsaved changes to FUNNY.TAG are lost: cannot write " +
                            run.dir / "FUNNY.SAV" + ": file already exists");
}

// Where the tag file's directory has gone (removed, moved away), the changes go to the directory
// the program was started in.
TEST(UnsavedChanges, AreKeptInTheStartDirectoryWhenTheirOwnHasGone) {
  for (bool moved : {false, true}) {
    SCOPED_TRACE(moved ? "moved" : "removed");
    WholeRun run;
    fs::create_directory(run.dir / "vol");
    run.dir.Write("vol/FUNNY.TAG", kOld);
    run.OpenFunny().EditFirst().device.Do([&] {
      if (moved) {
        fs::rename(run.dir / "vol", run.dir / "away");
      } else {
        fs::remove_all(run.dir / "vol");
      }
    });
    EXPECT_EQ(RunRavuzer(run.device, {"vol/"}, run.notice), MemoryDevice::kScriptEndedExitCode);
    EXPECT_EQ(run.dir.Read("FUNNY.SAV"), File({"New one", "Old two"}));
    EXPECT_EQ(FileMode(run.dir / "FUNNY.SAV"), 0600u);
    const std::string here = fs::canonical(run.dir.Path()).string();
    EXPECT_EQ(run.notice, "the unsaved changes to FUNNY.TAG are in " + here + "/FUNNY.SAV");
    if (moved) {
      EXPECT_EQ(run.dir.Read("away/FUNNY.TAG"), kOld);
      EXPECT_FALSE(run.dir.Exists("away/FUNNY.SAV"));
    }
  }
}

TEST(RescueName, DropsTheExtensionOfTheFileName) {
  struct Case {
    std::string path;
    int attempt;
    std::string name;
  };
  const Case cases[] = {
      {"FUNNY.TAG", 0, "FUNNY.SAV"},
      {"/data/funny.tag", 0, "/data/funny.SAV"},
      {"/data/FUNNY.TAG", 1, "/data/FUNNY-1.SAV"},
      {"/data/FUNNY.TAG", 999, "/data/FUNNY-999.SAV"},
      {"/data/a.b.TAG", 0, "/data/a.b.SAV"},
      {"/data.d/NOEXT", 0, "/data.d/NOEXT.SAV"},  // a dot of the directory is no extension
      {"/data/.TAG", 0, "/data/.TAG.SAV"},
      // A file name may not grow past 255 bytes: the stem gives way.
      {"/data/" + std::string(255, 'N'), 0, "/data/" + std::string(251, 'N') + ".SAV"},
      {"/data/" + std::string(251, 'N') + ".TAG", 12, "/data/" + std::string(248, 'N') + "-12.SAV"},
  };
  for (const Case& c : cases) EXPECT_EQ(RescueName(c.path, c.attempt), c.name) << c.path;
}

TEST(WriteRescueFile, WritesWhatTheSaveWouldWrite) {
  const std::vector<std::vector<std::string>> lists = {
      {"a", "?", "?"}, {"a", "?", "b", "?"}, {"a", "", "?"}, {"", "x", "?"}, {"?", "?"},
      {"", "?"},       {"", "", "?"},
  };
  const std::string banner = kBanner;
  for (const auto& entries : lists) {
    TempDir dir;
    TagList list = ListOf(entries);
    dir.Write("FUNNY.TAG", "old\r\n");
    ASSERT_EQ(ReplaceTagFile(dir / "FUNNY.TAG", list, banner), 0);
    std::string made;
    ASSERT_EQ(WriteRescueFile(dir / "FUNNY.TAG", list, banner, made), 0);
    EXPECT_EQ(made, dir / "FUNNY.SAV");
    EXPECT_EQ(dir.Read("FUNNY.SAV"), dir.Read("FUNNY.TAG")) << entries.size();
  }
}

TEST(WriteRescueFile, ALargeListIsWrittenWhole) {
  TempDir dir;
  std::vector<std::string> entries;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    entries.push_back("signature number " + std::to_string(i));
    expected += entries.back() + "\r\n";
  }
  TagList list = ListOf(entries);
  std::string made;
  ASSERT_EQ(WriteRescueFile(dir / "BIG.TAG", list, "banner", made), 0);
  EXPECT_EQ(dir.Read("BIG.SAV"), expected);
}

TEST(WriteRescueFile, NeverFollowsALinkOrLeavesAnythingOnFailure) {
  TempDir dir;
  TagList list = ListOf({"secret"});
  std::string made;
  // A link in the way counts as a file there, even one that points nowhere.
  fs::create_symlink(dir / "elsewhere", dir / "FUNNY.SAV");
  ASSERT_EQ(WriteRescueFile(dir / "FUNNY.TAG", list, "banner", made), 0);
  EXPECT_EQ(made, dir / "FUNNY-1.SAV");
  EXPECT_FALSE(dir.Exists("elsewhere"));
  // A directory that is not there: an error number, and no name.
  EXPECT_NE(WriteRescueFile(dir / "gone/FUNNY.TAG", list, "banner", made), 0);
  EXPECT_EQ(made, "");
}

}  // namespace
