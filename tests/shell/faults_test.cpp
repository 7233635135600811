// File maintenance and the save against file-system faults: a read-only or unreadable tag file, a
// read-only directory, a full file system, the directory removed or the tag file replaced by a
// directory, a pipe, a device or a link loop while the program waits, devices under the names of
// new files, a directory as the backup, and a symbolic link to a tag file. Each operation either
// works or says in an "Error" box what failed and why, and the directory then holds exactly
// what the operation should have left: nothing lost, truncated or half made, no device written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/file_faults.h"
#include "support/screen_text.h"
#include "support/shell_fixture.h"

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr int kSkipped = 77;  // the child could not make the fault here
const std::string kFunny = "One\r\nTwo\r\n";
const std::string kWise = "Three\r\n";
const std::string kFiller = "FILL";  // what fills a full volume; not part of the snapshots

enum class Fault {
  kReadOnlyFile,        // FUNNY.TAG mode 0444, for a user bound by permission bits
  kUnreadableFile,      // FUNNY.TAG mode 0000, likewise
  kReadOnlyDirectory,   // the directory on a read-only volume
  kFullDisk,            // the directory on a full volume
  kDirectoryRemoved,    // the directory removed while the program waits
  kTagFileIsDirectory,  // FUNNY.TAG replaced by a directory while the program waits
  kTagFileIsPipe,       // FUNNY.TAG replaced by a named pipe while the program waits
  kNewNameIsPipe,       // a named pipe NEW.TAG is there from the start
  kTagFileIsDevice,     // FUNNY.TAG replaced by a device node while the program waits
  kNewNamesAreDevices,  // device nodes NEW.TAG and COPY.TAG are there from the start
  kTagFileIsLinkLoop,   // FUNNY.TAG replaced by a link to itself while the program waits
  kBackupIsDirectory,   // a directory FUNNY.BAK is there from the start
  kSymlink,             // LINK.TAG, a symbolic link to FUNNY.TAG, is the file operated on
};

enum class Op { kEdit, kNew, kClone, kRename, kDelete, kSave };

struct Case {
  Fault fault;
  Op op;
  std::string message;                 // what the "Error" box says; "" when the operation works
  std::function<void(Files&)> change;  // what the operation makes of the directory
  std::string box = "Error";           // the title of the box that shows the message
};

std::string Name(Fault fault, Op op) {
  static const char* const kFaults[] = {
      "ReadOnlyFile",     "UnreadableFile",     "ReadOnlyDirectory", "FullDisk",
      "DirectoryRemoved", "TagFileIsDirectory", "TagFileIsPipe",     "NewNameIsPipe",
      "TagFileIsDevice",  "NewNamesAreDevices", "TagFileIsLinkLoop", "BackupIsDirectory",
      "Symlink"};
  static const char* const kOps[] = {"Edit", "New", "Clone", "Rename", "Delete", "Save"};
  return std::string(kFaults[static_cast<int>(fault)]) + "_" + kOps[static_cast<int>(op)];
}

void PrintTo(const Case& c, std::ostream* out) {
  *out << Name(c.fault, c.op);
}

// The keys of an operation: those that lead up to it, and those that carry it out. A fault
// "while the program waits" is made between the two.
void ScriptOperation(MemoryDevice& device, Op op, bool onLink, const std::function<void()>& fault) {
  auto pick = [&](int downs) {
    for (int i = 0; i < downs; ++i) device.Ext(kScanDown);
  };
  const int file = onLink ? 1 : 0;  // FUNNY.TAG, LINK.TAG, WISE.TAG in the lists
  switch (op) {
    case Op::kEdit:
      device.Key('e');
      pick(file + 1);
      device.Do(fault).Key(kEnterChar);
      break;
    case Op::kNew:
      device.Key('e').Key(kEnterChar).Keys("new").Do(fault).Key(kEnterChar);
      break;
    case Op::kClone:
      device.Key('c');
      pick(file);
      device.Do(fault).Key(kEnterChar).Keys("copy").Key(kEnterChar);
      break;
    case Op::kRename:
      device.Key('r');
      pick(file);
      device.Do(fault).Key(kEnterChar).Keys("moved").Key(kEnterChar);
      break;
    case Op::kDelete:
      device.Key('d');
      pick(file);
      device.Key(kEnterChar).Do(fault).Key('y');
      break;
    case Op::kSave:
      device.Key('e');
      pick(file + 1);
      // A second Y answers a question whether to overwrite a file changed on disk, or puts away
      // the box that says why the save failed.
      device.Key(kEnterChar)
          .Key('E')
          .Key('X')
          .Key(kEnterChar)
          .Key(kEscChar)
          .Do(fault)
          .Key('Y')
          .Key('Y');
      break;
  }
  device.Key(' ');  // puts away the box, if there is one
}

Files WithoutFiller(Files files) {
  files.erase(kFiller);
  return files;
}

// Sets up the fault, runs the operation and checks the outcome; in a child process, so the
// mounts and the dropped privileges end with it. Exit code 0, 1 on a failed check, kSkipped.
int RunCase(const Case& c) {
  const bool asNobody = c.fault == Fault::kReadOnlyFile || c.fault == Fault::kUnreadableFile;
  if (asNobody && !DropToNobody()) return kSkipped;
  alarm(10);  // a case that hangs fails instead
  {
    ShellRun run(25, true, true);
    const std::string vol = run.dir / "vol";
    fs::create_directory(vol);
    std::unique_ptr<PrivateVolume> volume;
    if (c.fault == Fault::kReadOnlyDirectory || c.fault == Fault::kFullDisk) {
      volume = std::make_unique<PrivateVolume>(vol, 256);
      if (!volume->mounted()) return kSkipped;
    }
    run.dir.Write("vol/FUNNY.TAG", kFunny);
    run.dir.Write("vol/WISE.TAG", kWise);
    if (c.fault == Fault::kSymlink) fs::create_symlink("FUNNY.TAG", vol + "/LINK.TAG");
    if (c.fault == Fault::kNewNameIsPipe) mkfifo((vol + "/NEW.TAG").c_str(), 0644);
    if (c.fault == Fault::kNewNamesAreDevices &&
        !(MakeNullDevice(vol + "/NEW.TAG") && MakeNullDevice(vol + "/COPY.TAG")))
      return kSkipped;
    if (c.fault == Fault::kBackupIsDirectory) fs::create_directory(vol + "/FUNNY.BAK");
    Files expected = Snapshot(vol);
    c.change(expected);

    if (c.fault == Fault::kReadOnlyFile) chmod((vol + "/FUNNY.TAG").c_str(), 0444);
    if (c.fault == Fault::kUnreadableFile) chmod((vol + "/FUNNY.TAG").c_str(), 0);
    if (c.fault == Fault::kFullDisk) volume->Fill(kFiller);
    if (c.fault == Fault::kReadOnlyDirectory && !volume->MakeReadOnly()) return kSkipped;
    std::function<void()> meanwhile = [] {};
    if (c.fault == Fault::kDirectoryRemoved) meanwhile = [&] { fs::remove_all(vol); };
    if (c.fault == Fault::kTagFileIsPipe) {
      meanwhile = [&] {
        fs::remove(vol + "/FUNNY.TAG");
        mkfifo((vol + "/FUNNY.TAG").c_str(), 0644);
      };
    }
    if (c.fault == Fault::kTagFileIsDirectory) {
      meanwhile = [&] {
        fs::remove(vol + "/FUNNY.TAG");
        fs::create_directory(vol + "/FUNNY.TAG");
      };
    }
    if (c.fault == Fault::kTagFileIsDevice) {
      if (!MakeNullDevice(vol + "/probe")) return kSkipped;
      fs::remove(vol + "/probe");
      meanwhile = [&] {
        fs::remove(vol + "/FUNNY.TAG");
        MakeNullDevice(vol + "/FUNNY.TAG");
      };
    }
    if (c.fault == Fault::kTagFileIsLinkLoop) {
      meanwhile = [&] {
        fs::remove(vol + "/FUNNY.TAG");
        fs::create_symlink("FUNNY.TAG", vol + "/FUNNY.TAG");
      };
    }
    ScriptOperation(run.device, c.op, c.fault == Fault::kSymlink, meanwhile);
    run.Start({"vol/"});
    EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);

    const auto& frames = run.device.Frames();
    if (c.message.empty()) {
      EXPECT_FALSE(AnyFrameShows(frames, "[Error]")) << "an error was reported";
    } else {
      EXPECT_TRUE(AnyFrameShows(frames, " " + c.message + " ", 8)) << "no message " << c.message;
      EXPECT_TRUE(AnyFrameShows(frames, "[" + c.box + "]", 6));
    }
    if (c.op == Op::kEdit && c.message.empty()) {
      EXPECT_TRUE(run.state.tagList.Capacity() > 1 && run.state.tagList.Get(1) == "One")
          << "the file did not open";
    }
    if (c.op == Op::kSave && !c.message.empty() && c.box == "Error") {
      EXPECT_TRUE(run.state.listChanged);
      EXPECT_NE(RowText(2).find("FUNNY.TAG File Maintenance"), std::string::npos)
          << "the editor did not stay open";
    }
    if (c.fault == Fault::kUnreadableFile) chmod((vol + "/FUNNY.TAG").c_str(), 0644);
    EXPECT_EQ(WithoutFiller(Snapshot(vol)), expected);
  }
  return ::testing::Test::HasFailure() ? 1 : 0;
}

void Nothing(Files&) {}

std::vector<Case> Cases() {
  const std::string edited = "Xne\r\nTwo\r\n";
  auto cloned = [](Files& f) { f["COPY.TAG"] = kFunny; };
  auto renamed = [](const std::string& from) {
    return [from](Files& f) {
      f["MOVED.TAG"] = f[from];
      f.erase(from);
    };
  };
  auto deleted = [](const std::string& name) { return [name](Files& f) { f.erase(name); }; };
  auto saved = [edited](Files& f) {
    f["FUNNY.BAK"] = f["FUNNY.TAG"];
    f["FUNNY.TAG"] = edited;
  };
  auto allGone = [](Files& f) { f.clear(); };
  auto funnyIsDirectory = [](Files& f) { f["FUNNY.TAG"] = "<dir>"; };
  auto funnyIsPipe = [](Files& f) { f["FUNNY.TAG"] = "<pipe>"; };
  auto funnyIsDevice = [](Files& f) { f["FUNNY.TAG"] = "<char device>"; };
  auto funnyIsLoop = [](Files& f) { f["FUNNY.TAG"] = "-> FUNNY.TAG"; };

  return {
      // Permission bits of the file do not stop what the directory allows.
      {Fault::kReadOnlyFile, Op::kEdit, "", Nothing},
      {Fault::kReadOnlyFile, Op::kClone, "", cloned},
      {Fault::kReadOnlyFile, Op::kRename, "", renamed("FUNNY.TAG")},
      {Fault::kReadOnlyFile, Op::kDelete, "", deleted("FUNNY.TAG")},
      {Fault::kReadOnlyFile, Op::kSave, "", saved},
      {Fault::kUnreadableFile, Op::kEdit, "Cannot read FUNNY.TAG: access denied", Nothing},
      {Fault::kUnreadableFile, Op::kClone, "Cannot copy FUNNY.TAG to COPY.TAG: access denied",
       Nothing},

      {Fault::kReadOnlyDirectory, Op::kEdit, "", Nothing},
      {Fault::kReadOnlyDirectory, Op::kNew, "Cannot create NEW.TAG: read-only file system",
       Nothing},
      {Fault::kReadOnlyDirectory, Op::kClone,
       "Cannot copy FUNNY.TAG to COPY.TAG: read-only file system", Nothing},
      {Fault::kReadOnlyDirectory, Op::kRename,
       "Cannot rename FUNNY.TAG to MOVED.TAG: read-only file system", Nothing},
      {Fault::kReadOnlyDirectory, Op::kDelete, "Cannot delete FUNNY.TAG: read-only file system",
       Nothing},

      // A new file that cannot be written whole is not left behind empty.
      {Fault::kFullDisk, Op::kNew, "Cannot create NEW.TAG: disk full", Nothing},
      {Fault::kFullDisk, Op::kClone, "Cannot copy FUNNY.TAG to COPY.TAG: disk full", Nothing},
      {Fault::kFullDisk, Op::kRename, "", renamed("FUNNY.TAG")},
      {Fault::kFullDisk, Op::kSave, "FUNNY.TAG was not saved: disk full", Nothing},

      {Fault::kDirectoryRemoved, Op::kEdit, "Cannot read FUNNY.TAG: path not found", allGone},
      {Fault::kDirectoryRemoved, Op::kClone, "Cannot copy FUNNY.TAG to COPY.TAG: path not found",
       allGone},
      {Fault::kDirectoryRemoved, Op::kRename,
       "Cannot rename FUNNY.TAG to MOVED.TAG: path not found", allGone},
      {Fault::kDirectoryRemoved, Op::kDelete, "Cannot delete FUNNY.TAG: path not found", allGone},
      // The list goes to FUNNY.SAV in the start directory, outside the volume.
      {Fault::kDirectoryRemoved, Op::kSave, "Kept the list as FUNNY.SAV in the start directory",
       allGone, "File Save"},

      {Fault::kTagFileIsDirectory, Op::kEdit, "Cannot read FUNNY.TAG: is a directory",
       funnyIsDirectory},
      {Fault::kTagFileIsDirectory, Op::kClone, "Cannot copy FUNNY.TAG to COPY.TAG: is a directory",
       funnyIsDirectory},
      {Fault::kTagFileIsDirectory, Op::kDelete, "Cannot delete FUNNY.TAG: is a directory",
       funnyIsDirectory},
      {Fault::kTagFileIsDirectory, Op::kSave, "FUNNY.TAG was not saved: is a directory",
       funnyIsDirectory},

      // Nothing writes into the pipe: opening it must not wait for that.
      {Fault::kTagFileIsPipe, Op::kEdit, "Cannot read FUNNY.TAG: not a regular file", funnyIsPipe},
      {Fault::kTagFileIsPipe, Op::kClone, "Cannot copy FUNNY.TAG to COPY.TAG: not a regular file",
       funnyIsPipe},
      {Fault::kNewNameIsPipe, Op::kNew, "Cannot create NEW.TAG: not a regular file", Nothing},

      // A device is never written, replaced or renamed as if it were a tag file.
      {Fault::kTagFileIsDevice, Op::kClone, "Cannot copy FUNNY.TAG to COPY.TAG: not a regular file",
       funnyIsDevice},
      {Fault::kTagFileIsDevice, Op::kSave, "FUNNY.TAG was not saved: not a regular file",
       funnyIsDevice},
      {Fault::kNewNamesAreDevices, Op::kNew, "Cannot create NEW.TAG: not a regular file", Nothing},
      {Fault::kNewNamesAreDevices, Op::kClone,
       "Cannot copy FUNNY.TAG to COPY.TAG: not a regular file", Nothing},

      {Fault::kTagFileIsLinkLoop, Op::kEdit, "Cannot read FUNNY.TAG: symbolic link loop",
       funnyIsLoop},
      {Fault::kTagFileIsLinkLoop, Op::kSave, "FUNNY.TAG was not saved: symbolic link loop",
       funnyIsLoop},

      {Fault::kBackupIsDirectory, Op::kSave, "FUNNY.TAG was not saved: FUNNY.BAK: is a directory",
       Nothing},

      // A link is a name of its own: cloning copies what it points to, renaming and deleting
      // change the link and leave the file it points to alone.
      {Fault::kSymlink, Op::kEdit, "", Nothing},
      {Fault::kSymlink, Op::kClone, "", cloned},
      {Fault::kSymlink, Op::kRename, "", renamed("LINK.TAG")},
      {Fault::kSymlink, Op::kDelete, "", deleted("LINK.TAG")},
  };
}

class FileFaults : public ::testing::TestWithParam<Case> {};

TEST_P(FileFaults, WorksOrSaysWhyAndLosesNothing) {
  const Case& c = GetParam();
  int code = RunInChild([&] { return RunCase(c); });
  if (code == kSkipped) GTEST_SKIP() << "the fault cannot be made here";
  EXPECT_EQ(code, 0) << "the checks above failed in the child";
}

INSTANTIATE_TEST_SUITE_P(, FileFaults, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return Name(param.param.fault, param.param.op);
                         });

// A name from the disk far longer than a typed one: the boxes cut the name, not their question
// or the reason of a failure.
TEST(LongFileName, BoxesKeepTheirQuestionAndReasonWhole) {
  ShellRun run(25, true, true);
  const std::string name = std::string(60, 'L') + ".TAG";
  const std::string shown = std::string(21, 'L') + "...";
  run.dir.Write(name, "Long\r\n");
  run.device.Key('d').Key(kEnterChar).Key('n');
  run.device.Key('c').Key(kEnterChar).Keys("copy").Do([&] { fs::remove(run.dir / name); });
  run.device.Key(kEnterChar).Key(' ');
  run.Start();
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(), " Confirm deletion of " + shown + " (Y/N)? ", 8));
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(),
                            " Cannot copy " + shown + " to COPY.TAG: file not found ", 8));
  EXPECT_FALSE(run.dir.Exists("COPY.TAG"));
}

}  // namespace
