// The platform seam: the cell grid that stands for video memory, the input queues the console
// device fills, and the device interface itself. Everything above this header draws into the grid
// and reads from the queues; only a ConsoleDevice talks to a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

constexpr int kScreenColumns = 80;
constexpr int kGridRows = 50;
// The fewest rows the program runs in: the normal screen of a display of exactly 24 rows.
constexpr int kMinDisplayRows = 24;

// How long a wait for input blocks when nothing is pending. Only input (a key, the pointer, a
// resize, a signal, each of which ends the wait) can change anything then, so an idle program
// sleeps instead of waking every clock tick.
constexpr int kIdleWaitMs = 60000;

// One character cell: a CP437 character code and its TextAttr, or, for the text of a UTF-8 tag
// file, a character of its own in `glyph`, which then shows instead of `ch`.
struct Cell {
  uint8_t ch = 0;
  uint8_t attr = 0;
  char32_t glyph = 0;  // 0, a code point, kGlyphWideRight or kGlyphCluster + a cluster's number
  bool operator==(const Cell&) const = default;
};

// The right-hand cell of a character two columns wide, which the cell before it shows.
constexpr char32_t kGlyphWideRight = 0x200000;
// A glyph of kGlyphCluster + n shows cluster n of the grid's GlyphClusters.
constexpr char32_t kGlyphCluster = 0x400000;

// Characters of more than one code point (a base with the marks that join it) that cells show,
// by number. It only grows during a run, so a saved rectangle or a presented frame keeps meaning
// what it showed; past kMaxClusters a cluster shows its base alone.
struct GlyphClusters {
  static constexpr std::size_t kMaxClusters = std::size_t{1} << 20;
  std::vector<std::u32string> texts;
  std::unordered_map<std::u32string, uint32_t> numbers;
};

// A key as the keyboard BIOS delivers it. An ordinary key has its character code and scan code
// 0; an extended key (cursor and function keys, Alt combinations) has character code 0 and its
// scan code. A character the terminal sent as text (typed or pasted) has its code point in
// `text` and never acts as a control key: its character code is its CP437 byte when that is a
// printable one (32 or above), else 0, and its scan code 0.
struct PcKey {
  uint8_t charCode = 0;
  uint8_t scanCode = 0;
  char32_t text = 0;
  bool operator==(const PcKey&) const = default;
};

// Character codes of the control keys the program reads.
constexpr uint8_t kBackspaceKey = 8;
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kEnterKey = 13;
constexpr uint8_t kEscKey = 27;

// Scan codes of the extended keys the program reads.
enum ScanCode : uint8_t {
  kScanAltBackspace = 14,
  kScanF1 = 59,
  kScanF2 = 60,
  kScanF10 = 68,
  kScanAltQ = 16,   // Alt with the letters of the top row, Q to P, are 16 to 25
  kScanAltA = 30,   // A to L, 30 to 38
  kScanAltZ = 44,   // Z to M, 44 to 50
  kScanAlt1 = 120,  // Alt with the digits 1 to 9 and 0, 120 to 129
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,
  kScanRight = 77,
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlHome = 119,
  // Not a key: text the terminal pasted stands here among the keys, its text kept beside them
  // (InputQueue::pastes, TakePaste).
  kScanPaste = 250,
};

// The hardware cursor: position (1-based) and shape as start and end scan lines. Bit 5 of the
// start line (0x20) hides the cursor, as on a PC adapter.
struct CursorState {
  int row = 1;
  int col = 1;
  int startLine = 6;
  int endLine = 7;
};

// Video memory and the adapter state that decides how it shows.
struct VideoMemory {
  std::array<Cell, kScreenColumns * kGridRows> cells{};
  int displayRows = 25;  // rows the display shows: 25, 43 or 50
  bool blink = true;     // bit 7 of an attribute blinks (true) or brightens the background
  std::array<uint8_t, 16> palette{0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  CursorState cursor;
  std::shared_ptr<GlyphClusters> clusters = std::make_shared<GlyphClusters>();
};

// Input the device has collected and the program has not read yet.
struct InputQueue {
  std::deque<PcKey> keys;          // the type-ahead buffer
  std::deque<std::string> pastes;  // the text of each kScanPaste in keys, in order (UTF-8)
  // The cell (from 1) the terminal reported the pointer at with its latest button event, 0 while
  // none has come since last read. A terminal says where the pointer is; motion alone is not read.
  int pointerRow = 0;
  int pointerCol = 0;
  int wheelSteps = 0;                 // wheel steps since last read: down positive, up negative
  std::array<int, 2> releases{0, 0};  // left and right button releases since last read
  bool resized = false;               // the display's size changed since last read
};

// Thrown by a device when its input has ended for good (a test script ran out, the terminal hung
// up); the run unwinds to its top, which ends with `exitCode`.
struct InputEnded : std::runtime_error {
  int exitCode;
  InputEnded(const std::string& why, int code) : std::runtime_error(why), exitCode(code) {}
};

// A console: shows the grid and delivers input. The terminal device and the memory device of the
// tests are the two implementations.
class ConsoleDevice {
 public:
  virtual ~ConsoleDevice() = default;

  // Rows the display can show now (the terminal's height, at most kGridRows). When it changes,
  // the device sets the input's `resized`.
  virtual int AvailableRows() = 0;
  // True when the display shows colours (reported as VGA colour), false for monochrome.
  virtual bool HasColor() = 0;
  // True when a pointer device reports button events at cells and wheel steps.
  virtual bool HasPointer() = 0;

  // Puts the grid on the display as it stands; called whenever the program is about to wait.
  virtual void Present(const VideoMemory& video) = 0;
  // Moves input that has arrived into `input`. When none has and `maxWaitMs` > 0, blocks for up
  // to that long for some. Throws InputEnded when no input can ever come again.
  virtual void Pump(InputQueue& input, int maxWaitMs) = 0;

  // A steady clock in milliseconds; a memory device's clock moves only when the program waits.
  virtual int64_t NowMs() = 0;
  // Sleeps for `ms` milliseconds.
  virtual void SleepMs(int ms) = 0;
  // Sounds a tone of `frequencyHz` for `ticks` clock ticks, or the plain bell when both are 0.
  // The caller waits the ticks; the device only makes (or records) the sound.
  virtual void Beep(int frequencyHz, int ticks) = 0;
  // Asks the terminal to put utf8 on the system clipboard (ClipboardSequence); false when this
  // device has no terminal to ask. A terminal never says whether it did.
  virtual bool SetClipboard(std::string_view utf8) = 0;
};

// The mouse driver's state: the pointer's cell as last reported or placed, kept within limits,
// and the stored speed.
struct PointerState {
  int row = 1;
  int col = 1;
  int top = 1, left = 1, bottom = kGridRows, right = kScreenColumns;
};

// Keyboard flag byte bits (the lock keys; bits 0 to 3 are shift states).
constexpr uint8_t kFlagInsert = 0x80;
constexpr uint8_t kFlagCapsLock = 0x40;
constexpr uint8_t kFlagNumLock = 0x20;
constexpr uint8_t kFlagScrollLock = 0x10;

// The one console of a run: the device, the grid, the queues and the state the services keep
// between calls.
struct Console {
  ConsoleDevice* device = nullptr;
  VideoMemory video;
  InputQueue input;
  int adapterCode = 0;  // cached display detection, 0 until detected
  uint8_t keyFlags = 0;
  PointerState pointer;
  std::string pasted;  // the text of the last kScanPaste read from the keys
};

// The console the services work on. A run (or a test) installs its device with ConsoleScope.
Console& TheConsole();

// Installs a device for the lifetime of the scope with a fresh grid, queues and service state
// (cached adapter, keyboard flags, mouse state), and puts back what
// was there before when it ends.
class ConsoleScope {
 public:
  explicit ConsoleScope(ConsoleDevice& device);
  ~ConsoleScope();
  ConsoleScope(const ConsoleScope&) = delete;
  ConsoleScope& operator=(const ConsoleScope&) = delete;

 private:
  Console saved_;
};

// Shows the grid on the device: the services call this before every wait.
void PresentScreen();
// ConsoleDevice::SetClipboard of the console's device; false without one.
bool SetTerminalClipboard(std::string_view utf8);
