/*
 * Prepares the data files that benchmarks read and times child processes by the steady clock, from
 * just before the start until the child has been waited for. A failed timing comes back as -1
 * seconds, a failed fresh run as ok left false. A fresh run has two ends: the child prints its
 * peak memory to stdout behind a fixed word, and the parent reads it from a pipe. The data
 * directory and the tag files already checked are remembered in static variables for the life of
 * the process.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

#include "taggen.h"

namespace {

// How a fresh process tells its peak memory: this word, then kB.
constexpr const char* kPeakWord = "peak_kB ";

}  // namespace

std::string BenchDataDir() {
  // Worked out on the first call only, so a later change of the variable or of the working
  // directory has no effect.
  static const std::string dir = [] {
    const char* chosen = std::getenv("RAVUZER_BENCH_DATA");
    // Absolute, as the fresh processes of the whole runs change their working directory.
    const auto path =
        std::filesystem::absolute(chosen && *chosen ? chosen : RAVUZER_BENCH_DATA_DIR);
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return dir;
}

std::string TagFilePath(int64_t lines, TagKind kind) {
  static std::map<std::pair<int64_t, TagKind>, std::string> checked;
  // EnsureTagFile runs once per size and kind in a process; later calls get the path from the map.
  if (auto it = checked.find({lines, kind}); it != checked.end()) return it->second;
  const char* infix = kind == TagKind::kUtf8 ? "-utf8-" : kind == TagKind::kTiny ? "-tiny-" : "";
  const std::string path = BenchDataDir() + "/bench" + infix + std::to_string(lines) + ".TAG";
  if (!EnsureTagFile(path, lines, kind)) std::abort();
  return checked[{lines, kind}] = path;
}

double SpawnSeconds(const std::vector<std::string>& args) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  // The pointers lead into the strings of words, so words must neither change nor go away before
  // the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return -1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

double ShellSeconds(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1;
}

void TimeShell(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    const double seconds = ShellSeconds(command);
    if (seconds < 0) {
      state.SkipWithError(("failed: " + command).c_str());
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BenchSizes(benchmark::internal::Benchmark* b) {
  for (int64_t lines : kBenchSizes) b->Arg(lines);
  b->Unit(benchmark::kMillisecond);
}

ChildRun RunSelf(const std::vector<std::string>& args) {
  std::vector<std::string> words{"/proc/self/exe"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ChildRun run;
  int out[2];
  // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 puts on stdout
  // does not inherit the flag.
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end open, read would never report the end of the output.
  close(out[1]);
  std::string said;
  char buffer[256];
  // Reads to the end before waiting, since a child blocked on a full pipe would never exit. An
  // interrupted read is tried again.
  for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) said.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last occurrence counts, as the program may print other text first: "peak_kB 2048" gives
  // 2048 * 1024 = 2097152 bytes.
  const std::size_t at = said.rfind(kPeakWord);
  if (at != std::string::npos)
    run.peakBytes = std::atof(said.c_str() + at + std::strlen(kPeakWord)) * 1024;
  // A child that found no peak reports -1 kB, which fails the test above zero even when it exits
  // with 0.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.peakBytes > 0;
  return run;
}

int ReportPeakMemory(int exitCode) {
  std::ifstream in("/proc/self/status");
  std::string word;
  long kb = -1;
  while (in >> word)
    if (word == "VmHWM:") in >> kb;
  std::printf("%s%ld\n", kPeakWord, kb);
  std::fflush(stdout);
  return exitCode;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path ? path : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    // From "/usr/bin:/bin" the first round takes "/usr/bin" and leaves "/bin"; with no colon left,
    // the rest becomes empty and ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
  // quote and reopens it: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
