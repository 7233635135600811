#include "console/mouse.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/memory_device.h"
#include "support/keys.h"

namespace {

struct Cell2 {
  int row;
  int col;
  bool operator==(const Cell2&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Cell2& c) {
  return os << "(" << c.row << ", " << c.col << ")";
}

Cell2 Position() {
  Cell2 c{};
  MouseGetPosition(c.row, c.col);
  return c;
}

// The device has delivered this much pointer motion, not yet read.
void Delivered(int rows, int cols) {
  TheConsole().input.pointerRows += rows;
  TheConsole().input.pointerCols += cols;
}

TEST(MouseReset, ReportsTwoButtonsOnlyWithAPointerAndStartsAfresh) {
  for (bool pointer : {true, false}) {
    SCOPED_TRACE(pointer);
    MemoryDevice device(25, true, pointer);
    ConsoleScope scope(device);
    MouseSetLimits(5, 5, 10, 10);
    MouseSetPosition(7, 7);
    TheConsole().input.releases = {3, 1};
    Delivered(2, 2);

    int buttons = -7;
    MouseReset(buttons);
    EXPECT_EQ(buttons, pointer ? 2 : 0);
    int left = -1, right = -1;
    MouseReleases(left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    EXPECT_EQ(Position(), (Cell2{1, 1}));
    MouseSetPosition(25, 80);
    EXPECT_EQ(Position(), (Cell2{25, 80}));
  }
}

TEST(MousePointer, MovesByTheDeliveredMotionWithinItsLimits) {
  struct Step {
    int rows, cols;
    Cell2 expected;
  };
  MemoryDevice device;
  ConsoleScope scope(device);
  MouseSetLimits(2, 40, 4, 40);
  EXPECT_EQ(Position(), (Cell2{2, 40}));  // the pointer at 1,1 is pulled into the strip
  const std::vector<Step> steps = {
      {1, 0, {3, 40}},   {5, 3, {4, 40}}, {-1, -9, {3, 40}},
      {-10, 0, {2, 40}}, {0, 0, {2, 40}}, {2, 0, {4, 40}},
  };
  for (const Step& s : steps) {
    Delivered(s.rows, s.cols);
    EXPECT_EQ(Position(), s.expected) << "after a move of " << s.rows << ", " << s.cols;
  }
  MouseSetPosition(1, 80);
  EXPECT_EQ(Position(), (Cell2{2, 40}));
  MouseSetLimits(10, 60, 6, 50);  // given the wrong way round
  EXPECT_EQ(Position(), (Cell2{6, 50}));
  Delivered(9, 20);
  EXPECT_EQ(Position(), (Cell2{10, 60}));
}

TEST(MousePointer, MotionBeforeParkingDoesNotMoveTheParkedPointer) {
  MemoryDevice device;
  ConsoleScope scope(device);
  Delivered(3, 0);
  MouseSetPosition(10, 20);
  EXPECT_EQ(Position(), (Cell2{10, 20}));
  Delivered(-4, 0);
  MouseSetLimits(9, 20, 11, 20);
  EXPECT_EQ(Position(), (Cell2{9, 20}));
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

// A terminal reports the pointer by cells: whatever speed ratio a marker file asks for, a row or
// a column of motion moves the pointer one cell, and setting the ratio moves nothing.
TEST(MouseSetMickeys, ThePointerMovesACellForEachCellOfMotionWhateverTheRatio) {
  struct Ratio {
    int horizontal, vertical;
  };
  for (Ratio ratio : {Ratio{8, 16}, Ratio{1, 1}, Ratio{3, 255}, Ratio{255, 1}, Ratio{0, -5}}) {
    SCOPED_TRACE(testing::Message() << ratio.horizontal << "," << ratio.vertical);
    MemoryDevice device;
    ConsoleScope scope(device);
    MouseSetPosition(10, 40);
    MouseSetMickeys(ratio.horizontal, ratio.vertical);
    EXPECT_EQ(Position(), (Cell2{10, 40}));
    Delivered(3, -7);
    EXPECT_EQ(Position(), (Cell2{13, 33}));
    Delivered(-1, 1);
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

struct PollCase {
  const char* name;
  std::vector<PcKey> waiting;  // already in the type-ahead queue
  std::array<int, 2> releases;
  int motionRows;
  int mouseOn;
  MemoryDevice::Step delivered;  // what the device delivers when the poll blocks
  bool blocks;
  int key, extKey, left, right;
};

TEST(PollInput, ReadsOneKeyAndTheReleasesAndBlocksOnlyWhenNothingIsPending) {
  const std::vector<PollCase> cases = {
      {"nothing pending, no mouse", {}, {0, 0}, 0, 0, {}, true, 0, 0, 0, 0},
      {"nothing pending, mouse", {}, {0, 0}, 0, -1, {}, true, 0, 0, 0, 0},
      {"a waiting key", {{'a', 0}, {'b', 0}}, {0, 0}, 0, 0, {}, false, 'a', 0, 0, 0},
      {"a waiting extended key", {{0, kScanF2}}, {0, 0}, 0, -1, {}, false, 0, kScanF2, 0, 0},
      {"a letter typed as text", {{'e', 0, U'e'}}, {0, 0}, 0, 0, {}, false, 'e', 0, 0, 0},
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
       0},
      {"waiting releases", {}, {1, 2}, 0, -1, {}, false, 0, 0, 1, 2},
      {"releases are not read without the mouse", {}, {1, 0}, 0, 0, {}, true, 0, 0, 0, 0},
      {"motion is left for the position", {}, {0, 0}, 1, -1, {}, false, 0, 0, 0, 0},
      {"a key with a click", {{'x', 0}}, {0, 1}, 0, -1, {}, false, 'x', 0, 0, 1},
      {"a key arrives while blocked", {}, {0, 0}, 0, -1, KeyStep('q'), true, 'q', 0, 0, 0},
      {"two releases between polls", {}, {0, 0}, 0, -1, LeftReleases(2), true, 0, 0, 2, 0},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDevice device;
    ConsoleScope scope(device);
    device.Add(c.delivered);
    for (PcKey k : c.waiting) TheConsole().input.keys.push_back(k);
    TheConsole().input.releases = c.releases;
    TheConsole().input.pointerRows = c.motionRows;

    int key = -1, extKey = -1, left = -1, right = -1;
    PollInput(c.mouseOn, key, extKey, left, right);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(extKey, c.extKey);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(device.ScriptDone(), c.blocks);
    // The screen is shown before blocking, never while input is pending.
    EXPECT_EQ(device.Presents(), c.blocks ? 1 : 0);
    EXPECT_EQ(TheConsole().input.pointerRows, c.motionRows);
    EXPECT_EQ(TheConsole().input.keys.size(), c.waiting.empty() ? 0u : c.waiting.size() - 1);
  }
}

TEST(PollInput, EndsTheRunWhenTheScriptHasRunOut) {
  MemoryDevice device;
  ConsoleScope scope(device);
  int key = 0, extKey = 0, left = 0, right = 0;
  EXPECT_THROW(PollInput(0, key, extKey, left, right), InputEnded);
}

}  // namespace
