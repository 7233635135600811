/*
 * Runs programs and shell commands as child processes and turns their exit status, clock times and
 * kernel memory counts into figures for the benchmarks, and keeps the generated input files in one
 * directory. The spawning functions share a pattern: build a null-ended argument array, redirect
 * standard output, spawn, wait, and give a time only after the child has ended. Memory comes back
 * as text, a word followed by a number of kB, which the parent reads from a file or a pipe. The
 * directory, the checked paths and the locale are worked out once and then kept for the life of
 * the process.
 */
#include "bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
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

// The first call fixes the answer, so a later change of the variable has no effect. An empty
// variable counts as unset.
std::string BenchDataDir() {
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
  // Remembers the paths already checked, so that EnsureTagFile runs once for each size and kind in
  // a process. The map has no lock: call this from one thread at a time.
  static std::map<std::pair<int64_t, TagKind>, std::string> checked;
  if (auto it = checked.find({lines, kind}); it != checked.end()) return it->second;
  const char* infix = kind == TagKind::kUtf8 ? "-utf8-" : kind == TagKind::kTiny ? "-tiny-" : "";
  const std::string path = BenchDataDir() + "/bench" + infix + std::to_string(lines) + ".TAG";
  if (!EnsureTagFile(path, lines, kind)) std::abort();
  return checked[{lines, kind}] = path;
}

double SpawnSeconds(const std::vector<std::string>& args) {
  // argv needs writable strings, so the arguments are copied. The pointers in argv lead into these
  // copies, which must stay unchanged until the spawn returns.
  std::vector<std::string> words = args;
  std::vector<char*> argv;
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
  // The spawn is tested first because pid is still -1 when it fails, and waitpid(-1) would wait
  // for any child of this process.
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
  // The status is the shell's, so for a pipeline it is that of the last command: in "sort | uniq"
  // a failing sort goes unnoticed when uniq exits with 0.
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

void BenchSizesToTenMillion(benchmark::internal::Benchmark* b) {
  BenchSizes(b);
  b->Arg(kTenMillion);
}

namespace {

// Runs the program with its output to outFile; its wait status and resource use, or false.
bool SpawnWaited(const std::vector<std::string>& args, const std::string& outFile,
                 const std::vector<std::string>& env, int& status, struct rusage& used) {
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The added variables go ahead of the inherited ones, since getenv commonly returns the first
  // entry of a name. The pointers are taken only once the vector has stopped growing, as growth
  // moves the strings.
  std::vector<std::string> variables = env;
  for (char** at = environ; *at != nullptr; ++at) variables.emplace_back(*at);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 && wait4(pid, &status, 0, &used) == pid;
}

}  // namespace

ProcessUsage SpawnMeasured(const std::vector<std::string>& args, const std::string& outFile,
                           const std::vector<std::string>& env) {
  ProcessUsage usage;
  int status = 0;
  struct rusage used {};
  const auto start = std::chrono::steady_clock::now();
  if (!SpawnWaited(args, outFile, env, status, used)) return usage;
  usage.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Whole seconds and microseconds are summed apart, and the division carries any excess: 1.6 s
  // user and 0.7 s system give 1 + 1,300,000 / 1e6 = 2.3.
  usage.cpuSeconds = static_cast<double>(used.ru_utime.tv_sec + used.ru_stime.tv_sec) +
                     static_cast<double>(used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e6;
  usage.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // This runs the command a second time, after the clock has been read, so args must bear being
  // run twice; outFile is then written anew.
  usage.peakBytes = PeakMemoryOf(args, outFile, env);
  return usage;
}

double PeakMemoryOf(const std::vector<std::string>& args, const std::string& outFile,
                    const std::vector<std::string>& env) {
  // Every call writes this same file, so two measurements must not overlap.
  const std::string said = BenchDataDir() + "/peakmem.out";
  std::vector<std::string> measured = {
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "peakmem").string(),
      outFile};
  measured.insert(measured.end(), args.begin(), args.end());
  int status = 0;
  struct rusage used {};
  if (!SpawnWaited(measured, said, env, status, used)) return 0;
  std::ifstream in(said);
  std::string word;
  long kb = 0;
  while (in >> word)
    if (word == "peak_kB") in >> kb;
  return static_cast<double>(kb) * 1024;
}

ChildRun RunSelf(const std::vector<std::string>& args) {
  std::vector<std::string> words{"/proc/self/exe"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  ChildRun run;
  int out[2];
  // Close-on-exec keeps both original pipe ends out of the new program; the copy that dup2 makes
  // on standard output lacks the flag and stays open.
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or the read below would never see the end of the
  // output.
  close(out[1]);
  std::string said;
  char buffer[256];
  // The pipe is drained before the wait, because a child that fills it would block and never exit.
  // A read of 0 bytes ends the loop, and an interrupted read is tried again.
  for (ssize_t got; spawned == 0 && (got = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) said.append(buffer, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The last occurrence counts, as the run may print other text first. "peak_kB 2048" gives 2048 *
  // 1024 = 2,097,152 bytes.
  const std::size_t at = said.rfind(kPeakWord);
  if (at != std::string::npos)
    run.peakBytes = std::atof(said.c_str() + at + std::strlen(kPeakWord)) * 1024;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && run.peakBytes > 0;
  return run;
}

int ReportPeakMemory(int exitCode) {
  std::ifstream in("/proc/self/status");
  std::string word;
  // Stays -1 when the kernel's line is not found; RunSelf then gets a negative peak and leaves ok
  // false.
  long kb = -1;
  while (in >> word)
    if (word == "VmHWM:") in >> kb;
  std::printf("%s%ld\n", kPeakWord, kb);
  std::fflush(stdout);
  return exitCode;
}

std::string Utf8Locale() {
  static const std::string chosen = [] {
    // Copied into a string because the next setlocale call may overwrite the text the pointer
    // leads to. The trial changes the collation of the whole process, so the saved name is set
    // again afterwards.
    const std::string saved = std::setlocale(LC_COLLATE, nullptr);
    const bool full = std::setlocale(LC_COLLATE, "en_US.UTF-8") != nullptr;
    std::setlocale(LC_COLLATE, saved.c_str());
    return std::string(full ? "en_US.UTF-8" : "C.UTF-8");
  }();
  return chosen;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path ? path : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string dir(rest.substr(0, colon));
    // Moves past the colon, or ends the loop after the last directory. "/a::/b" tries /a, skips
    // the empty entry, then tries /b.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

std::string Quoted(const std::string& path) {
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so each quote closes the string, adds an escaped
  // quote and opens it again: it's becomes 'it'\''s'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
