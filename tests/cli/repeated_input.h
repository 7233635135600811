// Standard input for the tests of the commands that read it a window at a time: the window set
// for a test, and a command run in a child of its own on many copies of one line, its peak
// memory measured.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "taglist/source_text.h"

// The sanitizers hold freed memory back and map shadow memory: no figure of peak memory holds.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define RAVUZER_SANITIZED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define RAVUZER_SANITIZED_MEMORY 1
#endif
#endif

// Sets the spool's window for a test, and the usual one back after it.
class SpoolWindow {
 public:
  explicit SpoolWindow(std::size_t bytes) { SetSpoolWindowBytes(bytes); }
  ~SpoolWindow() { SetSpoolWindowBytes(0); }
  SpoolWindow(const SpoolWindow&) = delete;
  SpoolWindow& operator=(const SpoolWindow&) = delete;
};

// The line the children are given over and over, its line end included.
inline constexpr std::string_view kRepeatedLine = "The same saying, over and over again.\n";

// The peak memory (kB) of a command run in a child process, and whether it did its job.
struct ChildRun {
  long peakKb = 0;
  bool done = false;
};

// Runs the command in a child on `parts` parts of 64 KB of kRepeatedLine over and over, given as
// they are asked for. `check` looks at each part of its output as it comes (nothing of it is
// kept, so that the output adds nothing to the peak) and, with `end`, at the end; the run is done
// when the command ends with kCommandDone and every check passed.
inline ChildRun RunOnRepeatedLine(const std::vector<std::string>& words, std::size_t parts,
                                  std::function<bool(std::string_view, bool end)> check) {
  const pid_t child = fork();
  if (child == 0) {
    std::string part;
    while (part.size() + kRepeatedLine.size() <= kInputPartBytes) part += kRepeatedLine;
    std::size_t given = 0;
    bool good = true;
    const CommandRun run{
        .name = words.at(0),
        .args = {words.begin() + 1, words.end()},
        .encoding = std::nullopt,
        .charset = Charset::kUtf8,
        .writeOut =
            [&](std::string_view bytes) {
              good = check(bytes, false) && good;
              return true;
            },
        .writeErr = [](std::string_view) {},
        .readInPart =
            [&](std::string& bytes) {
              bytes = given++ < parts ? part : "";
              return true;
            },
        .randomSeed = 1,
        .cacheDir = "",
    };
    const bool done = RunCommand(run) == kCommandDone && check("", true) && good;
    _exit(done ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
  return {usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

// The resident memory of this process now, in kB.
inline long ResidentKb() {
  long pages = 0, resident = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
