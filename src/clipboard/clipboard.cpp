#include "clipboard/clipboard.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "text/clipboard_sequence.h"
#include "text/cp437.h"

extern char** environ;

namespace {

struct Tool {
  const char* display;  // the variable that says its display is there
  std::vector<const char*> argv;
};

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// A file that holds the text, already unlinked, for a tool's standard input: a pipe would stop
// the program with SIGPIPE should the tool end before reading it all.
int TextFile(std::string_view utf8) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/ravuzer-copy-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return -1;
  unlink(pattern.c_str());
  if (WriteAllBytes(fd, utf8.data(), utf8.size()) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Runs the tool with the text on its standard input and its output on /dev/null; true when it
// ended with 0. A tool that stays to serve the clipboard does so in a process of its own.
bool RunTool(const Tool& tool, int textFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, textFd, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const char* arg : tool.argv) argv.push_back(const_cast<char*>(arg));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string ClipboardText(std::string_view saying, Encoding encoding) {
  if (encoding == Encoding::kUtf8) return std::string(saying);
  std::string utf8;
  for (char byte : saying) AppendUtf8(utf8, Cp437ToUnicode(static_cast<uint8_t>(byte)));
  return utf8;
}

std::vector<std::string> CopyWithTools(std::string_view utf8) {
  const Tool tools[] = {{"WAYLAND_DISPLAY", {"wl-copy"}},
                        {"DISPLAY", {"xclip", "-selection", "clipboard"}}};
  std::vector<std::string> took;
  for (const Tool& tool : tools) {
    if (!IsSet(tool.display)) continue;
    const int fd = TextFile(utf8);
    if (fd < 0) continue;
    if (RunTool(tool, fd)) took.emplace_back(tool.argv[0]);
    close(fd);
  }
  return took;
}

bool CopyToTerminal(std::string_view utf8) {
  const int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string sequence = ClipboardSequence(utf8);
  const bool written = WriteAllBytes(fd, sequence.data(), sequence.size()) == 0;
  close(fd);
  return written;
}

std::string CopiedWhere(bool terminal, const std::vector<std::string>& tools) {
  std::vector<std::string> places;
  if (terminal) places.emplace_back("the terminal (OSC 52)");
  places.insert(places.end(), tools.begin(), tools.end());
  std::string where;
  for (std::size_t i = 0; i < places.size(); ++i)
    where += (i == 0 ? "" : i + 1 == places.size() ? " and " : ", ") + places[i];
  return where;
}
