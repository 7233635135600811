// A tag file becomes UTF-8 where it must: a character CP437 cannot hold, typed into a file of
// plain ASCII or into one of CP437 text (then with a question), and a save that would make a
// CP437 file read back as UTF-8.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "support/editor_fixture.h"
#include "support/screen_text.h"
#include "support/tag_data.h"

namespace {

// The bell of a refused character, as the device records it.
bool Rang(const EditorRun& run) {
  for (const auto& tone : run.device.Tones())
    if (tone.frequencyHz == 0) return true;
  return false;
}

TEST(FileEncoding, ANewFileBecomesUtf8ForACharacterCp437CannotHold) {
  EditorRun run;
  run.Open("NEW.TAG", kBannerCrLf);
  run.device.Ext(kScanDown).Key('E').Text("Euro € and 😀 and 日本").Key(kEnterChar);
  run.device.Key(kEscChar).Key('Y');
  ASSERT_TRUE(run.Edit());
  EXPECT_FALSE(Rang(run));
  EXPECT_EQ(run.dir.Read("NEW.TAG"), kBannerCrLf + "Euro € and 😀 and 日本\r\n");
}

TEST(FileEncoding, ACp437FileIsConvertedWholeOnlyWhenTheUserSaysSo) {
  struct Case {
    char answer;
    std::string saved;
    bool bell;
  };
  const Case cases[] = {
      {'Y', "caf\u00e9 \u00f1\r\nEuro \u20ac\r\n", false},
      {'N', "caf\x82 \xA4\r\nEuro \r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EditorRun run;
    run.Open("OLD.TAG", "caf\x82 \xA4\r\n");
    run.device.Ext(kScanDown).Key('E').Text("Euro €").Key(c.answer).Key(kEnterChar);
    run.device.Key(kEscChar).Key('Y');
    ASSERT_TRUE(run.Edit());
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "Convert OLD.TAG from CP437 to UTF-8 (Y/N)?"));
    EXPECT_EQ(Rang(run), c.bell);
    EXPECT_EQ(run.dir.Read("OLD.TAG"), c.saved);
  }
}

// A list that is plain ASCII again after edits becomes UTF-8 at once; the CP437 texts an undo
// would have put back go with the history, so that no CP437 byte returns into the UTF-8 file.
TEST(FileEncoding, AnUndoNeverPutsCp437TextIntoAUtf8File) {
  constexpr uint8_t kScanAltU = kScanAltQ + 6;
  EditorRun run;
  run.Open("OLD.TAG", "caf\x82\r\n");
  run.device.Key('E').Ext(kScanCtrlEnd).Keys("tea").Key(kEnterChar);  // plain ASCII now
  run.device.Key('E').Ext(kScanEnd).Text(" €").Key(kEnterChar);
  run.device.Ext(kScanAltU).Ext(kScanAltU).Ext(kScanAltU).Key(kEscChar).Key('Y');
  ASSERT_TRUE(run.Edit());
  EXPECT_EQ(run.dir.Read("OLD.TAG"), "tea\r\n");
}

// Deleting the only line that was not valid UTF-8 leaves bytes that would read back as UTF-8.
TEST(FileEncoding, ASaveThatWouldReadBackAsUtf8AsksFirst) {
  struct Case {
    char answer;
    std::string saved;
  };
  const Case cases[] = {
      {'Y', "caf\u251c\u2310\r\n"},  // ├⌐, the CP437 characters of the two bytes
      {'N', "caf\xC3\xA9\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    EditorRun run;
    run.Open("FLIP.TAG", "x\x82\r\ncaf\xC3\xA9\r\n");
    run.device.Key('D').Key('Y').Key(kEscChar).Key('Y').Key(c.answer);
    ASSERT_TRUE(run.Edit());
    EXPECT_TRUE(AnyFrameShows(run.device.Frames(), "FLIP.TAG would read back as UTF-8"));
    EXPECT_EQ(run.dir.Read("FLIP.TAG"), c.saved);
  }
}

}  // namespace
