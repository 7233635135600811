// Key storms: any bytes become a script of keys (ordinary, the extended keys the program handles,
// Alt keys and random scan codes), characters typed as text (the glyphs of the control bytes,
// accented, wide and combining characters, any code point), pointer reports, clicks and wheel
// steps, and file-system changes made while the program waits; the script drives start-up, the main
// menu and the editor on the memory device in a fresh directory of tag files. Once the script is
// used up, Esc and N are pressed by turns (N answers a question to save or delete) until the
// program ends. Checked: no crash and no sanitizer report, nothing drawn below the rows the display
// shows, the program ends with exit code 0 within those keys, and no temporary file of a save is
// left behind.
//
// A character typed as text beyond ASCII is text and never a control key: the typed arrow of
// code 27 is no Esc, the note of code 13 no Enter. So such a character never ends the run (unless
// typed where any key goes on, "Press any key"), and never answers a question: a confirmation box
// it was typed at still stands, row for row, at the next wait.
//
// The storm must never touch a file outside its own directory, and the one way out of it is the
// Switch Directory prompt. So while that prompt shows (its title is on the screen), the script
// gives it nothing of its own: the fuzz bytes only choose among Esc, Enter on the text as it
// stands, and a few relative directory texts that stay inside. Keys reach the program one at a
// time, each at a wait for input with nothing else queued, so no key typed for an earlier screen
// can land in the prompt. As a second line of defence every wait checks that the directory the
// program works in is still inside the storm's directory, and stops the run before anything is
// done there if it is not.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/memory_device.h"
#include "fuzz_support.h"
#include "shell/menu.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "terminal/key_map.h"

namespace fs = std::filesystem;

namespace {

// Keys pressed by turns once the script has run out, at most this many.
constexpr int kEndingKeys = 64;

constexpr uint8_t kExtendedKeys[16] = {kScanUp,       kScanDown,      kScanLeft,     kScanRight,
                                       kScanPgUp,     kScanPgDn,      kScanHome,     kScanEnd,
                                       kScanIns,      kScanDel,       kScanCtrlHome, kScanCtrlEnd,
                                       kScanCtrlLeft, kScanCtrlRight, kScanF1,       kScanF2};

// What the Switch Directory prompt may be given to accept: each names a place inside the storm's
// directory (or nothing that exists).
constexpr const char* kDirectoryTexts[] = {"",    "SUB/",       "SUB\\",   "EMPTYDIR/", "NOWHERE/",
                                           "SUB", "FUNNY.TAG/", "SUB/../", "./"};

// The glyphs CP437 shows for the control bytes 1-31 and 127: typed or pasted, each is text, though
// its byte is a control key's (\u2190 is 27, Esc; \u266A 13, Enter; \u25D8 8, Backspace).
constexpr char32_t kControlGlyphs[32] = {
    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022', U'\u25D8',
    U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C', U'\u25BA',
    U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8', U'\u2191',
    U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC', U'\u2302'};

// Other characters typed as text: some CP437 has (an accented letter, a box-drawing line, the
// non-breaking space), some it lacks (the euro sign, a CJK character and an emoji, each two
// columns wide, a combining mark alone, a right-to-left letter, marks of no width), and letters
// whose low byte is a key's code (Enter, Esc, Tab, Backspace, Y, N, O, E, D, Q, S), which a code
// point cut to a byte would turn into that key.
constexpr char32_t kTypedCharacters[] = {
    U'\u00E9', U'\u00F1',     U'\u00DF', U'\u2591', U'\u2502', U'\u00A0', U'\u20AC',
    U'\u4E2D', U'\U0001F600', U'\u0301', U'\u05D0', U'\u200D', U'\uFEFF', U'\uFFFD',
    U'\uFF21', U'\u010D',     U'\u011B', U'\u0109', U'\u0108', U'\u0159', U'\u014E',
    U'\u014F', U'\u0145',     U'\u0144', U'\u0151', U'\u0153'};

// The byte codes of a script. Bytes below kExtendedBase and from kHighKeys on are ordinary keys
// with that character code; the others are these.
enum Code : uint8_t {
  kExtendedBase = 0x80,  // 0x80-0x8F: kExtendedKeys
  kAnyScanCode = 0x90,   // an extended key, the scan code in the next byte
  kAnyCharacter = 0x91,  // an ordinary key, the character code in the next byte
  kLeftClick = 0x92,
  kRightClick = 0x93,
  kBothClick = 0x94,
  kPointerAt = 0x95,  // a button pressed at the row and column of the next two bytes
  kWheelUp = 0x96,
  kWheelDown = 0x97,
  kFileChange = 0x98,    // one of the changes of ChangeFiles, chosen by the next byte
  kControlGlyph = 0x99,  // one of kControlGlyphs typed, chosen by the next byte
  kTypedText = 0x9A,     // one of kTypedCharacters typed, chosen by the next byte
  kAltKey = 0x9B,        // an Alt key with a letter or a digit, chosen by the next byte
  kAnyText = 0x9C,       // the code point of the next three bytes typed, if it is a character
  kHighKeys = 0x9D,
};

// The scan code of Alt with a letter of the top, middle or bottom row, or with a digit.
uint8_t AltScanCode(uint8_t choice) {
  struct Run {
    uint8_t first, count;
  };
  constexpr Run kRuns[] = {{kScanAltQ, 10}, {kScanAltA, 9}, {kScanAltZ, 7}, {kScanAlt1, 10}};
  unsigned at = choice % 36u;
  for (const Run& run : kRuns) {
    if (at < run.count) return static_cast<uint8_t>(run.first + at);
    at -= run.count;
  }
  return kScanAltQ;
}

// The character a cell shows, for finding text on the screen: a UTF-8 tag file's ASCII sits in
// the cell's glyph.
char CellChar(const Cell& cell) {
  return cell.glyph != 0 && cell.glyph < 0x80 ? static_cast<char>(cell.glyph)
                                              : static_cast<char>(cell.ch);
}

const std::string kFunny = "One\r\nTwo smith\r\nThree Smith\r\n";

// A tag file no terminal should see raw: escape sequences, every byte, a long line, no last CR LF.
std::string HostileTagFile() {
  std::string bytes =
      "\x1B]2;retitled\x07\x1B[2J\x1B"
      "c\x9B"
      "31m\r\n";
  for (int b = 0; b < 256; ++b)
    if (b != 13) bytes += static_cast<char>(b);
  bytes += "\r\n" + std::string(300, 'w') + "\r\nlast line without end";
  return bytes;
}

void MakeFiles(const ScratchDir& dir) {
  dir.Write("RAVUZER.SCR", ReadFileBytes(RAVUZER_SCREEN_FILE));
  dir.Write("FUNNY.TAG", kFunny);
  dir.Write("WISE.TAG", HostileTagFile());
  dir.Write("EMPTY.TAG", "");
  dir.Write("SM2.CFG", "BACKGROUND_COLOR 14,9\r\nWINDOW_COLOR 1,15\r\nCOLOR_PALETTE 1,2,3,63\r\n");
  dir.Write("SM3.CFG", "WINDOW_COLOR -1,99\r\nHELP_LINE_COLOR 1 5,1 2\r\nCOLOR_PALETTE\r\n");
  fs::create_directory(dir / "SUB");
  fs::create_directory(dir / "EMPTYDIR");
  dir.Write("SUB/OTHER.TAG", "Other\r\n");
}

// Changes made to the files while the program waits, all inside dir.
void ChangeFiles(const ScratchDir& dir, uint8_t which) {
  std::error_code ignored;
  switch (which % 12) {
    case 0:
      fs::remove(dir / "FUNNY.TAG", ignored);
      break;
    case 1:
      fs::remove(dir / "FUNNY.TAG", ignored);
      fs::create_directory(dir / "FUNNY.TAG", ignored);
      break;
    case 2:
      fs::remove_all(dir / "SUB", ignored);
      break;
    case 3:
      fs::create_directory(dir / "SUB", ignored);
      dir.Write("SUB/OTHER.TAG", "Other again\r\n");
      break;
    case 4:
      dir.Write("WISE.TAG", HostileTagFile());
      break;
    case 5:
      fs::remove(dir / "LINK.TAG", ignored);
      fs::create_symlink("FUNNY.TAG", dir / "LINK.TAG", ignored);
      break;
    case 6:
      for (const fs::directory_entry& entry : fs::directory_iterator(dir.Path(), ignored))
        if (entry.path().extension() == ".BAK") fs::remove(entry.path(), ignored);
      break;
    case 7:
      fs::resize_file(dir / "EMPTY.TAG", 0, ignored);
      break;
    case 8:
      dir.Write("FUNNY.TAG", kFunny);
      break;
    case 9:
      for (int i = 1; i <= 30; ++i) dir.Write("N" + std::to_string(i) + ".TAG", "n\r\n");
      break;
    case 10:
      // Names no 8.3 name could be: long, and holding escape sequences of their own.
      dir.Write(std::string(200, 'L') + ".TAG", "long name\r\n");
      dir.Write("\x1B]2;named\x07\x1B[2J.tag", "odd name\r\n");
      break;
    default:
      // A pipe where a tag file was: opening it must not wait for a writer that never comes.
      fs::remove(dir / "WISE.TAG", ignored);
      mkfifo((dir / "WISE.TAG").c_str(), 0644);
      break;
  }
}

class StormDevice : public MemoryDevice {
 public:
  StormDevice(std::string_view script, int rows, bool color, bool pointer, const ScratchDir& dir,
              const ShellState& state)
      : MemoryDevice(rows, color, pointer),
        script_(script),
        dir_(dir),
        state_(state),
        realRoot_(fs::canonical(dir.Path()).string()) {
    RecordFrames(false);
  }

  void Pump(InputQueue& input, int maxWaitMs) override {
    CheckStillInside();
    CheckRowsBelowTheDisplay();
    if (maxWaitMs > 0 && ScriptDone()) {
      CheckTheQuestionStands();
      typed_ = {};
      inputPending_ = input.releases[0] != 0 || input.releases[1] != 0 || !input.keys.empty();
      NextStep();
      if (trace_) Trace();
    }
    MemoryDevice::Pump(input, maxWaitMs);
  }

  // True when the step the program read last was a character typed as text beyond ASCII that
  // nothing else came with, and it was not typed where any key goes on: if the run has ended,
  // that character ended it.
  bool LastStepWasTypedText() const { return typed_.pending && typed_.alone && !typed_.anyKey; }

 private:
  // With RAVUZER_STORM_TRACE set, each step is printed with the window titles on the screen, to
  // follow what a script does.
  void Trace() const {
    const VideoMemory& video = TheConsole().video;
    std::string titles;
    for (int row = 0; row < video.displayRows; ++row) {
      std::string line;
      for (int col = 0; col < kScreenColumns; ++col)
        line +=
            static_cast<char>(video.cells[static_cast<std::size_t>(row * kScreenColumns + col)].ch);
      for (std::size_t open = line.find('['); open != std::string::npos;
           open = line.find('[', open + 1)) {
        std::size_t close = line.find(']', open);
        if (close != std::string::npos) titles += line.substr(open, close - open + 1);
      }
    }
    std::fprintf(stderr, "step at byte %zu of %zu, screen %s%s\n", at_, script_.size(),
                 Shown(titles).c_str(),
                 typed_.pending
                     ? (typed_.question.empty() ? ", text typed" : ", text typed at a question")
                     : "");
  }

  uint8_t NextByte() { return at_ < script_.size() ? static_cast<uint8_t>(script_[at_++]) : 0; }

  void NextStep() {
    const bool prompt = GridShows("[Switch Directory]");
    if (!prompt) typing_.clear();
    if (prompt && !typing_.empty()) {
      TypeNext();
    } else if (at_ >= script_.size()) {
      // Esc and N are safe in the prompt too: they type no path and accept nothing.
      if (endingKeys_ < kEndingKeys) Key(static_cast<char>(endingKeys_++ % 2 == 0 ? kEscKey : 'N'));
      // Past them nothing is added, and the next wait ends the run: the program did not end.
    } else if (prompt) {
      SwitchDirectoryStep();
    } else {
      DecodeStep();
    }
  }

  void DecodeStep() {
    uint8_t code = NextByte();
    if (code < kExtendedBase || code >= kHighKeys) {
      Key(static_cast<char>(code));
    } else if (code < kAnyScanCode) {
      Ext(kExtendedKeys[code - kExtendedBase]);
    } else {
      switch (code) {
        case kAnyScanCode:
          Ext(NextByte());
          break;
        case kAnyCharacter:
          Key(static_cast<char>(NextByte()));
          break;
        case kLeftClick:
          Click(0);
          break;
        case kRightClick:
          Click(1);
          break;
        case kBothClick:
          ClickBoth();
          break;
        case kPointerAt: {
          const int row = NextByte() % (kGridRows + 2);
          const int col = NextByte() % (kScreenColumns + 2);
          PointAt(row, col);
          break;
        }
        case kWheelUp:
          Wheel(-1);
          break;
        case kWheelDown:
          Wheel(1);
          break;
        case kFileChange: {
          uint8_t which = NextByte();
          const ScratchDir& dir = dir_;
          Do([&dir, which] { ChangeFiles(dir, which); });
          break;
        }
        case kControlGlyph:
          TypeText(kControlGlyphs[NextByte() % std::size(kControlGlyphs)]);
          break;
        case kTypedText:
          TypeText(kTypedCharacters[NextByte() % std::size(kTypedCharacters)]);
          break;
        case kAltKey:
          Ext(AltScanCode(NextByte()));
          break;
        default: {
          uint32_t codePoint = NextByte();
          codePoint = codePoint << 8 | NextByte();
          codePoint = codePoint << 8 | NextByte();
          TypeText(static_cast<char32_t>(codePoint % 0x110000));
          break;
        }
      }
    }
  }

  // The prompt gets Esc, Enter on its text, or one of the fixed texts typed over a cleared field.
  // (A signature that shows the prompt's title gets the same; that only narrows the storm.)
  void SwitchDirectoryStep() {
    constexpr std::size_t kTexts = std::size(kDirectoryTexts);
    std::size_t choice = NextByte() % (kTexts + 2);
    if (choice == 0) {
      typing_.push_back({kEscKey, 0});
    } else if (choice > 1) {
      typing_.push_back({0, kScanHome});
      typing_.push_back({0, kScanCtrlEnd});
      for (const char* c = kDirectoryTexts[choice - 2]; *c != '\0'; ++c)
        typing_.push_back({static_cast<uint8_t>(*c), 0});
    }
    typing_.push_back({kEnterKey, 0});
    TypeNext();
  }

  // The character as the terminal device delivers it when typed or pasted; one it delivers
  // nothing for (a C1 control, a surrogate) leaves a step with no input. One beyond ASCII is noted
  // with what the screen asked at the time, for the checks.
  void TypeText(char32_t ch) {
    Step step;
    if (std::optional<PcKey> key = KeyOfChar(ch)) step.keys.push_back(*key);
    Add(std::move(step));
    if (ch < 0x80) return;
    typed_.pending = true;
    typed_.alone = !inputPending_;
    typed_.anyKey = GridShows("[Press Any Key]") || GridShows("Press any key...");
    typed_.question = QuestionRow();
  }

  // The row of a confirmation box's question while the box waits for its answer, or nothing. The
  // box's one line is row 8, in the prompt window's colours, and ends in "(Y/N)?" or
  // "(Y/N/Oops)?" and the blanks before the box's right edge.
  std::vector<Cell> QuestionRow() const {
    const VideoMemory& video = TheConsole().video;
    const auto first = video.cells.begin() + 7 * kScreenColumns;
    std::string line;
    for (auto cell = first; cell != first + kScreenColumns; ++cell) line += CellChar(*cell);
    const int promptAttr = state_.colors.slots[kPromptWindowColor].attr;
    for (std::string_view question : {"(Y/N)?", "(Y/N/Oops)?"}) {
      const std::size_t at = line.find(question);
      if (at == std::string::npos || first[static_cast<long>(at)].attr != promptAttr) continue;
      const std::size_t edge = line.find_first_not_of(' ', at + question.size());
      if (edge != std::string::npos && line[edge] == '\xB3')
        return std::vector<Cell>(first, first + kScreenColumns);
    }
    return {};
  }

  // A question that a character typed as text came to must still be asked, unchanged.
  void CheckTheQuestionStands() const {
    if (!typed_.pending || typed_.question.empty()) return;
    const VideoMemory& video = TheConsole().video;
    const auto first = video.cells.begin() + 7 * kScreenColumns;
    if (std::equal(first, first + kScreenColumns, typed_.question.begin())) return;
    std::string asked;
    for (const Cell& cell : typed_.question) asked += CellChar(cell);
    FuzzFail(__FILE__, __LINE__,
             "a character typed as text answered the question: " + Shown(asked) + " (byte " +
                 std::to_string(at_) + " of the script)");
  }

  void TypeNext() {
    Step step;
    step.keys.push_back(typing_.front());
    typing_.pop_front();
    Add(std::move(step));
  }

  bool GridShows(std::string_view text) const {
    const VideoMemory& video = TheConsole().video;
    for (int row = 0; row < kGridRows; ++row) {
      std::string line;
      for (int col = 0; col < kScreenColumns; ++col)
        line +=
            static_cast<char>(video.cells[static_cast<std::size_t>(row * kScreenColumns + col)].ch);
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }

  bool Inside(const std::string& path, const std::string& root) const {
    return path == root || path.starts_with(root + "/");
  }

  void CheckStillInside() {
    if (state_.directory == checkedDirectory_) return;
    checkedDirectory_ = state_.directory;
    fs::path directory = state_.directory.empty() ? fs::path(".") : fs::path(state_.directory);
    if (directory.is_relative()) directory = fs::path(dir_.Path()) / directory;
    std::string normal = directory.lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    if (!Inside(normal, dir_.Path()))
      FuzzFail(__FILE__, __LINE__, "the storm left its directory: " + normal);
    std::error_code missing;
    fs::path real = fs::canonical(directory, missing);
    if (!missing && !Inside(real.string(), realRoot_))
      FuzzFail(__FILE__, __LINE__, "the storm left its directory: " + real.string());
  }

  // Rows below those the display shows cannot be seen: nothing may be drawn there. They are
  // noted whenever the row count changes, and must stay as noted.
  void CheckRowsBelowTheDisplay() {
    const VideoMemory& video = TheConsole().video;
    const auto first = video.cells.begin() + video.displayRows * kScreenColumns;
    if (video.displayRows != notedRows_) {
      notedRows_ = video.displayRows;
      below_.assign(first, video.cells.end());
      return;
    }
    auto same = [](const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; };
    auto differs = std::mismatch(first, video.cells.end(), below_.begin(), same).first;
    if (differs == video.cells.end()) return;
    FuzzFail(__FILE__, __LINE__,
             "drawn at row " +
                 std::to_string((differs - video.cells.begin()) / kScreenColumns + 1) +
                 " of a display of " + std::to_string(notedRows_) + " rows");
  }

  std::string_view script_;
  bool trace_ = std::getenv("RAVUZER_STORM_TRACE") != nullptr;
  std::size_t at_ = 0;
  int endingKeys_ = 0;
  std::deque<PcKey> typing_;   // the rest of a directory text for the prompt
  bool inputPending_ = false;  // keys or clicks the program had not read yet at this wait
  struct {
    bool pending = false;        // the step just given was a character typed beyond ASCII
    bool alone = false;          // with no other key or click waiting
    bool anyKey = false;         // typed where any key goes on
    std::vector<Cell> question;  // the question's row when typed at a question
  } typed_;
  const ScratchDir& dir_;
  const ShellState& state_;
  std::string realRoot_;
  std::string checkedDirectory_ = "\n";  // no directory is called that: the first wait checks
  int notedRows_ = -1;
  std::vector<Cell> below_;
};

// Names that a save makes for the time it runs, hidden beside the tag file.
void CheckNoTemporaryFiles(const std::string& directory) {
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    std::string name = entry.path().filename().string();
    FUZZ_CHECK(name.empty() || name[0] != '.', "left behind: " + entry.path().string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const std::string home = fs::current_path().string();
  if (size == 0) return 0;
  const uint8_t setup = data[0];
  const std::string_view script(reinterpret_cast<const char*>(data + 1), size - 1);
  static constexpr int kRows[] = {25, 43, 50, 50};
  const int rows = kRows[setup & 3];
  const bool pointer = (setup & 4) == 0;
  const bool color = (setup & 32) == 0;
  static const std::vector<std::string> kArgs[] = {{}, {"/50"}, {"SUB/"}, {"/43", "SUB\\"}};
  const std::vector<std::string>& args = kArgs[(setup >> 3) & 3];

  ScratchDir dir;
  MakeFiles(dir);
  // The screen file and the colour sets are looked up in the working directory.
  FUZZ_CHECK(chdir(dir.Path().c_str()) == 0, dir.Path());
  {
    ShellState state;
    StormDevice device(script, rows, color, pointer, dir, state);
    ConsoleScope scope(device);
    try {
      StartUp(state, args);
      while (!state.finished) MainMenu(state);
    } catch (const InputEnded&) {
      FuzzFail(__FILE__, __LINE__, "the program did not end after Esc and N by turns");
    }
    FUZZ_CHECK(!device.LastStepWasTypedText(), "a character typed as text ended the run");
    FUZZ_CHECK(state.exitCode == 0, std::to_string(state.exitCode));
  }
  CheckNoTemporaryFiles(dir.Path());
  CheckNoTemporaryFiles(dir / "SUB");
  FUZZ_CHECK(chdir(home.c_str()) == 0, home);
  return 0;
}
