// A tag file in a character set named with --encoding: the editor shows a Latin-1 file's
// letters, takes an edit and writes the file back in Latin-1, every other byte as it was; the
// commands read and write it so too.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/program_texts.h"
#include "support/temp_dir.h"

namespace {

// Latin-1 bytes: letters beyond ASCII, a control byte (a glyph of the file) and a C1 byte, which
// the screen shows as a stand-in and the save writes back.
const std::string kLatin1 =
    "Edit me\r\nCaf\xE9 cr\xE8me br\xFBl\xE9"
    "e\r\nna\xEFve \x01 and \x85 kept\r\n";

class CharsetE2e : public TmuxTest {};

TEST_F(CharsetE2e, ALatin1FileIsEditedAndWrittenBackByteForByte) {
  TempDir stage;
  stage.Write("L.TAG", kLatin1);
  TmuxSession s("cp " + ShellQuoted(RAVUZER_SCREEN_FILE) + " RAVUZER.SCR && cp " +
                ShellQuoted(stage / "L.TAG") + " . && " + ShellQuoted(RAVUZER_EXE) +
                " --encoding=latin1");
  ASSERT_TRUE(s.WaitFor(kMenuHelpLine)) << s.Screen();
  ASSERT_TRUE(OpenFromTheMenu(s, 1, "L.TAG")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e")) << s.Screen();
  EXPECT_TRUE(s.WaitFor("na\u00EFve \u263A and \uFFFD kept")) << s.Screen();

  // The first entry becomes a text of Latin-1 letters, typed as the terminal sends them.
  ASSERT_TRUE(RewriteTheEntry(s, "Tr\u00E8s bien \u00FF")) << s.Screen();
  s.SendKeys({"Escape"});
  ASSERT_TRUE(s.WaitFor("L.TAG file has changed.  Save before exit (Y/N/Oops)?")) << s.Screen();
  s.SendKeys({"y"});
  ASSERT_TRUE(s.WaitFor(kMenuHelpLine)) << s.Screen();
  const std::string dir = s.WorkDir() + "/";
  EXPECT_EQ(ReadFileBytes(dir + "L.TAG"),
            "Tr\xE8s bien \xFF\r\nCaf\xE9 cr\xE8me br\xFBl\xE9"
            "e\r\nna\xEFve \x01 and \x85 kept\r\n");
  EXPECT_EQ(ReadFileBytes(dir + "L.BAK"), kLatin1);
  s.SendKeys({"q"});
  EXPECT_EQ(s.WaitForExit(), std::optional<int>(0));
}

}  // namespace
