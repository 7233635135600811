// End-to-end harness: runs a command in a detached tmux session on a private server, in a fresh
// working directory of its own, and lets a test type keys, click, read the screen and learn the
// exit code.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// True when tmux can be run.
bool TmuxAvailable();

// A fixture that skips its tests where tmux is missing.
class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
};

struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string term = "xterm-256color";  // the mouse sequences SendMouse writes are xterm's SGR
  std::string lang = "C.UTF-8";
  bool noColor = false;                                  // sets NO_COLOR=1
  std::vector<std::pair<std::string, std::string>> env;  // further variables
};

// One cell of a pane as tmux holds it. A wide character is one cell of two columns.
struct PaneCell {
  std::string text;  // the character with the marks that join it, UTF-8
  int fg = -1;       // colour number: 0-15 the ANSI colours, 16-255 xterm's; -1 the default
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool lineDrawing = false;  // drawn from the terminal's line-drawing set
};

class TmuxSession {
 public:
  // Starts command (run by sh in the working directory) in a pane of width x height. Before the
  // command the pane shows kReadyLine, so a test can see what the command leaves behind.
  // Throws std::runtime_error when tmux cannot start it.
  explicit TmuxSession(const std::string& command, TmuxOptions options = {});
  // Kills the server and removes the working directory with everything in it.
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static constexpr const char* kReadyLine = "tmux-session: ready";

  // The command's working directory, a fresh one made for it (no trailing "/").
  const std::string& WorkDir() const { return workDir_; }

  // Keys by tmux name ("Escape", "F2", "Up", "C-Home", "BSpace", "Enter", "a"), in order.
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it is (UTF-8).
  void SendText(const std::string& text);
  // Text pasted as a terminal pastes it: marked as a paste when the program asked for that.
  void Paste(const std::string& text);
  // From now on appends every byte the command writes to the pane to `file`.
  void RecordOutput(const std::string& file);

  enum class Mouse {
    kLeftClick,
    kRightClick,
    kLeftPress,
    kLeftRelease,
    kMove,
    kWheelUp,
    kWheelDown
  };
  // A mouse action at a cell (1-based), written into the pane as the terminal would report it.
  void SendMouse(Mouse action, int row, int col);

  // The pane's rows as UTF-8, without trailing blanks.
  std::vector<std::string> Capture();
  // The pane's rows cell by cell, with each cell's colours and attributes.
  std::vector<std::vector<PaneCell>> CaptureCells();
  // Row row (1-based) of a capture, "" when there is no such row.
  std::string Row(int row);
  // The rows joined by newlines, for failure messages.
  std::string Screen();

  // Polls every 20 ms until some row contains text (or pred holds for the rows), up to timeoutMs.
  bool WaitFor(const std::string& text, int timeoutMs = 5000);
  bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
               int timeoutMs = 5000);

  // The command's exit code once it has ended.
  std::optional<int> ExitCode();
  // Waits up to timeoutMs for the command to end and gives its exit code.
  std::optional<int> WaitForExit(int timeoutMs = 5000);
  // The terminal settings (stty -a) before the command and after it ended ("" until then).
  std::string TtyBefore();
  std::string TtyAfter();

  // Resizes the window, as a user dragging the terminal would.
  void Resize(int width, int height);
  // A tmux format evaluated for the pane, such as "#{cursor_flag}".
  std::string Format(const std::string& format);

  // Ends the session and everything in it.
  void Kill();

 private:
  std::string Tmux(std::vector<std::string> args, bool check = true);

  std::string controlDir_;  // the socket, the script, the exit code
  std::string workDir_;
  std::string socket_;
  bool alive_ = false;
};

// Text as one word of a command for sh: in single quotes, any single quote in it escaped.
std::string ShellQuoted(const std::string& text);

// Columns first..last (1-based) of row `row` of a capture, cell by cell as UTF-8: a cell past the
// end of the row is a blank; a row the capture does not have gives "".
std::string PaneCellsText(const std::vector<std::vector<PaneCell>>& cells, int row, int first,
                          int last);

// The UTF-8 text a pane shows for CP437 bytes.
std::string Cp437ToUtf8(std::string_view bytes);
