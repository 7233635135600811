// The terminal device in a real terminal: the probe program shows the grid and reports the input
// it receives, so keys, glyphs, colours, the cursor, the mouse and resizes can be checked from
// outside.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/file_bytes.h"

namespace {

const std::string kProbe = std::string("'") + DEVICE_PROBE_EXE + "'";

class DeviceE2e : public TmuxTest {
 protected:
  std::unique_ptr<TmuxSession> StartProbe(TmuxOptions options = {}) {
    auto session = std::make_unique<TmuxSession>(kProbe, std::move(options));
    EXPECT_TRUE(session->WaitFor("BOTTOM")) << session->Screen();
    return session;
  }
};

// The probe's report of the n-th key: its character code, scan code and text.
std::string KeyReport(int count, const std::string& key) {
  return "KEY #" + std::to_string(count) + " " + key;
}

struct KeyCase {
  std::vector<std::string> keys;  // tmux key names sent at once, or text typed as it is
  bool literal;
  std::string expected;  // character code, scan code and text
};

class DeviceKeys : public DeviceE2e, public ::testing::WithParamInterface<std::string> {};

TEST_P(DeviceKeys, TerminalKeysArriveAsPcKeys) {
  const std::vector<KeyCase> cases = {
      {{"F1"}, false, "0:59:0"},
      {{"F2"}, false, "0:60:0"},
      {{"F10"}, false, "0:68:0"},
      {{"Up"}, false, "0:72:0"},
      {{"Down"}, false, "0:80:0"},
      {{"Left"}, false, "0:75:0"},
      {{"Right"}, false, "0:77:0"},
      {{"PPage"}, false, "0:73:0"},
      {{"NPage"}, false, "0:81:0"},
      {{"Home"}, false, "0:71:0"},
      {{"End"}, false, "0:79:0"},
      {{"IC"}, false, "0:82:0"},
      {{"DC"}, false, "0:83:0"},
      {{"C-Home"}, false, "0:119:0"},
      {{"C-End"}, false, "0:117:0"},
      {{"C-Left"}, false, "0:115:0"},
      {{"C-Right"}, false, "0:116:0"},
      {{"BSpace"}, false, "8:0:0"},
      {{"C-h"}, false, "8:0:0"},
      {{"Enter"}, false, "13:0:0"},
      {{"Tab"}, false, "9:0:0"},
      // Raw input: flow control, interrupt and quit arrive as characters (Ctrl+Z suspends).
      {{"C-s"}, false, "19:0:0"},
      {{"C-q"}, false, "17:0:0"},
      {{"C-c"}, false, "3:0:0"},
      {{"C-\\"}, false, "28:0:0"},
      // Typed text carries its character; its code is its CP437 byte where that is printable.
      {{"a"}, true, "97:0:97"},
      {{"é"}, true, "130:0:233"},
      {{"£"}, true, "156:0:163"},
      {{"€"}, true, "0:0:8364"},
      {{"😀"}, true, "0:0:128512"},
      // The glyphs of CP437's control bytes are text, never Esc, Enter, Backspace or Tab.
      {{"←"}, true, "0:0:8592"},
      {{"♪"}, true, "0:0:9834"},
      {{"◘"}, true, "0:0:9688"},
      {{"○"}, true, "0:0:9675"},
      // Alt as an Esc prefix: the PC's Alt scan codes.
      {{"M-x"}, false, "0:45:0"},
      {{"M-Q"}, false, "0:16:0"},
      {{"M-l"}, false, "0:38:0"},
      {{"M-1"}, false, "0:120:0"},
      {{"M-0"}, false, "0:129:0"},
      {{"Escape", "F1"}, false, "0:104:0"},
      {{"Escape", "Up"}, false, "0:152:0"},
      {{"Escape", "Escape"}, false, "27:0:0"},  // the second Esc, after the first alone
  };
  TmuxOptions options;
  options.term = GetParam();
  auto session = StartProbe(options);
  int count = 0;
  for (const KeyCase& c : cases) {
    if (c.literal) {
      session->SendText(c.keys[0]);
    } else {
      session->SendKeys(c.keys);
    }
    ++count;
    if (c.keys.size() == 2 && c.keys[1] == "Escape") ++count;
    EXPECT_TRUE(session->WaitFor(KeyReport(count, c.expected), 2000))
        << c.keys[0] << " under " << options.term << "\n"
        << session->Screen();
    // Resynchronise on what arrived, so one wrong key does not fail the rest.
    std::string row = session->Row(10);
    count = std::atoi(row.substr(row.find('#') + 1).c_str());
  }
}

TEST_F(DeviceE2e, AnEscAndAKeyWithoutAnAltFormAreDroppedTogether) {
  auto session = StartProbe();
  session->SendKeys({"Escape", "C-a"});
  session->SendKeys({"a"});
  EXPECT_TRUE(session->WaitFor(KeyReport(1, "97:0:97"), 2000)) << session->Screen();
}

std::string TermTestName(const ::testing::TestParamInfo<std::string>& term) {
  std::string name = term.param;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, DeviceKeys,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen"),
                         TermTestName);

TEST_F(DeviceE2e, BackspaceIsEightWhicheverCodeTheTerminalNamesForIt) {
  // vt100 names ^H as its Backspace key, so the ^? tmux sends arrives as a plain character.
  TmuxOptions options;
  options.term = "vt100";
  auto session = StartProbe(options);
  session->SendKeys({"BSpace"});
  EXPECT_TRUE(session->WaitFor(KeyReport(1, "8:0:0"), 2000)) << session->Screen();
  session->SendKeys({"C-h"});
  EXPECT_TRUE(session->WaitFor(KeyReport(2, "8:0:0"), 2000)) << session->Screen();
}

TEST_F(DeviceE2e, EscAnswersAtOnceUnlessTheUserSetTheDelay) {
  struct Case {
    std::string escDelay;  // "" leaves ESCDELAY unset
    int atLeastMs, belowMs;
  };
  for (const Case& c : std::vector<Case>{{"", 0, 400}, {"900", 700, 3000}}) {
    TmuxOptions options;
    if (!c.escDelay.empty()) options.env.push_back({"ESCDELAY", c.escDelay});
    auto session = StartProbe(options);
    auto start = std::chrono::steady_clock::now();
    session->SendKeys({"Escape"});
    ASSERT_TRUE(session->WaitFor(KeyReport(1, "27:0:0"), 4000)) << session->Screen();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    EXPECT_GE(ms, c.atLeastMs) << "ESCDELAY=" << c.escDelay;
    EXPECT_LT(ms, c.belowMs) << "ESCDELAY=" << c.escDelay;
  }
}

TEST_F(DeviceE2e, EveryByteShowsAsItsCp437Glyph) {
  auto session = StartProbe();
  std::vector<std::string> rows = session->Capture();
  ASSERT_GE(rows.size(), 8u);
  for (int r = 0; r < 8; ++r) {
    std::string bytes;
    for (int b = r * 32; b < r * 32 + 32; ++b) bytes += static_cast<char>(b);
    std::string expected = Cp437ToUtf8(bytes);
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(rows[r], expected) << "bytes " << r * 32 << " to " << r * 32 + 31;
  }
  // Byte 27 among them must not have acted as an escape: the rows below are intact.
  EXPECT_EQ(rows[8], "ABCDEFG");
  EXPECT_EQ(rows[24], "BOTTOM" + std::string(73, ' ') + "Z");
}

TEST_F(DeviceE2e, WithoutUtf8BytesShowAsLineDrawingOrAscii) {
  TmuxOptions options;
  options.lang = "C";
  auto session = StartProbe(options);
  std::vector<std::vector<PaneCell>> cells = session->CaptureCells();
  ASSERT_GE(cells.size(), 25u);
  for (int r = 0; r < 8; ++r) {
    // Byte 255 (a blank) ends row 8, and tmux leaves out trailing blanks.
    ASSERT_EQ(cells[r].size(), r == 7 ? 31u : 32u) << "row " << r + 1;
    for (const PaneCell& cell : cells[r]) {
      ASSERT_EQ(cell.text.size(), 1u) << "row " << r + 1;
      EXPECT_TRUE(cell.text[0] >= 32 && cell.text[0] < 127) << "row " << r + 1;
    }
  }
  struct Case {
    int byte;
    std::string text;
    bool lineDrawing;
  };
  const std::vector<Case> cases = {
      {0xC4, "q", true},
      {0xCD, "q", true},
      {0xB3, "x", true},
      {0xBA, "x", true},
      {0xC9, "l", true},
      {0xDA, "l", true},
      {0xBC, "j", true},
      {0xCE, "n", true},
      {0xB1, "a", true},
      {0x82, "e", false},
      {0x1B, "<", false},
      {0x00, " ", false},
      {0x41, "A", false},
      // Only lines, corners, tees, crosses and shades come from the line-drawing set; the rest
      // (the note of the main picture, arrows, blocks, the diamond) are ASCII.
      {0x0D, "*", false},
      {0x10, ">", false},
      {0x1A, ">", false},
      {0x04, "*", false},
      {0xDB, "#", false},
      {0xFA, ".", false},
      {0x9C, "L", false},
      {0xF1, "+", false},
  };
  for (const Case& c : cases) {
    const PaneCell& cell = cells[c.byte / 32][c.byte % 32];
    EXPECT_EQ(cell.text, c.text) << "byte " << c.byte;
    EXPECT_EQ(cell.lineDrawing, c.lineDrawing) << "byte " << c.byte;
  }
  EXPECT_EQ(session->Row(25), "BOTTOM" + std::string(73, ' ') + "Z");
}

// Row 13 of the probe: characters of the cells' own. In UTF-8 they show as themselves (a wide
// one over two columns, a mark joined to its base); no control code point reaches the terminal:
// ESC shows as its CP437 glyph, CSI, NEL and an unknown cluster as U+FFFD, a right half that no
// wide character claims and a wide character cut off by the cell after it as a blank. Without
// UTF-8 each shows as its stand-in, a wide one's right half blank.
TEST_F(DeviceE2e, CellsWithCharactersOfTheirOwnShowAsThemOrAsStandIns) {
  struct Case {
    std::string lang;
    std::vector<std::string> cells;  // what each column shows, "" for a wide one's right half
  };
  const std::vector<Case> cases = {
      {"C.UTF-8",
       {"[", "é", "中", "", "e\u0301", "😀", "", "←", "\uFFFD", "\uFFFD", "\uFFFD", " ", " ", "|",
        "]"}},
      {"C", {"[", "e", "?", " ", "e", "?", " ", "<", "?", "?", "?", " ", "?", "|", "]"}},
  };
  for (const Case& c : cases) {
    TmuxOptions options;
    options.lang = c.lang;
    auto session = StartProbe(options);
    std::vector<std::vector<PaneCell>> rows = session->CaptureCells();
    ASSERT_GE(rows.size(), 13u) << c.lang;
    std::string shown, expected;
    for (const PaneCell& cell : rows[12]) shown += "[" + cell.text + "]";
    for (const std::string& text : c.cells) expected += text.empty() ? "" : "[" + text + "]";
    EXPECT_EQ(shown, expected) << c.lang;
    EXPECT_EQ(session->Row(9), "ABCDEFG") << c.lang;
  }
}

// Row 14 of the probe steps through a wide character coming and going: each time the cells it
// covered, or that covered it, show what the grid holds now.
TEST_F(DeviceE2e, AWideCharacterComingOrGoingRedrawsItsNeighbour) {
  const std::vector<std::string> steps = {"中cd|", "x cd|", "y中d|", "中中|", "abcd|"};
  auto session = StartProbe();
  ASSERT_EQ(session->Row(14), "abcd|");
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      session->SendKeys({"W"});
      EXPECT_TRUE(session->WaitFor([&](const std::vector<std::string>& rows) {
        return rows.size() >= 14 && rows[13] == steps[i];
      })) << "step "
          << i + 1 << "\n"
          << session->Screen();
    }
  }
}

struct Shown {
  int fg, bg;
  bool bold = false, blink = false, reverse = false;
};

void ExpectShown(const PaneCell& cell, const Shown& shown, const std::string& what) {
  EXPECT_EQ(cell.fg, shown.fg) << what;
  EXPECT_EQ(cell.bg, shown.bg) << what;
  EXPECT_EQ(cell.bold, shown.bold) << what;
  EXPECT_EQ(cell.blink, shown.blink) << what;
  EXPECT_EQ(cell.reverse, shown.reverse) << what;
}

TEST_F(DeviceE2e, AttributesShowInTheTerminalsColours) {
  struct Case {
    std::string name;
    std::string term;
    bool noColor;
    // The samples 07 1F 4E 70 9F 0F 78, then 1F after palette register 1 became 63 (white), then
    // 9F with blinking on.
    std::vector<Shown> samples;
    Shown paletteChanged;
    Shown blinking;
  };
  const std::vector<Case> cases = {
      {"256 colours",
       "xterm-256color",
       false,
       {{248, 16}, {231, 19}, {227, 124}, {16, 248}, {231, 63}, {231, 16}, {240, 248}},
       {231, 231},
       {231, 231, false, true}},
      {"16 colours",
       "rxvt-unicode",
       false,
       {{7, 0}, {15, 4}, {11, 1}, {0, 7}, {15, 12}, {15, 0}, {8, 7}},
       {15, 4},
       {15, 4, false, true}},
      {"8 colours",
       "xterm",
       false,
       {{7, 0}, {7, 4, true}, {3, 1, true}, {0, 7}, {7, 4, true}, {7, 0, true}, {0, 7, true}},
       {7, 4, true},
       {7, 4, true, true}},
      {"NO_COLOR",
       "xterm-256color",
       true,
       {{-1, -1},
        {-1, -1, true},
        {-1, -1, true},
        {-1, -1, false, false, true},
        {-1, -1, true},
        {-1, -1, true},
        {-1, -1, true, false, true}},
       {-1, -1, true},
       {-1, -1, true, true}},
      {"monochrome terminal",
       "vt100",
       false,
       {{-1, -1},
        {-1, -1, true},
        {-1, -1, true},
        {-1, -1, false, false, true},
        {-1, -1, true},
        {-1, -1, true},
        {-1, -1, true, false, true}},
       {-1, -1, true},
       {-1, -1, true, true}},
  };
  for (const Case& c : cases) {
    TmuxOptions options;
    options.term = c.term;
    options.noColor = c.noColor;
    auto session = StartProbe(options);
    EXPECT_TRUE(session->WaitFor(c.samples[0].fg == -1 ? "COLOR 0" : "COLOR 1")) << c.name;
    std::vector<std::vector<PaneCell>> cells = session->CaptureCells();
    ASSERT_GE(cells.size(), 9u) << c.name;
    ASSERT_GE(cells[8].size(), 7u) << c.name;
    for (std::size_t i = 0; i < c.samples.size(); ++i)
      ExpectShown(cells[8][i], c.samples[i], c.name + ", sample " + cells[8][i].text);

    session->SendKeys({"P"});
    ASSERT_TRUE(session->WaitFor(KeyReport(1, "80:0:80"))) << c.name;
    ExpectShown(session->CaptureCells()[8][1], c.paletteChanged, c.name + ", palette changed");
    session->SendKeys({"B"});
    ASSERT_TRUE(session->WaitFor(KeyReport(2, "66:0:66"))) << c.name;
    ExpectShown(session->CaptureCells()[8][4], c.blinking, c.name + ", blinking");
  }
}

TEST_F(DeviceE2e, CursorIsHiddenOrShownAtItsCell) {
  auto session = StartProbe();
  EXPECT_EQ(session->Format("#{cursor_flag}"), "0");
  // C steps hidden -> short -> tall -> hidden; the probe puts the cursor at row 12, column 40.
  const std::vector<std::string> expected = {"1 39,11", "1 39,11", "0"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    session->SendKeys({"C"});
    ASSERT_TRUE(session->WaitFor(KeyReport(static_cast<int>(i) + 1, "67:0:67")));
    std::string shown = session->Format("#{cursor_flag} #{cursor_x},#{cursor_y}");
    if (expected[i] == "0") shown = shown.substr(0, 1);
    EXPECT_EQ(shown, expected[i]) << "after " << i + 1 << " steps";
  }
}

TEST_F(DeviceE2e, MouseButtonReportsGiveTheirCellsReleasesAndWheelSteps) {
  using Mouse = TmuxSession::Mouse;
  struct Case {
    Mouse action;
    int row, col;
    std::string expected;  // the latest reported cell, wheel steps and releases, summed
  };
  const std::vector<Case> cases = {
      {Mouse::kLeftClick, 3, 5, "PTR 3 5 0 1 0"},
      {Mouse::kLeftClick, 6, 10, "PTR 6 10 0 2 0"},
      {Mouse::kRightClick, 7, 11, "PTR 7 11 0 2 1"},
      {Mouse::kWheelUp, 7, 11, "PTR 7 11 -1 2 1"},
      {Mouse::kWheelDown, 8, 12, "PTR 8 12 0 2 1"},
      {Mouse::kWheelDown, 8, 12, "PTR 8 12 1 2 1"},
      // Motion alone is no report: the pointer stays where the last button event put it.
      {Mouse::kMove, 10, 20, "PTR 8 12 1 2 1"},
      {Mouse::kLeftPress, 9, 18, "PTR 9 18 1 2 1"},
      {Mouse::kLeftRelease, 4, 8, "PTR 4 8 1 3 1"},
  };
  auto session = StartProbe();
  ASSERT_TRUE(session->WaitFor("POINTER 1"));
  // Only button events are asked for: neither any-motion nor button-motion mode.
  EXPECT_EQ(session->Format("#{mouse_all_flag} #{mouse_button_flag} #{mouse_standard_flag} "
                            "#{mouse_sgr_flag}"),
            "0 0 1 1");
  for (const Case& c : cases) {
    session->SendMouse(c.action, c.row, c.col);
    EXPECT_TRUE(session->WaitFor(c.expected, 2000)) << "at " << c.row << "," << c.col << "\n"
                                                    << session->Screen();
  }
  EXPECT_TRUE(session->WaitFor(KeyReport(0, "0:0:0"))) << "mouse reports must not arrive as keys";
}

const std::string kNotice24[] = {"Please enlarge the window to at least 80 x 24.",
                                 "Ctrl+C leaves; nothing else happens until then."};

// True when the rows show the notice for 80 x 24 alone: its lines at the top, nothing else.
bool ShowsNotice(const std::vector<std::string>& rows) {
  std::string text;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].empty()) continue;
    if (!text.empty()) text += " ";
    text += rows[i];
  }
  return !rows.empty() && rows[0].starts_with("Please enlarge") &&
         text == kNotice24[0] + " " + kNotice24[1];
}

TEST_F(DeviceE2e, ResizeRedrawsAndTooSmallAWindowHolds) {
  auto session = StartProbe();
  const std::string bottom = "BOTTOM" + std::string(73, ' ') + "Z";

  session->Resize(100, 30);
  ASSERT_TRUE(session->WaitFor("AVAIL 30")) << session->Screen();
  EXPECT_EQ(session->Row(25), bottom);
  EXPECT_EQ(session->Row(26), "");
  EXPECT_EQ(session->Row(9), "ABCDEFG");

  // 24 lines show the first 24 of the 25 rows (the program lays its screen out anew once it sees
  // the resize); fewer hold with the notice, wrapped in a narrow window.
  session->Resize(80, 24);
  ASSERT_TRUE(session->WaitFor("AVAIL 24")) << session->Screen();
  EXPECT_EQ(session->Row(9), "ABCDEFG");
  EXPECT_FALSE(ShowsNotice(session->Capture()));
  for (auto [width, height] :
       std::vector<std::pair<int, int>>{{79, 25}, {80, 23}, {60, 10}, {20, 10}}) {
    session->Resize(width, height);
    EXPECT_TRUE(session->WaitFor(ShowsNotice)) << width << " x " << height << "\n"
                                               << session->Screen();
    if (width >= 47) {
      EXPECT_EQ(session->Row(1), kNotice24[0]);
      EXPECT_EQ(session->Row(2), kNotice24[1]);
    }
  }
  session->SendKeys({"a"});  // dropped while the program holds
  session->Resize(80, 25);
  ASSERT_TRUE(session->WaitFor(bottom)) << session->Screen();
  EXPECT_EQ(session->Row(10), KeyReport(0, "0:0:0"));
  EXPECT_EQ(session->Row(9), "ABCDEFG");
}

TEST_F(DeviceE2e, CtrlCWhileTheNoticeShowsEndsTheRunAsAnInterruptWould) {
  TmuxOptions options;
  options.height = 20;
  TmuxSession session(kProbe, options);
  ASSERT_TRUE(session.WaitFor(ShowsNotice)) << session.Screen();
  // Dropped: the probe would quit with Q, and Esc must not pair with the Ctrl+C after it.
  session.SendKeys({"Q"});
  session.SendKeys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(session.ExitCode().has_value());
  session.SendKeys({"C-c"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 130);
  EXPECT_EQ(session.Row(1), TmuxSession::kReadyLine);
  EXPECT_EQ(session.TtyAfter(), session.TtyBefore());
}

TEST_F(DeviceE2e, TwentyFourLinesShowTwentyFourRowsWithoutTheNotice) {
  TmuxOptions options;
  options.height = 24;
  TmuxSession session(kProbe, options);
  ASSERT_TRUE(session.WaitFor("BOTTOM")) << session.Screen();
  EXPECT_EQ(session.Row(12), "AVAIL 24 COLOR 1 POINTER 1 BLINK 0 ROWS 24");
  EXPECT_EQ(session.Row(24), "BOTTOM" + std::string(73, ' ') + "Z");
  EXPECT_FALSE(ShowsNotice(session.Capture()));
}

TEST_F(DeviceE2e, TheWindowsOwnSizeCountsNotLinesAndColumnsInTheEnvironment) {
  for (auto [lines, columns] :
       std::vector<std::pair<std::string, std::string>>{{"20", "80"}, {"-1", "99999"}}) {
    TmuxOptions options;
    options.env = {{"LINES", lines}, {"COLUMNS", columns}};
    TmuxSession session(kProbe + " 2>err", options);
    EXPECT_TRUE(session.WaitFor("BOTTOM")) << "LINES=" << lines << "\n" << session.Screen();
    EXPECT_EQ(session.Row(25), "BOTTOM" + std::string(73, ' ') + "Z") << "LINES=" << lines;
    EXPECT_TRUE(session.WaitFor("AVAIL 25")) << "LINES=" << lines;
  }
}

TEST_F(DeviceE2e, FiftyRowsShowInATallWindow) {
  TmuxOptions options;
  options.height = 50;
  auto session = StartProbe(options);
  const std::string bottom = "BOTTOM" + std::string(73, ' ') + "Z";
  ASSERT_TRUE(session->WaitFor("AVAIL 50"));
  EXPECT_EQ(session->Row(25), bottom);

  session->SendKeys({"T"});
  ASSERT_TRUE(session->WaitFor("ROWS 50"));
  EXPECT_EQ(session->Row(50), bottom);
  EXPECT_EQ(session->Row(25), "");

  // Of fifty rows shown, forty lines show the first forty, without a notice.
  session->Resize(80, 40);
  EXPECT_TRUE(session->WaitFor("AVAIL 40")) << session->Screen();
  EXPECT_EQ(session->Row(9), "ABCDEFG");
  EXPECT_FALSE(ShowsNotice(session->Capture()));
  session->Resize(80, 50);
  ASSERT_TRUE(session->WaitFor(bottom));
  EXPECT_EQ(session->Row(50), bottom);

  session->SendKeys({"T"});
  ASSERT_TRUE(session->WaitFor("ROWS 25"));
  EXPECT_EQ(session->Row(25), bottom);
  for (int row = 26; row <= 50; ++row) EXPECT_EQ(session->Row(row), "") << "row " << row;
}

TEST_F(DeviceE2e, TerminalIsLeftAsItWasOnExitAndOnACrash) {
  struct Case {
    std::string key;
    int exitCode;
  };
  for (const Case& c : std::vector<Case>{{"Q", 0}, {"X", 134}}) {
    auto session = StartProbe();
    EXPECT_EQ(session->Format("#{alternate_on}"), "1");
    session->SendKeys({c.key});
    std::optional<int> code = session->WaitForExit();
    ASSERT_TRUE(code.has_value()) << c.key << "\n" << session->Screen();
    EXPECT_EQ(*code, c.exitCode) << c.key;
    EXPECT_EQ(session->Row(1), TmuxSession::kReadyLine) << c.key;
    EXPECT_EQ(session->Format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} "
                              "#{mouse_any_flag} #{mouse_standard_flag} #{mouse_sgr_flag}"),
              "0 1 0 0 0 0")
        << c.key;
    EXPECT_FALSE(session->TtyBefore().empty());
    EXPECT_EQ(session->TtyAfter(), session->TtyBefore()) << c.key;
  }
}

TEST_F(DeviceE2e, WithoutAUsableTerminalItSaysWhyAndEnds) {
  struct Case {
    std::string command;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"setsid -w " + kProbe + " </dev/null >/dev/null 2>err", "no terminal"},
      {"TERM=nonesuch " + kProbe + " 2>err", "cannot use the terminal type 'nonesuch'"},
      {"unset TERM; " + kProbe + " 2>err", "TERM is not set"},
      {"TERM=dumb " + kProbe + " 2>err",
       "cannot use the terminal type 'dumb': it cannot move the cursor"},
  };
  for (const Case& c : cases) {
    TmuxSession session(c.command);
    std::optional<int> code = session.WaitForExit();
    ASSERT_TRUE(code.has_value()) << c.command;
    EXPECT_EQ(*code, 1) << c.command;
    const std::string message = ReadFileBytes(session.WorkDir() + "/err");
    EXPECT_NE(message.find(c.message), std::string::npos) << c.command << ": " << message;
  }
}

// CPU time (user and system, in clock ticks) the process has used so far.
long CpuTicks(const std::string& pid) {
  const std::string stat = ReadFileBytes("/proc/" + pid + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // after the command name
  std::string field;
  long user = 0, system = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) user = std::stol(field);
    if (i == 15) system = std::stol(field);
  }
  return user + system;
}

TEST_F(DeviceE2e, WaitingForInputUsesNoCpu) {
  // The probe waits as the program does: present, then block for up to one tick, in a loop.
  TmuxSession session("echo $$ > pid; exec " + kProbe);
  ASSERT_TRUE(session.WaitFor("BOTTOM"));
  std::string pid;
  std::ifstream(session.WorkDir() + "/pid") >> pid;
  ASSERT_FALSE(pid.empty());
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_LE(CpuTicks(pid) - before, 4) << "clock ticks of CPU in 2 s of waiting";
}

TEST_F(DeviceE2e, RedirectedOutputStillDrawsOnTheTerminal) {
  TmuxSession session(kProbe + " > out.txt");
  ASSERT_TRUE(session.WaitFor("BOTTOM")) << session.Screen();
  session.SendKeys({"Q"});
  std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 0);
  EXPECT_EQ(std::filesystem::file_size(session.WorkDir() + "/out.txt"), 0u);
  EXPECT_EQ(session.TtyAfter(), session.TtyBefore());
}

TEST_F(DeviceE2e, AHungUpTerminalEndsTheRun) {
  // SIGHUP ignored, so the program itself must notice that its terminal has gone.
  TmuxSession session("trap '' HUP; " + kProbe + "; echo $? > probe_exit");
  ASSERT_TRUE(session.WaitFor("BOTTOM"));
  std::string exitFile = session.WorkDir() + "/probe_exit";
  session.Kill();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!std::filesystem::exists(exitFile) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::ifstream in(exitFile);
  int code = -1;
  in >> code;
  EXPECT_EQ(code, 1);
}

TEST_F(DeviceE2e, AfterAStopAndFgTheMouseStillReports) {
  // A shell with job control runs the probe as a job: a stop hands the terminal back to it, and
  // fg gives it to the probe again. The job's pid is in the file pid.
  TmuxSession session("set -m; " + kProbe +
                      " & echo $! > pid; fg %1; touch stopped; sleep 1; fg %1");
  ASSERT_TRUE(session.WaitFor("POINTER 1")) << session.Screen();
  const std::string modes =
      "#{alternate_on} #{mouse_standard_flag} #{mouse_all_flag} #{keypad_cursor_flag}";
  ASSERT_EQ(session.Format(modes), "1 1 0 1");
  int pid = 0;
  std::ifstream(session.WorkDir() + "/pid") >> pid;
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!std::filesystem::exists(session.WorkDir() + "/stopped") &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(std::filesystem::exists(session.WorkDir() + "/stopped")) << session.Screen();
  // Stopped: the terminal is the shell's again, with no mode of the program's left on.
  EXPECT_EQ(session.Format(modes), "0 0 0 0");

  // Back in the foreground: the screen, the modes and the input.
  ASSERT_TRUE(session.WaitFor("ABCDEFG", 4000)) << session.Screen();
  EXPECT_EQ(session.Format(modes), "1 1 0 1");
  session.SendMouse(TmuxSession::Mouse::kLeftClick, 3, 5);
  EXPECT_TRUE(session.WaitFor("PTR 3 5 0 1 0")) << session.Screen();
  session.SendKeys({"Q"});
  EXPECT_EQ(session.WaitForExit(), std::optional<int>(0));
}

}  // namespace
