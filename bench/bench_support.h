// What the benchmarks share: the generated tag files of every size they run at, kept between
// runs in one data directory, and the standard tools timed through the shell beside them.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "taggen.h"

// The sizes every growth table runs at, in lines.
inline constexpr int64_t kBenchSizes[] = {10'000, 100'000, 1'000'000};

// The directory of the generated files and of what the benchmarks write (bench/data, or
// RAVUZER_BENCH_DATA when set), made when missing. It is on a real disk, not /tmp, so that a
// synced write costs what it costs for a user's file.
std::string BenchDataDir();

// bench/data/benchLINES.TAG (bench-utf8-LINES.TAG, bench-tiny-LINES.TAG for the other kinds),
// generated when it is missing or not the size the generator makes. Aborts when it cannot be
// written: no figure means anything without it.
std::string TagFilePath(int64_t lines, TagKind kind = TagKind::kCp437);

// The lines of the file of one-byte sayings: about 100 MB.
inline constexpr int64_t kTinyLines = 33'333'333;

// The wall seconds of running the program args[0] (looked up on PATH) with its arguments, its
// output to /dev/null; -1 when it fails. No shell starts in between.
double SpawnSeconds(const std::vector<std::string>& args);

// The wall seconds of `sh -c command`, output and all; -1 when it fails.
double ShellSeconds(const std::string& command);

// One benchmark loop over a shell command, timed by the wall clock (the tool's work is not this
// process's CPU time); stops with an error when the command fails. Register with UseManualTime.
void TimeShell(benchmark::State& state, const std::string& command);

// The size past the growth table that the main bars are also measured at: 933 MB of sayings.
inline constexpr int64_t kTenMillion = 10'000'000;

// Gives a case the growth sizes as its arguments, its times in milliseconds.
void BenchSizes(benchmark::internal::Benchmark* b);
// The same and ten million lines.
void BenchSizesToTenMillion(benchmark::internal::Benchmark* b);

// A command run as a process of its own: its wall time, the CPU time it used (user and system)
// and its peak resident memory, measured by the kernel for it alone.
struct ProcessUsage {
  double seconds = 0, cpuSeconds = 0, peakBytes = 0;
  bool ok = false;  // it ran and exited with 0
};
// Runs args[0] (looked up on PATH) with its arguments, its output to outFile, with the variables
// env (NAME=VALUE) added to this process's: once straight from here for its times, and once
// through PeakMemoryOf for its memory.
ProcessUsage SpawnMeasured(const std::vector<std::string>& args, const std::string& outFile,
                           const std::vector<std::string>& env = {});
// The peak resident memory of one such run, through peakmem (beside this benchmark): a process
// started from here would be charged this one's memory. 0 when it could not be run.
double PeakMemoryOf(const std::vector<std::string>& args, const std::string& outFile,
                    const std::vector<std::string>& env = {});

// A run of this benchmark program in a fresh process, so that nothing this one holds, has freed
// or has already faulted in counts: its wall time from start to exit, its peak resident memory
// and whether it exited with 0.
struct ChildRun {
  double seconds = 0;
  double peakBytes = 0;
  bool ok = false;
};
// The program started with args must end with ReportPeakMemory.
ChildRun RunSelf(const std::vector<std::string>& args);
// Tells RunSelf this process's peak resident memory, measured by the kernel for this process
// alone (after the exec); returns exitCode.
int ReportPeakMemory(int exitCode);

// A UTF-8 locale for the tools: en_US.UTF-8 where it is installed (a user's collation), else
// C.UTF-8 (the order of the code points).
std::string Utf8Locale();

// Whether a program of this name is on PATH.
bool OnPath(const std::string& program);

// The file path quoted for sh.
std::string Quoted(const std::string& path);
