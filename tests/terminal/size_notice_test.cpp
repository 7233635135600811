/*
 * Checks that SizeNotice wraps its two sentences to the given columns, stops at the given number
 * of lines, and returns nothing when either is 0.
 */
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SizeNoticeTest, SaysWhatSizeItNeedsAndHowToLeaveInTheRoomThereIs) {
  struct Case {
    int neededRows, columns, lines;
    std::vector<std::string> notice;
  };
  // At 20 columns "nothing else happens" fits exactly, while "window to at least 80" would take
  // 21, so "80" moves down. "Ctrl+C" would fit after "80 x 25." but the second sentence starts its
  // own line.
  const std::vector<Case> cases = {
      {25,
       80,
       24,
       {"Please enlarge the window to at least 80 x 25.",
        "Ctrl+C leaves; nothing else happens until then."}},
      {50,
       79,
       60,
       {"Please enlarge the window to at least 80 x 50.",
        "Ctrl+C leaves; nothing else happens until then."}},
      {25,
       20,
       10,
       {"Please enlarge the", "window to at least", "80 x 25.", "Ctrl+C leaves;",
        "nothing else happens", "until then."}},
      {25, 20, 2, {"Please enlarge the", "window to at least"}},
      {25, 4, 3, {"Plea", "se", "enla"}},  // a word longer than a line is cut
      {25, 80, 1, {"Please enlarge the window to at least 80 x 25."}},
      {25, 0, 10, {}},
      {25, 80, 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeNotice(c.neededRows, c.columns, c.lines), c.notice)
        << c.columns << " x " << c.lines;
  }
}

}  // namespace
