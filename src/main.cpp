// The program entry: answers --help and --version, runs a command of the command line without
// a terminal, or builds the terminal device and runs the program on it. What the run has to tell
// the user at its end is written once the terminal is given back.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/cache_files.h"
#include "shell/options.h"
#include "shell/run.h"
#include "taglist/locale_text.h"
#include "terminal/terminal_device.h"

namespace {

// The exit code of a run that stops before it starts (what --help writes cannot be written).
constexpr int kStartFailed = 1;

bool WriteStdout(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

// Standard output flushed: 0, or the error number of the write that failed, now or before (a
// full disk behind a redirection is a failure, not a success).
int FlushStdout() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  return errno != 0 ? errno : EIO;
}

void WriteStderr(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
}

// Lines for standard error from outside a command (the options, the end of the full-screen run),
// which may quote a word or a file name: through the safe printer, in the locale's charset.
void WriteMessageLines(std::string_view text) {
  std::setlocale(LC_ALL, "");
  const Charset charset = LocaleCharset();
  std::string shown;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    shown += ShownMessage(text.substr(start, end - start), charset) + '\n';
    start = end + 1;
  }
  WriteStderr(shown);
}

bool ReadStdinPart(std::string& bytes) {
  bytes.resize(kInputPartBytes);
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != EINTR) {
      bytes.clear();
      return false;
    }
  }
}

// A command, with standard output flushed and checked at the end.
int RunCommandLine(const OptionsResult& options) {
  std::setlocale(LC_ALL, "");
  CommandRun run{
      .name = options.rest[0],
      .args = {options.rest.begin() + 1, options.rest.end()},
      .encoding = options.encoding,
      .charset = LocaleCharset(),
      .writeOut = WriteStdout,
      .writeErr = WriteStderr,
      .readInPart = ReadStdinPart,
      .randomSeed = std::nullopt,
      .openConsole = [] { return std::unique_ptr<ConsoleDevice>(new TerminalDevice()); },
      .cacheDir = CacheDirectoryFor(std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"), "ravuzer"),
  };
  int exitCode = RunCommand(run);
  if (const int number = FlushStdout()) {
    if (exitCode == kCommandDone || exitCode == kNothingToDo) {
      Complain(run, OutputErrorText(number));
      exitCode = kCommandFailed;
    }
  }
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  OptionsResult options = HandleOptions(args);
  if (options.handled) {
    WriteStdout(options.out);
    WriteMessageLines(options.err);
    if (const int number = FlushStdout()) {
      WriteStderr("ravuzer: " + OutputErrorText(number) + "\n");
      return kStartFailed;
    }
    return options.exitCode;
  }
  // A write past the file-size limit then fails with an error the save reports, instead of
  // killing the program with the user's changes.
  std::signal(SIGXFSZ, SIG_IGN);
  if (!options.rest.empty() && IsCommandWord(options.rest[0])) return RunCommandLine(options);
  int exitCode = 1;
  std::string notice;
  try {
    TerminalDevice device;
    exitCode = RunRavuzer(device, options.rest, notice, options.encoding);
  } catch (const std::exception& e) {
    WriteMessageLines(std::string("ravuzer: ") + e.what());
  }
  if (!notice.empty()) WriteMessageLines("ravuzer: " + notice);
  return exitCode;
}
