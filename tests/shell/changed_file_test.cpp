// A tag file that another program wrote while the editor had it open: the save asks before
// overwriting it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "shell/save.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"
#include "text/strings.h"

namespace {

namespace fs = std::filesystem;

const std::string kQuestion = "FUNNY.TAG changed on disk.  Overwrite it (Y/N)?";
const std::string kOld = File({"Old one"});
const std::string kSaved = File({"New one"});

struct timespec ModifiedTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

struct timespec ChangeTime(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_ctim;
}

bool SameTime(struct timespec a, struct timespec b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

void SetModifiedTime(const std::string& path, struct timespec when) {
  struct timespec times[2] = {when, when};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// What another program writes; a test that could not write it would test nothing.
void Write(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(WriteFileBytes(path, bytes)) << path;
}

TEST(ChangedOnDisk, TheSaveAsksBeforeOverwritingAFileAnotherProgramWrote) {
  struct Case {
    std::string name;
    std::function<void(const std::string& path)> change;  // what the other program does
    std::string answer;
    bool asked, closed;
    std::string file, backup;  // afterwards; "" for none
  };
  const std::string other = File({"Theirs", "and more"});
  const std::string sameSize = File({"Oth one"});
  auto rewrite = [=](const std::string& path) { Write(path, other); };
  auto touch = [](const std::string& path) {
    struct timespec when = ModifiedTime(path);
    when.tv_sec += 1;
    SetModifiedTime(path, when);
  };
  // Rewritten in place with bytes of the same length, its modification time set back: only the
  // change time, which no program can set back, tells.
  auto rewriteInPlace = [=](const std::string& path) {
    const struct timespec when = ModifiedTime(path), changed = ChangeTime(path);
    // The clock of the file system may tick coarsely: the rewrite comes once it has moved on, as
    // any rewrite by a person's program does.
    for (int i = 0; i < 100 && SameTime(ChangeTime(path), changed); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(pwrite(fd, sameSize.data(), sameSize.size(), 0),
                static_cast<ssize_t>(sameSize.size()));
      close(fd);
      SetModifiedTime(path, when);
    }
    ASSERT_TRUE(SameTime(ModifiedTime(path), when));
  };
  // Written elsewhere and renamed over it: only the inode tells.
  auto replace = [=](const std::string& path) {
    struct timespec when = ModifiedTime(path);
    Write(path + ".new", sameSize);
    SetModifiedTime(path + ".new", when);
    fs::rename(path + ".new", path);
  };
  const Case cases[] = {
      {"unchanged", [](const std::string&) {}, "", false, true, kSaved, kOld},
      {"rewritten, Y", rewrite, "Y", true, true, kSaved, other},
      {"rewritten, N", rewrite, "N", true, false, other, ""},
      {"rewritten, n", rewrite, "n", true, false, other, ""},
      {"only its time, Y", touch, "y", true, true, kSaved, kOld},
      {"rewritten in place, time set back, N", rewriteInPlace, "N", true, false, sameSize, ""},
      {"rewritten in place, time set back, Y", rewriteInPlace, "Y", true, true, kSaved, sameSize},
      {"replaced, same size and time, N", replace, "N", true, false, sameSize, ""},
      {"replaced, same size and time, Y", replace, "Y", true, true, kSaved, sameSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditorRun run;
    run.Open("FUNNY.TAG", kOld);
    const std::string path = run.dir / "FUNNY.TAG";
    run.device.Key('E').Keys("New").Key(kEnterChar).Do([&] { c.change(path); });
    run.device.Key(kEscChar).Key('Y').Keys(c.answer);
    EXPECT_EQ(run.Edit(), c.closed);
    EXPECT_EQ(AnyFrameShows(run.device.Frames(), kQuestion), c.asked);
    EXPECT_EQ(AnyFrameShows(run.device.Frames(), "[File Changed]"), c.asked);
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), c.file);
    EXPECT_EQ(run.dir.Read("FUNNY.BAK"), c.backup);
    EXPECT_EQ(run.dir.Exists("FUNNY.BAK"), !c.backup.empty());
    if (!c.closed) {  // back in the editor with the changes
      EXPECT_TRUE(run.state.listChanged);
      EXPECT_EQ(TrimRight(RowText(3, 16, 65)), "New one");
      EXPECT_NE(RowText(2).find("[FUNNY.TAG File Maintenance]"), std::string::npos);
    }
  }
}

TEST(ChangedOnDisk, AfterASaveTheSavedFileIsTheOneOnDisk) {
  EditorRun run;
  run.Open("FUNNY.TAG", kOld);
  run.device.Key('E').Keys("New").Key(kEnterChar).Do([&] {
    Write(run.dir / "FUNNY.TAG", "x\r\n");
  });
  run.device.Key(kEscChar).Key('Y').Key('Y');
  ASSERT_TRUE(run.Edit());
  // Saving again without a reload: the file on disk is the one just saved, so nothing is asked.
  std::size_t framesBefore = run.device.Frames().size();
  run.state.tagList.Set(1, "Newer");
  ASSERT_TRUE(SaveTagFile(run.state));
  std::vector<VideoMemory> later(run.device.Frames().begin() + framesBefore,
                                 run.device.Frames().end());
  EXPECT_FALSE(AnyFrameShows(later, "[File Changed]"));
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), File({"Newer"}));
  EXPECT_EQ(run.dir.Read("FUNNY.BAK"), kSaved);
}

TEST(ChangedOnDisk, ALongNameIsCutSoTheQuestionShowsWhole) {
  const std::string name = std::string(60, 'L') + ".TAG";
  EditorRun run;
  run.Open(name, kOld);
  run.device.Key('E').Keys("New").Key(kEnterChar).Do([&] { Write(run.dir / name, "x\r\n"); });
  run.device.Key(kEscChar).Key('Y').Key('N');
  EXPECT_FALSE(run.Edit());
  EXPECT_TRUE(AnyFrameShows(run.device.Frames(),
                            std::string(21, 'L') + "... changed on disk.  Overwrite it (Y/N)?"));
}

}  // namespace
