/*
 * Runs a shell command in a tmux session of its own and lets a test type into it, read its screen
 * and learn its exit status. The constructor writes scripts into a control directory and starts a
 * server on a socket there; the later session calls that talk to tmux go through Tmux, which runs
 * one client process and reads its output from a file. Screen checks poll Capture until they hold
 * or time out. The exit status travels separately, through a file that the start script writes and
 * ExitCode reads. The helpers at the end are for quoting shell words and for comparing captured
 * cells and CP437 bytes with expected text.
 */
#include "e2e/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/file_bytes.h"
#include "text/cp437.h"
#include "text/text.h"

namespace {

struct RunResult {
  int status = -1;  // the exit status, -1 when the program could not run
  std::string out;
};

// Runs a program with arguments (no shell) and gives its output. The output goes through a file,
// not a pipe: a tmux server started by the call keeps its inherited descriptors open.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& outputFile,
                     const std::string& errorFile) {
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDWR);
    int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(devNull, 0);
    // An output file that cannot be opened falls back to /dev/null, so the program never writes to
    // the test's own output.
    dup2(out >= 0 ? out : devNull, 1);
    dup2(err >= 0 ? err : devNull, 2);
    // The pointers borrow the strings of argv, which stay in place until execvp replaces the
    // process; execvp needs the closing null.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails; 127 is also the shell's status for a command not found.
    // _exit leaves the stdio buffers and exit handlers copied from the parent alone.
    _exit(127);
  }
  int status = 0;
  // Waits for the direct child only, so a server that has detached itself does not hold up the
  // call.
  waitpid(pid, &status, 0);
  RunResult result;
  // A program ended by a signal also gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFileBytes(outputFile);
  return result;
}

// mkdtemp replaces the six X in place, so pattern holds the path of the new directory afterwards.
// An empty TMPDIR counts as unset.
std::string MakeTempDir(const char* prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a temporary directory from " + pattern);
  return pattern;
}

void WriteWhole(const std::string& path, const std::string& text) {
  if (!WriteFileBytes(path, text)) throw std::runtime_error("cannot write " + path);
}

// Empty lines in between are kept, but a final newline adds none: "a\n\nb\n" gives three lines.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string Hex(int byte) {
  char text[3];
  // The mask matters for a negative char: sign-extended, it would print as eight digits and be cut
  // to "ff".
  std::snprintf(text, sizeof text, "%02x", byte & 0xFF);
  return text;
}

// Applies the parameters of one SGR sequence to the pen.
void ApplySgr(PaneCell& pen, const std::string& params) {
  std::vector<int> codes;
  std::istringstream in(params);
  std::string code;
  while (std::getline(in, code, ';')) codes.push_back(code.empty() ? 0 : std::atoi(code.c_str()));
  // An empty parameter list, as in ESC [ m, means a reset, the same as 0.
  if (codes.empty()) codes.push_back(0);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    int c = codes[i];
    if (c == 0) {
      // Line drawing is switched by shift out and in, not by SGR, so a reset must not lose it.
      bool lineDrawing = pen.lineDrawing;
      pen = PaneCell{};
      pen.lineDrawing = lineDrawing;
    } else if (c == 1) {
      pen.bold = true;
    } else if (c == 22) {
      pen.bold = false;
    } else if (c == 5) {
      pen.blink = true;
    } else if (c == 25) {
      pen.blink = false;
    } else if (c == 7) {
      pen.reverse = true;
    } else if (c == 27) {
      pen.reverse = false;
    } else if (c >= 30 && c <= 37) {
      pen.fg = c - 30;
    } else if (c == 39) {
      pen.fg = -1;
    } else if (c >= 40 && c <= 47) {
      pen.bg = c - 40;
    } else if (c == 49) {
      pen.bg = -1;
    } else if (c >= 90 && c <= 97) {
      // The bright colours follow the eight plain ones: 91 becomes 9.
      pen.fg = c - 90 + 8;
    } else if (c >= 100 && c <= 107) {
      pen.bg = c - 100 + 8;
    } else if ((c == 38 || c == 48) && i + 2 < codes.size() && codes[i + 1] == 5) {
      (c == 38 ? pen.fg : pen.bg) = codes[i + 2];
      // Steps over the 5 and the index: in 38;5;7 they would otherwise be taken for blink and
      // reverse.
      i += 2;
    }
  }
}

// Splits capture-pane -e output into cells. The pen carries over from row to row, as tmux
// writes only the changes.
std::vector<std::vector<PaneCell>> ParseCells(const std::string& text) {
  std::vector<std::vector<PaneCell>> rows(1);
  PaneCell pen;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      rows.emplace_back();
    } else if (c == 0x0E || c == 0x0F) {  // shift out and in: the line-drawing set
      pen.lineDrawing = c == 0x0E;
    } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
      // A control sequence ends at its first byte from 0x40 to 0x7E; sequences other than SGR
      // (ending in m) are skipped without effect.
      std::size_t end = i + 2;
      while (end < text.size() && !(text[end] >= 0x40 && text[end] <= 0x7E)) ++end;
      if (end < text.size() && text[end] == 'm') ApplySgr(pen, text.substr(i + 2, end - i - 2));
      i = end;
    } else if (c == 0x1B) {
      i += 2;  // a character set designation such as ESC ( B
    } else {
      std::size_t length = 0;
      const char32_t ch = DecodeUtf8(text, i, length);
      // A mark at the start of a row has no base to join and gets a cell of its own.
      if (CharColumns(ch) == 0 && !rows.back().empty()) {
        rows.back().back().text += text.substr(i, length);  // a mark joins its base
      } else {
        PaneCell cell = pen;
        cell.text = text.substr(i, length);
        rows.back().push_back(cell);
      }
      // The loop itself adds the last 1, here as after an escape sequence.
      i += length - 1;
    }
  }
  // The newline after the last row has opened one row too many.
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace

bool TmuxAvailable() {
  // Tried once per process; without tmux, execvp fails and the status is 127.
  static const bool available = RunProgram({"tmux", "-V"}, "/dev/null", "/dev/null").status == 0;
  return available;
}

TmuxSession::TmuxSession(const std::string& command, TmuxOptions options) {
  // The control files have a directory apart from the work directory, so the program finds none of
  // them in its current directory.
  controlDir_ = MakeTempDir("rz-e2e-control-");
  workDir_ = MakeTempDir("rz-e2e-work-");
  socket_ = controlDir_ + "/socket";

  // The server reads this file only: none of the user's settings apply.
  WriteWhole(controlDir_ + "/tmux.conf", "set -g status off\n");
  // The command gets a shell of its own: an exec or exit in it ends that shell only, and run.sh
  // goes on to record the status.
  WriteWhole(controlDir_ + "/command.sh", command + "\n");

  std::string script = "cd " + ShellQuoted(workDir_) + " || exit 1\n";
  script +=
      "export TERM=" + ShellQuoted(options.term) + " LANG=" + ShellQuoted(options.lang) + "\n";
  if (options.noColor) script += "export NO_COLOR=1\n";
  // These come after TERM and LANG and so can override them. Only the value is quoted; the name
  // must be a valid shell variable name.
  for (const auto& [name, value] : options.env)
    script += "export " + name + "=" + ShellQuoted(value) + "\n";
  std::string control = ShellQuoted(controlDir_);
  script += "printf '%s\\n' " + ShellQuoted(kReadyLine) + "\n";
  script += "stty -a > " + control + "/tty_before 2>&1\n";
  script += "sh " + control + "/command.sh\n";
  // Must directly follow the command, as the next stty would overwrite $?.
  script += "rc=$?\n";
  script += "stty -a > " + control + "/tty_after 2>&1\n";
  // Written under another name and then renamed, so that ExitCode sees either no file or the whole
  // status.
  script +=
      "echo $rc > " + control + "/exit.tmp && mv " + control + "/exit.tmp " + control + "/exit\n";
  // The pane stays open so that its last screen can still be read.
  script += "exec sleep 600\n";
  WriteWhole(controlDir_ + "/run.sh", script);

  // The pane starts from an empty environment: the program sees PATH, TMPDIR, a HOME of its own
  // and what the script exports, never the user's locale, terminal, display or configuration.
  const std::string home = controlDir_ + "/home";
  std::filesystem::create_directory(home);
  const char* path = std::getenv("PATH");
  const char* tmp = std::getenv("TMPDIR");
  std::string start = "env -i PATH=" + ShellQuoted(path != nullptr ? path : "/usr/bin:/bin") +
                      " HOME=" + ShellQuoted(home);
  if (tmp != nullptr && tmp[0] != '\0') start += " TMPDIR=" + ShellQuoted(tmp);
  start += " sh " + ShellQuoted(controlDir_ + "/run.sh");
  // No client is attached (-d), so the window size comes from -x and -y. The start command is one
  // argument that a shell parses, hence the quoting of its parts.
  Tmux({"-f", controlDir_ + "/tmux.conf", "new-session", "-d", "-s", "rz", "-x",
        std::to_string(options.width), "-y", std::to_string(options.height), "-c", workDir_,
        start});
  // Set only after the session has started, since Tmux throws on failure.
  alive_ = true;
}

TmuxSession::~TmuxSession() {
  // The server must go first: it is reached through the socket in the control directory. Removal
  // errors are ignored, as a destructor must not throw.
  Kill();
  std::error_code ignored;
  std::filesystem::remove_all(workDir_, ignored);
  std::filesystem::remove_all(controlDir_, ignored);
}

std::string TmuxSession::Tmux(std::vector<std::string> args, bool check) {
  // The private socket keeps these calls away from a tmux server of the user's; -u makes tmux use
  // UTF-8.
  args.insert(args.begin(), {"tmux", "-u", "-S", socket_});
  std::string errors = controlDir_ + "/tmux.err";
  RunResult result = RunProgram(args, controlDir_ + "/tmux.out", errors);
  if (check && result.status != 0) {
    std::string what = "tmux";
    // Leaves out the four words inserted above.
    for (std::size_t i = 4; i < args.size(); ++i) what += " " + args[i];
    throw std::runtime_error(what + " failed: " + ReadFileBytes(errors));
  }
  return result.out;
}

// tmux looks each string up as a key name, such as Enter or C-c; SendText is for literal text.
void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args{"send-keys", "-t", "rz"};
  args.insert(args.end(), keys.begin(), keys.end());
  Tmux(args);
}

void TmuxSession::SendText(const std::string& text) {
  // With -l the word Enter is typed as five letters.
  Tmux({"send-keys", "-t", "rz", "-l", text});
}

void TmuxSession::Paste(const std::string& text) {
  Tmux({"set-buffer", "-b", "rz-paste", "--", text});
  // -p adds the bracketed paste codes if the program has asked for them; -d deletes the buffer
  // afterwards.
  Tmux({"paste-buffer", "-p", "-d", "-b", "rz-paste", "-t", "rz"});
}

void TmuxSession::RecordOutput(const std::string& file) {
  Tmux({"pipe-pane", "-O", "-t", "rz", "cat >> " + ShellQuoted(file)});
}

// Row and column count from 1. A left click at row 3, column 10 sends ESC [ < 0;10;3M and then the
// same with m, both in one send-keys call. The bytes go as hex (-H), so tmux does not look them up
// as key names.
void TmuxSession::SendMouse(Mouse action, int row, int col) {
  // SGR reports: ESC [ < button ; column ; row, then M for a press or a move, m for a release.
  auto report = [&](int button, char end) {
    std::vector<std::string> bytes;
    std::string text = "\033[<" + std::to_string(button) + ";" + std::to_string(col) + ";" +
                       std::to_string(row) + end;
    for (char c : text) bytes.push_back(Hex(c));
    return bytes;
  };
  std::vector<std::string> bytes;
  auto add = [&](int button, char end) {
    std::vector<std::string> more = report(button, end);
    bytes.insert(bytes.end(), more.begin(), more.end());
  };
  switch (action) {
    case Mouse::kLeftClick:
      add(0, 'M');
      add(0, 'm');
      break;
    case Mouse::kRightClick:
      add(2, 'M');
      add(2, 'm');
      break;
    case Mouse::kLeftPress:
      add(0, 'M');
      break;
    case Mouse::kLeftRelease:
      add(0, 'm');
      break;
    case Mouse::kMove:
      add(35, 'M');  // motion (32) with no button (3)
      break;
    case Mouse::kWheelUp:
      add(64, 'M');
      break;
    case Mouse::kWheelDown:
      add(65, 'M');
      break;
  }
  std::vector<std::string> args{"send-keys", "-t", "rz", "-H"};
  args.insert(args.end(), bytes.begin(), bytes.end());
  Tmux(args);
}

std::vector<std::string> TmuxSession::Capture() {
  std::vector<std::string> rows = SplitLines(Tmux({"capture-pane", "-p", "-t", "rz"}));
  // For a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole row is erased.
  for (std::string& row : rows) row.erase(row.find_last_not_of(' ') + 1);
  return rows;
}

std::vector<std::vector<PaneCell>> TmuxSession::CaptureCells() {
  return ParseCells(Tmux({"capture-pane", "-p", "-e", "-t", "rz"}));
}

std::string TmuxSession::Row(int row) {
  std::vector<std::string> rows = Capture();
  return row >= 1 && row <= static_cast<int>(rows.size()) ? rows[row - 1] : "";
}

std::string TmuxSession::Screen() {
  std::string text;
  for (const std::string& row : Capture()) text += row + "\n";
  return text;
}

bool TmuxSession::WaitFor(const std::string& text, int timeoutMs) {
  return WaitFor(
      [&](const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
          if (row.find(text) != std::string::npos) return true;
        return false;
      },
      timeoutMs);
}

bool TmuxSession::WaitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                          int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Checked before the deadline, so even a timeout of 0 looks at the screen once.
    if (pred(Capture())) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::optional<int> TmuxSession::ExitCode() {
  std::string text = ReadFileBytes(controlDir_ + "/exit");
  // No status yet means that the command is still running.
  if (text.empty()) return std::nullopt;
  return std::atoi(text.c_str());
}

std::optional<int> TmuxSession::WaitForExit(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (std::optional<int> code = ExitCode()) return code;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string TmuxSession::TtyBefore() {
  return ReadFileBytes(controlDir_ + "/tty_before");
}

std::string TmuxSession::TtyAfter() {
  return ReadFileBytes(controlDir_ + "/tty_after");
}

void TmuxSession::Resize(int width, int height) {
  Tmux({"resize-window", "-t", "rz", "-x", std::to_string(width), "-y", std::to_string(height)});
}

std::string TmuxSession::Format(const std::string& format) {
  std::string value = Tmux({"display-message", "-p", "-t", "rz", format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

void TmuxSession::Kill() {
  if (!alive_) return;
  // Unchecked, because the server may already be gone and the destructor calls this too.
  Tmux({"kill-server"}, false);
  alive_ = false;
}

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Row and columns count from 1, and last is included. Columns outside the row give blanks, so
// short rows still line up; a row outside the screen gives an empty string.
std::string PaneCellsText(const std::vector<std::vector<PaneCell>>& cells, int row, int first,
                          int last) {
  std::string text;
  if (row < 1 || row > static_cast<int>(cells.size())) return text;
  const std::vector<PaneCell>& cellsOfRow = cells[static_cast<std::size_t>(row - 1)];
  for (int col = first; col <= last; ++col)
    text += col >= 1 && col <= static_cast<int>(cellsOfRow.size())
                ? cellsOfRow[static_cast<std::size_t>(col - 1)].text
                : " ";
  return text;
}

// Encodes by hand in one to three bytes, enough for code points below 0x10000. Byte 0x82 is é,
// U+00E9: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
std::string Cp437ToUtf8(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    auto cp = static_cast<uint32_t>(Cp437ToUnicode(static_cast<uint8_t>(byte)));
    if (cp < 0x80) {
      text += static_cast<char>(cp);
    } else if (cp < 0x800) {
      text += static_cast<char>(0xC0 | (cp >> 6));
      text += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      text += static_cast<char>(0xE0 | (cp >> 12));
      text += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return text;
}
