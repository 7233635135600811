/*
 * Checks how keys are read, how lock flags are set, and how ticks, waits and tones follow the
 * clock, all on a scripted in-memory device with a clock of its own. Keys reach the code by two
 * routes: TypeAhead puts them straight into the console's queue, as if already delivered, while
 * Script leaves them with the device until a read has to wait. A wait that outlasts the script
 * throws InputEnded, which is how the tests show that a key was refused.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console/memory_device.h"
#include "console/timing.h"
#include "support/keys.h"

namespace {

class KeyboardTest : public ::testing::Test {
 protected:
  // Fills the queue of whichever console is current, so a test that opens an inner scope must do
  // so before calling this.
  void TypeAhead(std::vector<PcKey> keys) {
    for (PcKey key : keys) TheConsole().input.keys.push_back(key);
  }
  MemoryDevice device;
  ConsoleScope scope{device};
};

// A character code of 0 marks an extended key, which is scripted by its scan code.
void Script(MemoryDevice& device, PcKey key) {
  if (key.charCode == 0) {
    device.Ext(key.scanCode);
  } else {
    device.Key(static_cast<char>(key.charCode));
  }
}

TEST_F(KeyboardTest, WaitKeyDiscardsTypeAheadAndCodesExtendedKeysNegative) {
  struct Case {
    PcKey next;
    int expected;
  };
  // Extended keys come back as the negated scan code, so Up gives -72. Character 0xE1 must give
  // 225 and not -31, which a signed char would make of it and which would look like an extended
  // key.
  for (Case c : {Case{ExtendedKey(kScanUp), -72}, Case{PlainKey('a'), 97},
                 Case{ExtendedKey(kScanF2), -60}, Case{PcKey{0xE1, 0}, 225}}) {
    TypeAhead({PlainKey('x'), PlainKey('y'), ExtendedKey(kScanDown)});
    Script(device, c.next);
    int presentsBefore = device.Presents();
    EXPECT_EQ(WaitKey(), c.expected);
    EXPECT_TRUE(TheConsole().input.keys.empty());
    EXPECT_GT(device.Presents(), presentsBefore) << "the screen is shown before blocking";
  }
}

TEST_F(KeyboardTest, GetKeyFromUpperCasesAndIgnoresOtherKeys) {
  struct Case {
    std::string validKeys;
    std::vector<PcKey> typeAhead;
    std::vector<PcKey> script;
    std::string expected;
    std::size_t scriptLeft;
  };
  // The key is upper-cased before it is looked up, so "YN" accepts y but "yn" accepts neither y
  // nor Y. An empty list takes any key with a character code and still skips F1 and Up.
  const Case cases[] = {
      {"YN", {}, {PlainKey('y')}, "Y", 0},
      {"YN", {}, {PlainKey('x'), ExtendedKey(kScanF1), PlainKey('n'), PlainKey('y')}, "N", 1},
      {"YN",
       {PlainKey('q'), PlainKey('Y')},
       {PlainKey('n')},
       "Y",
       1},  // keys already waiting count
      {"", {ExtendedKey(kScanF1)}, {ExtendedKey(kScanUp), PlainKey('q')}, "Q", 0},
      {"", {}, {PlainKey('5')}, "5", 0},
      {"yn",
       {},
       {PlainKey('y'), PlainKey('Y'), PlainKey('n')},
       "",
       0},  // Y is not in "yn": refused
  };
  for (const Case& c : cases) {
    MemoryDevice local;
    ConsoleScope inner(local);
    TypeAhead(c.typeAhead);
    for (PcKey key : c.script) Script(local, key);
    std::string key = "unset";
    // An empty expectation means that every scripted key is refused, so the read runs on to the
    // end of the script.
    if (c.expected.empty()) {
      EXPECT_THROW(GetKeyFrom(c.validKeys, key), InputEnded) << c.validKeys;
      continue;
    }
    GetKeyFrom(c.validKeys, key);
    EXPECT_EQ(key, c.expected) << c.validKeys;
    // Draining the rest of the script counts the keys left unread, which shows that GetKeyFrom
    // stops at the first valid one.
    std::size_t left = 0;
    while (!local.ScriptDone()) {
      local.Pump(TheConsole().input, 1);
      ++left;
    }
    EXPECT_EQ(left, c.scriptLeft) << c.validKeys;
  }
}

// Keys the terminal sent as text: each counts by its CP437 character code, and one that has
// none (an arrow, a note, a euro sign) is never an answer, nor Esc or Enter.
TEST_F(KeyboardTest, GetKeyFromTakesTextKeysByTheirCharacterCode) {
  struct Case {
    std::string validKeys;
    std::string typed;  // UTF-8, one key per character
    std::string expected;
  };
  // In CP437 the glyphs at codes 27 and 13 are the left arrow and the note, so a plain glyph
  // lookup would turn them into Esc and Enter. The accented letter comes back as 82h, not
  // upper-cased.
  const Case cases[] = {
      {"YN", "y", "Y"},
      {"YN\x1B\r", "\u2190\u266A\u20ACn", "N"},  // ←, ♪ and € are not Esc, Enter or any key
      {"", "\u2190\u00E9", "\x82"},              // é is CP437 82h
      {"\x82", "e\u00E9", "\x82"},
  };
  for (const Case& c : cases) {
    MemoryDevice local;
    ConsoleScope inner(local);
    local.Text(c.typed);
    std::string key;
    GetKeyFrom(c.validKeys, key);
    EXPECT_EQ(key, c.expected) << c.typed;
    EXPECT_TRUE(local.ScriptDone()) << c.typed;
  }
  device.Text("\u2190");
  std::string key;
  EXPECT_THROW(GetKeyFrom("", key), InputEnded) << "a text key without a character code waits on";
}

TEST_F(KeyboardTest, WaitKeyGivesATextKeysCharacterCode) {
  device.Text("\u00E9");
  EXPECT_EQ(WaitKey(), 0x82);
  device.Text("\u2190");
  EXPECT_EQ(WaitKey(), 0) << "any key ends the wait; an arrow typed as text has no code";
}

TEST_F(KeyboardTest, ReadKeyNoWaitNeverBlocks) {
  // This key stays with the device: the first read must report nothing instead of fetching it, and
  // the script must still be unfinished at the end.
  device.Key('z');
  PcKey key;
  EXPECT_FALSE(ReadKeyNoWait(key));
  TypeAhead({PlainKey('a')});
  ASSERT_TRUE(ReadKeyNoWait(key));
  EXPECT_EQ(key.charCode, 'a');
  EXPECT_FALSE(device.ScriptDone());
}

TEST_F(KeyboardTest, FlushKeyboardEmptiesTheQueue) {
  TypeAhead({PlainKey('a'), ExtendedKey(kScanUp)});
  FlushKeyboard();
  PcKey key;
  EXPECT_FALSE(ReadKeyNoWait(key));
}

// A terminal has no repeat setting: whatever delay and rate are asked for, in range or not, keys
// arrive as they come, each once, and reading them takes no longer.
TEST(SetTypematic, KeysArriveAsTheyComeWhateverTheRate) {
  struct Outcome {
    std::vector<PcKey> keys;
    bool more;  // a key still waiting after those typed
    int64_t ms;
  };
  // Each run gets a fresh device and applies the setting before any key is scripted, so the runs
  // differ in nothing but the setting and their clocks can be compared directly.
  auto typeAndRead = [](const std::function<void()>& setting) {
    MemoryDevice device;
    ConsoleScope scope(device);
    setting();
    device.Key('a').Key('a').Ext(kScanF1).Text("\u00E9");
    Outcome outcome;
    for (int i = 0; i < 4; ++i) outcome.keys.push_back(ReadKey());
    PcKey extra;
    outcome.more = ReadKeyNoWait(extra);
    outcome.ms = device.NowMs();
    return outcome;
  };
  // The run with an empty setting is the yardstick for keys and elapsed time.
  const Outcome asTyped = typeAndRead([] {});
  ASSERT_EQ(asTyped.keys, (std::vector<PcKey>{PlainKey('a'), PlainKey('a'), ExtendedKey(kScanF1),
                                              PcKey{0x82, 0, U'\u00E9'}}));
  ASSERT_FALSE(asTyped.more);
  struct Pair {
    int delay, rate;
  };
  for (Pair p :
       {Pair{0, 30}, Pair{3, 2}, Pair{1, 20}, Pair{4, 20}, Pair{0, 31}, Pair{-1, 10}, Pair{2, 1}}) {
    const Outcome outcome = typeAndRead([p] { SetTypematic(p.delay, p.rate); });
    EXPECT_EQ(outcome.keys, asTyped.keys) << p.delay << "," << p.rate;
    EXPECT_FALSE(outcome.more) << p.delay << "," << p.rate;
    EXPECT_EQ(outcome.ms, asTyped.ms) << p.delay << "," << p.rate;
  }
}

TEST_F(KeyboardTest, SetLockKeysWritesTheHighBitsOnly) {
  struct Case {
    int insert, caps, num, scroll;
    uint8_t before, after;
  };
  // Any nonzero argument means on, so -1 and 5 count. Insert, caps, num and scroll are 0x80, 0x40,
  // 0x20 and 0x10: caps and scroll over 0x80 give 0x50, with insert cleared. The low four bits
  // survive, as 0x03 becoming 0x83 shows.
  for (Case c : {Case{0, 0, 0, 0, 0xFF, 0x0F}, Case{-1, 0, 0, 0, 0x03, 0x83},
                 Case{0, 1, 0, 5, 0x80, 0x50}, Case{1, 1, 1, 1, 0x00, 0xF0}}) {
    SetKeyboardFlags(c.before);
    SetLockKeys(c.insert, c.caps, c.num, c.scroll);
    EXPECT_EQ(KeyboardFlags(), c.after);
  }
}

TEST_F(KeyboardTest, TickCountFollowsTheClock) {
  // There are 182 ticks in 10000 ms, about 54.95 ms each, rounded down: 54 ms is still tick 0 and
  // 55 ms is tick 1.
  for (auto [ms, ticks] : {std::pair{0, 0}, {54, 0}, {55, 1}, {1000, 18}, {10000, 182}}) {
    MemoryDevice local;
    ConsoleScope inner(local);
    local.SleepMs(ms);
    EXPECT_EQ(TickCount(), ticks) << ms;
  }
}

TEST_F(KeyboardTest, WaitTicksLastsBetweenNMinusOneAndNTicks) {
  constexpr double kMsPerTick = 10000.0 / 182.0;
  for (int offset : {0, 1, 30, 54, 55, 500}) {
    for (int n : {1, 2, 18}) {
      MemoryDevice local;
      ConsoleScope inner(local);
      local.SleepMs(offset);
      int64_t startTick = TickCount();
      WaitTicks(n);
      double elapsed = static_cast<double>(local.NowMs() - offset);
      EXPECT_EQ(TickCount() - startTick, n) << offset << " " << n;
      // The wait ends on a tick boundary, so its first tick may be partly over. From offset 54 a
      // wait of one tick lasts about 1 ms; from offset 0 it lasts 55, and the extra 1 below allows
      // for whole milliseconds.
      EXPECT_GE(elapsed, (n - 1) * kMsPerTick) << offset << " " << n;
      EXPECT_LE(elapsed, n * kMsPerTick + 1) << offset << " " << n;
      EXPECT_EQ(local.Presents(), 1);
    }
  }
}

TEST_F(KeyboardTest, WaitTicksOfZeroOrLessReturnsAtOnce) {
  for (int n : {0, -3}) {
    WaitTicks(n);
    EXPECT_EQ(device.NowMs(), 0) << n;
    EXPECT_EQ(device.Presents(), 0) << n;
  }
}

TEST_F(KeyboardTest, ToneSoundsFrom37HzTakenAsUnsigned) {
  struct Case {
    int freq, ticks;
    std::vector<MemoryDevice::ToneRecord> tones;
    int64_t maxMs;
  };
  // Below 37 Hz there is neither a tone nor a wait, whatever the ticks. The time limits are the
  // tick counts at 55 ms each.
  const Case cases[] = {
      {36, 5, {}, 0},
      {0, 3, {}, 0},
      {1000, 1, {{1000, 1}}, 55},
      {37, 2, {{37, 2}}, 110},
      {-1, 1, {{65535, 1}}, 55},  // a negative frequency is a very high one, not silence
  };
  for (const Case& c : cases) {
    MemoryDevice local;
    ConsoleScope inner(local);
    Tone(c.freq, c.ticks);
    EXPECT_EQ(local.Tones(), c.tones) << c.freq;
    EXPECT_LE(local.NowMs(), c.maxMs) << c.freq;
    if (!c.tones.empty()) {
      EXPECT_GT(local.NowMs(), 0) << c.freq;
    }
  }
}

TEST_F(KeyboardTest, BellIsThePlainBeep) {
  Bell();
  // The plain beep is recorded as frequency 0 and length 0, and takes no time.
  EXPECT_EQ(device.Tones(), (std::vector<MemoryDevice::ToneRecord>{{0, 0}}));
  EXPECT_EQ(device.NowMs(), 0);
}

}  // namespace
