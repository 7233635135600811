// A tag file with a rescue file beside it: opening it says so and offers the rescued version (Y,
// opened as changed, the rescue file removed once it is saved), the file as it is with the rescue
// kept (N), or going back (Esc); whatever the times of the two files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "shell/menu.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"

namespace {

namespace fs = std::filesystem;

const std::string kQuestion = "FUNNY.SAV holds unsaved changes to FUNNY.TAG.  Open them (Y/N/Esc)?";
const std::string kFile = File({"On disk"});
const std::string kRescued = File({"On disk", "Rescued one"});

struct Opening {
  EditorRun run;
  explicit Opening(bool rescueOlder) {
    run.Start();
    run.dir.Write("FUNNY.TAG", kFile);
    run.dir.Write("FUNNY.SAV", kRescued);
    // An add from a timer after the rescue makes the tag file the newer one: still asked.
    if (rescueOlder) {
      const struct timespec old[2] = {{1000, 0}, {1000, 0}};
      utimensat(AT_FDCWD, (run.dir / "FUNNY.SAV").c_str(), old, 0);
    }
    run.state.tagFileName = "FUNNY.TAG";
    run.state.tagFilePath = run.state.directory + "FUNNY.TAG";
  }
};

TEST(RescueOffer, YesOpensTheRescuedVersionAsChangedAndItsSaveRemovesTheRescue) {
  for (const bool rescueOlder : {false, true}) {
    SCOPED_TRACE(rescueOlder);
    Opening opening(rescueOlder);
    EditorRun& run = opening.run;
    run.device.Key('Y');
    ASSERT_TRUE(LoadTagFile(run.state));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), kQuestion));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "[Rescued Changes]"));
    // Leaving asks to save, though nothing was typed; Y saves the rescued list as the file.
    run.device.Key(kEscChar).Key('Y');
    EXPECT_TRUE(run.Edit());
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "FUNNY.TAG file has changed."));
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kRescued);
    EXPECT_EQ(run.dir.Read("FUNNY.BAK"), kFile);
    EXPECT_FALSE(run.dir.Exists("FUNNY.SAV"));
  }
}

TEST(RescueOffer, NoOpensTheFileAndKeepsTheRescueAndEscOpensNothing) {
  {
    Opening opening(false);
    EditorRun& run = opening.run;
    run.device.Key('N');
    ASSERT_TRUE(LoadTagFile(run.state));
    EXPECT_EQ(run.state.tagList.Get(1), "On disk");
    EXPECT_EQ(run.state.tagList.Get(2), "?");
    run.device.Key(kEscChar);  // nothing changed: no question
    EXPECT_TRUE(run.Edit());
    EXPECT_FALSE(AnyFrameShows(run.device.Frames(), "file has changed."));
    EXPECT_EQ(run.dir.Read("FUNNY.SAV"), kRescued);
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kFile);
  }
  {
    Opening opening(false);
    EditorRun& run = opening.run;
    run.device.Key(kEscChar);
    EXPECT_FALSE(LoadTagFile(run.state));
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), kQuestion));
    EXPECT_EQ(run.dir.Read("FUNNY.SAV"), kRescued);
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kFile);
  }
  // Dropping the rescued version's changes (N on leaving) keeps the rescue for later.
  {
    Opening opening(false);
    EditorRun& run = opening.run;
    run.device.Key('Y');
    ASSERT_TRUE(LoadTagFile(run.state));
    run.device.Key(kEscChar).Key('N');
    EXPECT_TRUE(run.Edit());
    EXPECT_EQ(run.dir.Read("FUNNY.SAV"), kRescued);
    EXPECT_EQ(run.dir.Read("FUNNY.TAG"), kFile);
  }
}

}  // namespace
