// Whole runs of the program on the memory device, each in a fresh process as a user starts it:
// start-up to the main screen and out again; opening a tag file of 10,000 to 1,000,000 lines in
// the editor; and the whole job on it: open, find, replace, sort, save. With the peak memory of
// each run against the file's size, and for a change kept for undo the memory the program holds
// once the change is made. The terminal is left out (the tmux figures of bench/compare
// take it in); so is the virtual clock's time, such as the pause of the "Saving" box.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/console.h"
#include "console/memory_device.h"
#include "shell/run.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

namespace {

namespace fs = std::filesystem;

constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr const char* kSessionFlag = "--session";
constexpr const char* kTagName = "BENCH.TAG";
constexpr const char* kHeldFile = "held.kB";

// Written by the session, in its working directory: the memory the program holds once a change
// is made and kept for undo, apart from the working memory the change needed while it was made.
// The heap's free memory goes back to the system first, so that what is left is what the
// program keeps: the file, the list, the change's results and the history.
void ReportHeld() {
  malloc_trim(0);
  std::ifstream in("/proc/self/status");
  std::string word;
  long kb = -1;
  while (in >> word)
    if (word == "VmRSS:") in >> kb;
  std::ofstream(kHeldFile) << kb << '\n';
}

// The working directory of the runs: the screen file and the tag file to open.
std::string SessionDir() {
  static const std::string dir = [] {
    const fs::path path = fs::path(BenchDataDir()) / "session";
    fs::create_directories(path);
    fs::copy_file(RAVUZER_SCREEN_FILE, path / "RAVUZER.SCR", fs::copy_options::overwrite_existing);
    return path.string();
  }();
  return dir;
}

// The keys of a session, typed as a user would, from the main menu back to leaving the program.
void Script(MemoryDevice& device, const std::string& session) {
  if (session == "open" || session == "job" || session == "S" || session == "R") {
    // Edit, then the file below "< New File >".
    device.Key('E').Ext(kScanDown).Key(kEnter);
    if (session == "S" || session == "R") {
      // One change the history keeps for undo, the memory held then, and leave without saving.
      if (session == "S") device.Key('S');
      if (session == "R")
        device.Key('F').Keys("smith").Key(kEnter).Key('R').Keys("jones").Key(kEnter);
      device.Do(ReportHeld).Key(kEsc).Key('N');
    } else if (session == "job") {
      device.Key('F').Keys("smith").Key(kEnter);
      device.Key('R').Keys("jones").Key(kEnter);
      device.Key('S');
      device.Key(kEsc).Key('Y');  // leave, and save the changes
    } else {
      device.Key(kEsc);
    }
  }
  device.Key(kEsc);  // quit
}

// Run as `job_bench --session DIR NAME`: the program in DIR on the memory device, driven by the
// script NAME; exits with the program's exit code.
int RunSession(const std::string& dir, const std::string& session) {
  if (chdir(dir.c_str()) != 0) return 1;
  MemoryDevice device(25, true, false);
  device.RecordFrames(false);
  Script(device, session);
  const int code = RunRavuzer(device, {});
  return code == 0 && device.ScriptDone() ? 0 : 1;
}

// A copy of the file on disk, as a user's file is before the program opens it: no writing back
// of the copy is left to compete with the run.
void CopySynced(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  const int fd = open(to.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) std::abort();
  close(fd);
}

// A session per iteration on a fresh copy of the tag file of the case's size (made outside the
// timing), its wall time from start to exit.
void BM_Session(benchmark::State& state, std::string session) {
  const bool withFile = session != "startup";
  const std::string source = withFile ? TagFilePath(state.range(0)) : "";
  const fs::path tagFile = fs::path(SessionDir()) / kTagName;
  const fs::path backup = fs::path(SessionDir()) / "BENCH.BAK";
  const auto fileSize = withFile ? fs::file_size(source) : 0;
  const fs::path held = fs::path(SessionDir()) / kHeldFile;
  const bool keeps = session == "S" || session == "R";
  ChildRun run;
  double heldBytes = 0;
  for (auto _ : state) {
    std::error_code ignored;
    fs::remove(backup, ignored);
    fs::remove(held, ignored);
    if (withFile) CopySynced(source, tagFile);
    run = RunSelf({kSessionFlag, SessionDir(), session});
    state.SetIterationTime(run.seconds);
    // The job replaces "smith" by "jones": the saved file keeps its size, the backup is the
    // file as it was.
    const bool saved =
        session != "job" || (fs::file_size(tagFile) == fileSize && fs::exists(backup) &&
                             fs::file_size(backup) == fileSize);
    long heldKb = 0;
    if (keeps) std::ifstream(held) >> heldKb;
    heldBytes = static_cast<double>(heldKb) * 1024;
    if (!run.ok || !saved || (keeps && heldKb <= 0)) {
      state.SkipWithError(("the " + session + " session failed").c_str());
      break;
    }
  }
  if (keeps) state.counters["held_MB"] = heldBytes / 1e6;
  state.counters["peak_MB"] = run.peakBytes / 1e6;
  if (!withFile) return;
  state.counters["file_MB"] = static_cast<double>(fileSize) / 1e6;
  state.counters["x_file"] = run.peakBytes / static_cast<double>(fileSize);
}

// Start-up alone in this process, to the main screen, on a fresh state and device each time.
void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {
    MemoryDevice device(25, true, false);
    device.RecordFrames(false);
    ConsoleScope scope(device);
    ShellState shell;
    shell.screenFileDir = SessionDir();
    StartUp(shell, {});
    if (shell.finished) state.SkipWithError("start-up failed");
  }
}

void Register() {
  benchmark::RegisterBenchmark("startup (in process)", BM_StartUp)
      ->Unit(benchmark::kMicrosecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("session: start, quit", BM_Session, "startup")
      ->Unit(benchmark::kMillisecond)
      ->UseManualTime();
  for (const char* session : {"open", "job"})
    benchmark::RegisterBenchmark((std::string("session: ") + session).c_str(), BM_Session, session)
        ->Apply(BenchSizes)
        ->UseManualTime();
  // The memory of one change kept for undo, on the million lines: the peak of the run, and what
  // the program holds once the change is made.
  for (const char* session : {"S", "R"})
    benchmark::RegisterBenchmark((std::string("session: ") + session + " kept for undo").c_str(),
                                 BM_Session, session)
        ->Arg(1'000'000)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == kSessionFlag)
    return ReportPeakMemory(RunSession(argv[2], argv[3]));
  Register();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The generated files stay for the next run; the sessions' copies go.
  std::error_code ignored;
  fs::remove_all(fs::path(BenchDataDir()) / "session", ignored);
  return 0;
}
