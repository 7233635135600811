// The commands' text in and out: the safe printer of sayings and messages, and the cleaning of
// control characters out of the lines of Unix text that import reads.
#include <gtest/gtest.h>

#include <string>

#include "taglist/fortune_text.h"
#include "taglist/locale_text.h"

namespace {

TEST(SafePrinter, ControlsShowAsStandInsAndMessagesNeverHoldOne) {
  struct Case {
    std::string bytes;
    Encoding encoding;
    std::string shown;  // as a saying, in UTF-8
  } cases[] = {
      {"\x1B[2J\x07", Encoding::kUtf8, "\u2190[2J\u2022"},
      {"\x1B[2J\x07\x9B", Encoding::kCp437, "\u2190[2J\u2022\u00A2"},  // 9Bh is a CP437 letter
      {"C1 \xC2\x9B"
       "31m \xC2\x85",
       Encoding::kUtf8, "C1 \uFFFD31m \uFFFD"},
      {"DEL \x7F", Encoding::kUtf8, "DEL \u2302"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_TRUE(AppendShown(out, c.bytes, c.encoding, Charset::kUtf8));
    EXPECT_EQ(out, c.shown);
  }
  // A message holds no control, nor a byte that is no UTF-8; a name keeps its letters.
  EXPECT_EQ(ShownMessage("n\x1B]0;x\x07\x9B\xC2\x9B\xC3\xA9", Charset::kUtf8),
            "n\\x1B]0;x\\x07\\x9B\\xC2\\x9B\u00E9");
  // In a charset that cannot write a character, a saying is refused and a message names it.
  std::string out;
  EXPECT_FALSE(AppendShown(out, "ok \xC3\xA9", Encoding::kUtf8, Charset::kLocale));  // C: ASCII
  EXPECT_EQ(out, "ok ");
  EXPECT_EQ(ShownMessage("caf\xC3\xA9", Charset::kLocale), "cafU+00E9");
}

TEST(CleanControls, OverstrikesTabsAndOtherControls) {
  struct Case {
    std::string line;
    Encoding encoding;
    std::string cleaned;  // "" for a line left as it is
  } cases[] = {
      {"B\bBo\bol\bld", Encoding::kCp437, "Bold"},
      {"_\bu_\bn_\bd_\be_\br", Encoding::kCp437, "under"},
      {"o\b_v\b_e\b_r", Encoding::kCp437, "over"},
      {"\xC3\xA9\b\xC3\xA9t\xC3\xA9", Encoding::kUtf8, "\xC3\xA9t\xC3\xA9"},  // é struck over é
      {"_\b\xC3\xA9", Encoding::kUtf8, "\xC3\xA9"},
      {"\bstart", Encoding::kCp437, "start"},
      {"a\tb", Encoding::kCp437, "a b"},
      {"bell\a, ff\f, esc\x1B[1m, del\x7F", Encoding::kCp437, "bell, ff, esc[1m, del"},
      {"C1 \xC2\x9B"
       "1m",
       Encoding::kUtf8, "C1 1m"},
      {"\x9B is a CP437 letter", Encoding::kCp437, ""},
      {"\xC2\xA2 is a UTF-8 letter", Encoding::kUtf8, ""},
      {"nothing to clean", Encoding::kUtf8, ""},
  };
  for (const Case& c : cases) {
    std::string out = "untouched";
    const bool changed = CleanControls(c.line, c.encoding, out);
    EXPECT_EQ(changed, !c.cleaned.empty()) << c.line;
    EXPECT_EQ(out, changed ? c.cleaned : "untouched") << c.line;
  }
}

}  // namespace
