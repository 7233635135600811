/*
 * Checks the mouse services and PollInput against a scripted in-memory device. Tests put reports,
 * button releases and wheel steps straight into the console's input, as if the device had just
 * delivered them, and then read them back through the services. Reading the position takes up a
 * pending report and keeps it within the limits, while reading releases or wheel steps sets their
 * counts to zero. PollInput joins keys and releases, and blocks on the device when it finds
 * nothing pending.
 */
#include "console/mouse.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/memory_device.h"
#include "console/pointer_placing.h"
#include "support/keys.h"

namespace {

struct Cell2 {
  int row;
  int col;
  bool operator==(const Cell2&) const = default;
};

// Lets a failed comparison print the cell as row and column instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Cell2& c) {
  return os << "(" << c.row << ", " << c.col << ")";
}

// Reading is not passive: MouseGetPosition first takes up a report still waiting in the input.
Cell2 Position() {
  Cell2 c{};
  MouseGetPosition(c.row, c.col);
  return c;
}

// The device has delivered a button event with the pointer at this cell, not yet read.
void Reported(int row, int col) {
  TheConsole().input.pointerRow = row;
  TheConsole().input.pointerCol = col;
}

TEST(MouseReset, ReportsTwoButtonsOnlyWithAPointerAndStartsAfresh) {
  for (bool pointer : {true, false}) {
    SCOPED_TRACE(pointer);
    MemoryDevice device(25, true, pointer);
    ConsoleScope scope(device);
    // Everything the reset must clear is set first: narrow limits, a placed pointer, release and
    // wheel counts, and an unread report at 8, 8 that must not move the pointer afterwards.
    MouseSetLimits(5, 5, 10, 10);
    MouseSetPosition(7, 7);
    TheConsole().input.releases = {3, 1};
    TheConsole().input.wheelSteps = 2;
    Reported(8, 8);

    int buttons = -7;
    MouseReset(buttons);
    EXPECT_EQ(buttons, pointer ? 2 : 0);
    int left = -1, right = -1;
    MouseReleases(left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    int steps = -1;
    MouseWheel(steps);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(Position(), (Cell2{1, 1}));
    // With the old limits still in force this would be pulled back to 10, 10, so reaching the far
    // corner proves that they are gone.
    MouseSetPosition(25, 80);
    EXPECT_EQ(Position(), (Cell2{25, 80}));
  }
}

TEST(MousePointer, IsWhereTheTerminalReportedItWithinItsLimits) {
  struct Step {
    int row, col;  // reported; 0 0: nothing reported
    Cell2 expected;
  };
  MemoryDevice device;
  ConsoleScope scope(device);
  EXPECT_EQ(Position(), (Cell2{1, 1}));
  const std::vector<Step> steps = {
      {3, 40, {3, 40}}, {0, 0, {3, 40}},    {50, 80, {50, 80}},
      {7, 1, {7, 1}},   {12, 33, {12, 33}}, {0, 0, {12, 33}},
  };
  for (const Step& s : steps) {
    Reported(s.row, s.col);
    EXPECT_EQ(Position(), s.expected) << "after a report at " << s.row << ", " << s.col;
  }
  // The strip is rows 2 to 4 of column 40, so the pointer at 12, 33 is clamped to 4, 40. Later
  // reports and placings are clamped in the same way.
  MouseSetLimits(2, 40, 4, 40);
  EXPECT_EQ(Position(), (Cell2{4, 40}));  // the pointer is pulled into the strip
  Reported(9, 1);
  EXPECT_EQ(Position(), (Cell2{4, 40}));
  MouseSetPosition(1, 80);
  EXPECT_EQ(Position(), (Cell2{2, 40}));
  // Sorted, this is rows 6 to 10 and columns 50 to 60, which moves the pointer from 2, 40 to the
  // nearest corner, 6, 50.
  MouseSetLimits(10, 60, 6, 50);  // given the wrong way round
  EXPECT_EQ(Position(), (Cell2{6, 50}));
  Reported(9, 55);
  EXPECT_EQ(Position(), (Cell2{9, 55}));
}

TEST(MousePointer, AReportBeforePlacingDoesNotMoveThePlacedPointer) {
  MemoryDevice device;
  ConsoleScope scope(device);
  // Left unread on purpose: placing the pointer must use this report up first, or the next read
  // would jump to 3, 9.
  Reported(3, 9);
  MouseSetPosition(10, 20);
  EXPECT_EQ(Position(), (Cell2{10, 20}));
  // Here MouseSetLimits is the call that takes up the waiting report, before the pointer is placed
  // again.
  Reported(20, 5);
  MouseSetLimits(1, 1, 25, 80);
  MouseSetPosition(11, 21);
  EXPECT_EQ(Position(), (Cell2{11, 21}));
}

TEST(MouseWheel, CountsStepsBothWaysAndResetsWhenRead) {
  MemoryDevice device;
  ConsoleScope scope(device);
  int steps = 9;
  MouseWheel(steps);
  EXPECT_EQ(steps, 0);
  TheConsole().input.wheelSteps = -3;
  MouseWheel(steps);
  EXPECT_EQ(steps, -3);
  MouseWheel(steps);
  EXPECT_EQ(steps, 0);
}

TEST(MouseReleases, CountPerButtonAndResetWhenRead) {
  MemoryDevice device;
  ConsoleScope scope(device);
  TheConsole().input.releases = {2, 1};
  int left = 0, right = 0;
  MouseReleases(left, right);
  EXPECT_EQ(std::make_pair(left, right), std::make_pair(2, 1));
  MouseReleases(left, right);
  EXPECT_EQ(std::make_pair(left, right), std::make_pair(0, 0));
  TheConsole().input.releases = {0, 4};
  MouseReleases(left, right);
  EXPECT_EQ(std::make_pair(left, right), std::make_pair(0, 4));
}

// A terminal reports the pointer by cells: whatever speed ratio a marker file asks for, the
// pointer is at the reported cell, and setting the ratio moves nothing.
TEST(MouseSetMickeys, ThePointerIsAtTheReportedCellWhateverTheRatio) {
  struct Ratio {
    int horizontal, vertical;
  };
  // Zero and negative ratios are included, since they too must leave the pointer where it was
  // reported.
  for (Ratio ratio : {Ratio{8, 16}, Ratio{1, 1}, Ratio{3, 255}, Ratio{255, 1}, Ratio{0, -5}}) {
    SCOPED_TRACE(testing::Message() << ratio.horizontal << "," << ratio.vertical);
    MemoryDevice device;
    ConsoleScope scope(device);
    MouseSetPosition(10, 40);
    MouseSetMickeys(ratio.horizontal, ratio.vertical);
    EXPECT_EQ(Position(), (Cell2{10, 40}));
    Reported(13, 33);
    EXPECT_EQ(Position(), (Cell2{13, 33}));
    Reported(12, 34);
    EXPECT_EQ(Position(), (Cell2{12, 34}));
  }
}

MemoryDevice::Step LeftReleases(int n) {
  MemoryDevice::Step step;
  step.leftReleases = n;
  return step;
}

MemoryDevice::Step KeyStep(char ch) {
  MemoryDevice::Step step;
  step.keys.push_back(PlainKey(ch));
  return step;
}

// One poll: what is pending beforehand, what the device delivers if the poll blocks, and the
// expected result. mouseOn counts as on when nonzero; the cases use -1.
struct PollCase {
  const char* name;
  std::vector<PcKey> waiting;  // already in the type-ahead queue
  std::array<int, 2> releases;
  int wheelSteps;
  int mouseOn;
  MemoryDevice::Step delivered;  // what the device delivers when the poll blocks
  bool blocks;
  int key, extKey, left, right;
  char32_t text = 0;  // the code point of a key sent as text
};

TEST(PollInput, ReadsOneKeyAndTheReleasesAndBlocksOnlyWhenNothingIsPending) {
  // With the mouse off, releases and wheel steps do not count as pending, so the poll blocks in
  // spite of them. With it on, a wheel step ends the poll but stays for MouseWheel to read. An
  // extended key gives key 0 and its scan code in extKey. The typed arrow gives just its text and
  // leaves the Esc behind it in the queue, so the two cannot be confused.
  const std::vector<PollCase> cases = {
      {"nothing pending, no mouse", {}, {0, 0}, 0, 0, {}, true, 0, 0, 0, 0},
      {"nothing pending, mouse", {}, {0, 0}, 0, -1, {}, true, 0, 0, 0, 0},
      {"a waiting key", {{'a', 0}, {'b', 0}}, {0, 0}, 0, 0, {}, false, 'a', 0, 0, 0},
      {"a waiting extended key", {{0, kScanF2}}, {0, 0}, 0, -1, {}, false, 0, kScanF2, 0, 0},
      {"a letter typed as text", {{'e', 0, U'e'}}, {0, 0}, 0, 0, {}, false, 'e', 0, 0, 0, U'e'},
      {"a letter CP437 lacks gives only its text",
       {{0, 0, U'\u65E5'}},
       {0, 0},
       0,
       0,
       {},
       false,
       0,
       0,
       0,
       0,
       U'\u65E5'},
      {"a typed arrow of code 27 is read as no key",
       {{0, 0, U'\u2190'}, {kEscKey, 0}},
       {0, 0},
       0,
       0,
       {},
       false,
       0,
       0,
       0,
       0,
       U'\u2190'},
      {"waiting releases", {}, {1, 2}, 0, -1, {}, false, 0, 0, 1, 2},
      {"releases are not read without the mouse", {}, {1, 0}, 0, 0, {}, true, 0, 0, 0, 0},
      {"wheel steps are left for the wheel", {}, {0, 0}, 1, -1, {}, false, 0, 0, 0, 0},
      {"wheel steps are not read without the mouse", {}, {0, 0}, -2, 0, {}, true, 0, 0, 0, 0},
      {"a key with a click", {{'x', 0}}, {0, 1}, 0, -1, {}, false, 'x', 0, 0, 1},
      {"a key arrives while blocked", {}, {0, 0}, 0, -1, KeyStep('q'), true, 'q', 0, 0, 0},
      {"two releases between polls", {}, {0, 0}, 0, -1, LeftReleases(2), true, 0, 0, 2, 0},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDevice device;
    ConsoleScope scope(device);
    // Added even when the step is empty: a poll that blocks then has something to take up instead
    // of throwing InputEnded, and a script that is finished afterwards shows that the poll did
    // block.
    device.Add(c.delivered);
    for (PcKey k : c.waiting) TheConsole().input.keys.push_back(k);
    TheConsole().input.releases = c.releases;
    TheConsole().input.wheelSteps = c.wheelSteps;

    const PolledInput polled = PollInput(c.mouseOn);
    EXPECT_EQ(polled.key, c.key);
    EXPECT_EQ(polled.extKey, c.extKey);
    EXPECT_EQ(polled.leftClicks, c.left);
    EXPECT_EQ(polled.rightClicks, c.right);
    EXPECT_EQ(polled.text, c.text);
    EXPECT_EQ(device.ScriptDone(), c.blocks);
    // The screen is shown before blocking, never while input is pending.
    EXPECT_EQ(device.Presents(), c.blocks ? 1 : 0);
    EXPECT_EQ(TheConsole().input.wheelSteps, c.wheelSteps);
    // A poll takes at most one waiting key, so two become one. A key delivered during the block is
    // taken at once and leaves the queue empty.
    EXPECT_EQ(TheConsole().input.keys.size(), c.waiting.empty() ? 0u : c.waiting.size() - 1);
  }
}

TEST(PollInput, EndsTheRunWhenTheScriptHasRunOut) {
  MemoryDevice device;
  ConsoleScope scope(device);
  // No step is scripted here, so a poll with nothing pending throws instead of waiting without
  // end.
  EXPECT_THROW(PollInput(0), InputEnded);
}

}  // namespace
