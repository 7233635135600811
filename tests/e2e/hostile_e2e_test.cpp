// Tag files no terminal should see raw, opened in a real terminal: escape sequences that would
// retitle the window, clear or reset the screen or make the terminal type an answer; every byte
// from 0 to 255; a line of a megabyte; a file with no line end at all. Each shows as CP437
// glyphs with nothing reaching the terminal, and is edited and saved with every other byte kept.
#include <string>
#include <utility>
#include <vector>

#include "e2e/program_steps.h"
#include "e2e/tmux_session.h"
#include "support/program_texts.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"

namespace {

// What the signature list shows of an entry: its first 50 bytes as glyphs, blank-padded; the
// last column of a longer one shows the mark that it goes on.
std::string Shown(const std::string& entry) {
  std::string field = entry.substr(0, 50);
  field.resize(50, ' ');
  if (entry.size() > 50) field.back() = '\x10';
  return Cp437ToUtf8(field);
}

// A run of the program in a directory holding the screen file and the given tag files.
class HostileRun {
 public:
  explicit HostileRun(const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [name, bytes] : files) stage_.Write(name, bytes);
    session_ = std::make_unique<TmuxSession>("cp '" + std::string(RAVUZER_SCREEN_FILE) +
                                             "' RAVUZER.SCR && cp '" + stage_.Path() +
                                             "'/*.TAG . && '" + RAVUZER_EXE + "'");
  }
  TmuxSession& session() { return *session_; }
  // The bytes of a file in the directory the program works in.
  std::string OnDisk(const std::string& name) {
    return ReadFileBytes(session_->WorkDir() + "/" + name);
  }

  // From the main menu, opens the file that stands `downs` rows below "< New File >".
  void Open(int downs, const std::string& name) {
    TmuxSession& s = *session_;
    ASSERT_TRUE(s.WaitFor(kMenuHelpLine)) << s.Screen();
    ASSERT_TRUE(OpenFromTheMenu(s, downs, name)) << s.Screen();
  }
  // Edits the entry under the bar to text (over a cleared field), then leaves with a save. The
  // list drops keys typed ahead of it, so each step waits for the screen to show the last one.
  void EditAndSave(const std::string& text, const std::string& name) {
    TmuxSession& s = *session_;
    s.SendKeys({"e", "C-End"});
    s.SendText(text);
    s.SendKeys({"Enter"});
    ASSERT_TRUE(s.WaitFor(text)) << s.Screen();
    s.SendKeys({"Escape"});
    ASSERT_TRUE(s.WaitFor(name + " file has changed.  Save before exit (Y/N/Oops)?")) << s.Screen();
    s.SendKeys({"y"});
    ASSERT_TRUE(s.WaitFor(kMenuHelpLine)) << s.Screen();
  }
  void Quit() {
    session_->SendKeys({"q"});
    std::optional<int> code = session_->WaitForExit();
    ASSERT_TRUE(code.has_value()) << session_->Screen();
    EXPECT_EQ(*code, 0);
  }

 private:
  TempDir stage_;
  std::unique_ptr<TmuxSession> session_;
};

class HostileE2e : public TmuxTest {};

TEST_F(HostileE2e, EscapeSequencesShowAsGlyphsAndReachNoTerminal) {
  const std::vector<std::string> lines = {
      "Edit me",
      "\x1B]2;PWNED-TITLE\x07 retitles the window",
      "\x1B]0;PWNED-ICON\x1B\\ retitles both",
      "\x1B[2J\x1B[H clears the screen",
      "\x1B"
      "c resets the terminal",
      "\x9B"
      "2J clears with an eight-bit CSI",
      "\x1B[6n asks the terminal to type its cursor position",
      "\x1B[?1049l leaves the alternate screen",
      "\x1B[31;1m red \x0E shift out \x07 bell \x08\x08 backspaces",
  };
  HostileRun run({{"ESCAPES.TAG", File(lines)}});
  TmuxSession& s = run.session();
  std::string title = s.Format("#{pane_title}");
  ASSERT_NO_FATAL_FAILURE(run.Open(1, "ESCAPES.TAG"));

  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(PaneCellsText(s.CaptureCells(), 3 + static_cast<int>(i), 16, 65), Shown(lines[i]))
        << "entry " << i + 1;
  EXPECT_EQ(s.Row(25), kEditorHelpLine);
  EXPECT_EQ(s.Format("#{pane_title}"), title);
  EXPECT_EQ(s.Format("#{alternate_on}"), "1");
  // A position report the terminal had typed would have arrived as keys: the list is as it was.
  EXPECT_NE(s.Row(2).find("[ESCAPES.TAG File Maintenance]"), std::string::npos) << s.Screen();

  ASSERT_NO_FATAL_FAILURE(run.EditAndSave("Edited", "ESCAPES.TAG"));
  std::vector<std::string> edited = lines;
  edited[0] = "Edited";
  EXPECT_EQ(run.OnDisk("ESCAPES.TAG"), File(edited));
  EXPECT_EQ(run.OnDisk("ESCAPES.BAK"), File(lines));
  EXPECT_EQ(s.Format("#{pane_title}"), title);
  run.Quit();
}

TEST_F(HostileE2e, EveryByteShowsAsItsGlyphAndIsSavedBack) {
  std::vector<std::string> lines = {"First line"};
  for (int b = 0; b < 256; ++b) {
    if (b == 13 || b == 10) continue;  // a CR or an LF ends a line
    char number[8];
    std::snprintf(number, sizeof number, "%03d ", b);
    lines.push_back(number + std::string(2, static_cast<char>(b)) + " end");
  }
  HostileRun run({{"EVERY.TAG", File(lines)}});
  TmuxSession& s = run.session();
  ASSERT_NO_FATAL_FAILURE(run.Open(1, "EVERY.TAG"));

  // Eighteen rows a page; PgDn shows the next eighteen entries.
  constexpr int kRows = 18;
  for (std::size_t top = 0; top < lines.size(); top += kRows) {
    if (top > 0) {
      s.SendKeys({"PgDn"});
      ASSERT_TRUE(s.WaitFor([&](const std::vector<std::string>&) {
        return PaneCellsText(s.CaptureCells(), 3, 16, 65) == Shown(lines[top]);
      })) << "page from entry "
          << top + 1 << "\n"
          << s.Screen();
    }
    for (std::size_t i = top; i < top + kRows && i < lines.size(); ++i)
      EXPECT_EQ(PaneCellsText(s.CaptureCells(), 3 + static_cast<int>(i - top), 16, 65),
                Shown(lines[i]))
          << "entry " << i + 1;
  }

  s.SendKeys({"C-Home"});
  ASSERT_TRUE(s.WaitFor([&](const std::vector<std::string>&) {
    return PaneCellsText(s.CaptureCells(), 3, 16, 65) == Shown(lines[0]);
  })) << s.Screen();
  ASSERT_NO_FATAL_FAILURE(run.EditAndSave("First edited", "EVERY.TAG"));
  std::vector<std::string> edited = lines;
  edited[0] = "First edited";
  EXPECT_EQ(run.OnDisk("EVERY.TAG"), File(edited));
  EXPECT_EQ(run.OnDisk("EVERY.BAK"), File(lines));
  run.Quit();
}

TEST_F(HostileE2e, AMegabyteLineAndAFileWithoutLineEndsAreKeptWhole) {
  std::string megabyte;
  while (megabyte.size() < (1u << 20)) megabyte += "0123456789abcdefghijklmnopqrstuvwxyz";
  const std::vector<std::string> big = {"Short one", megabyte, "After it"};
  std::string endless;
  while (endless.size() < 200000) endless += "no line end here ";
  HostileRun run({{"BIG.TAG", File(big)}, {"ENDLESS.TAG", endless}});
  TmuxSession& s = run.session();

  ASSERT_NO_FATAL_FAILURE(run.Open(1, "BIG.TAG"));
  EXPECT_EQ(PaneCellsText(s.CaptureCells(), 4, 16, 65), Shown(megabyte));
  ASSERT_NO_FATAL_FAILURE(run.EditAndSave("Short edited", "BIG.TAG"));
  EXPECT_EQ(run.OnDisk("BIG.TAG"), File({"Short edited", megabyte, "After it"}));
  EXPECT_EQ(run.OnDisk("BIG.BAK"), File(big));

  // The whole file is one line; a signature added in the free slot behind it gives it a line end.
  ASSERT_NO_FATAL_FAILURE(run.Open(2, "ENDLESS.TAG"));
  EXPECT_EQ(PaneCellsText(s.CaptureCells(), 3, 16, 65), Shown(endless));
  s.SendKeys({"Down"});
  ASSERT_NO_FATAL_FAILURE(run.EditAndSave("Added", "ENDLESS.TAG"));
  EXPECT_EQ(run.OnDisk("ENDLESS.TAG"), File({endless, "Added"}));
  EXPECT_EQ(run.OnDisk("ENDLESS.BAK"), endless);
  run.Quit();
}

}  // namespace
