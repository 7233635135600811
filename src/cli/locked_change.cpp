#include "cli/locked_change.h"

#include "cli/sayings.h"

namespace {

// A file that keeps changing under a program that takes no lock is given up on after so many
// tries.
constexpr int kMostTries = 5;

}  // namespace

bool ChangedMeanwhile(int number) {
  return number == kErrChangedMeanwhile || number == kErrExists;
}

int ChangeFilesLocked(const CommandRun& run, const std::vector<std::string>& paths,
                      const ChangeTry& change) {
  for (int attempt = 1;; ++attempt) {
    std::vector<FileLock> locks;
    std::string failed;
    if (const int number = LockFiles(paths, locks, failed)) {
      Complain(run, FileError(failed, number) + "; nothing was changed");
      return kCommandFailed;
    }
    std::string messages;
    CommandRun tryRun = run;
    tryRun.writeErr = [&messages](std::string_view bytes) { messages += bytes; };
    const ChangeOutcome outcome = change(tryRun, locks);
    for (FileLock& lock : locks) UnlockFile(lock);
    if (outcome.changedMeanwhile && attempt < kMostTries) continue;
    run.writeErr(messages);
    return outcome.exitCode;
  }
}
