// The editor's save and an add run by another process at the same moment: whichever comes
// second starts from what the first saved, or asks. Neither the deleted saying nor the added one
// comes back or goes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cli/command_fixture.h"
#include "files/file_replace.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"

namespace {

const std::string kQuestion = "FUNNY.TAG changed on disk.  Overwrite it (Y/N)?";
const std::string kBefore = File({"First one", "Second one", "Third one"});
const std::string kDeleted = File({"Second one", "Third one"});

int ExitOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SaveRace : ::testing::Test {
  void TearDown() override { SetReplaceStepHook({}); }
};

TEST_F(SaveRace, AnAddStartedWhileTheEditorSavesWaitsAndAddsToTheSavedFile) {
  EditorRun run;
  run.Open("FUNNY.TAG", kBefore);
  const pid_t editor = getpid();
  pid_t adder = -1;
  // While the editor writes its new version, another process adds a saying to the file.
  SetReplaceStepHook([&](ReplaceStep step) {
    if (step != ReplaceStep::kWriteTemp || getpid() != editor || adder != -1) return 0;
    adder = fork();
    if (adder == 0) {
      // A process of its own, as a separate add is: none of the editor's open files (its lock
      // among them) held.
      close_range(3, ~0U, 0);
      _exit(RunWords({"add", run.dir / "FUNNY.TAG", "Added one"}).exitCode);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // it is waiting by now
    return 0;
  });
  run.device.Key('D').Key('Y').Key(kEscChar).Key('Y');
  EXPECT_TRUE(run.Edit());
  ASSERT_GT(adder, 0);
  EXPECT_EQ(ExitOf(adder), kCommandDone);
  EXPECT_FALSE(AnyFrameShows(run.device.Frames(), kQuestion));
  EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kDeleted + "Added one\r\n");
  EXPECT_EQ(run.dir.Read("FUNNY.BAK"), kDeleted);
}

TEST_F(SaveRace, ASaveStartedWhileAnAddSavesAsksBeforeOverwritingIt) {
  for (const char answer : {'N', 'Y'}) {
    SCOPED_TRACE(answer);
    EditorRun run;
    run.Open("FUNNY.TAG", kBefore);
    pid_t adder = -1;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The add has read the file and holds its lock when the user saves.
    run.device.Key('D').Key('Y').Do([&] {
      adder = fork();
      if (adder == 0) {
        SetReplaceStepHook([&](ReplaceStep step) {
          if (step == ReplaceStep::kWriteTemp) {
            [[maybe_unused]] ssize_t said = write(ready[1], "r", 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
          }
          return 0;
        });
        _exit(RunWords({"add", run.dir / "FUNNY.TAG", "Added one"}).exitCode);
      }
      char byte;
      ASSERT_EQ(read(ready[0], &byte, 1), 1);
    });
    run.device.Key(kEscChar).Key('Y').Key(answer);
    EXPECT_EQ(run.Edit(), answer == 'Y');
    EXPECT_EQ(ExitOf(adder), kCommandDone);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), kQuestion));
    const std::string added = kBefore + "Added one\r\n";
    if (answer == 'N') {
      EXPECT_EQ(run.dir.Read("FUNNY.TAG"), added);
      EXPECT_TRUE(run.state.listChanged);
    } else {
      // Overwritten by the user's choice, the add's version kept as the backup.
      EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kDeleted);
      EXPECT_EQ(run.dir.Read("FUNNY.BAK"), added);
    }
  }
}

}  // namespace
