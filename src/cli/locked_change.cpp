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
    FileLocks held = LockFiles(paths);
    if (const int number = DosErrorCode()) {
      Complain(run, FileError(held.failed, number) + "; nothing was changed");
      return kCommandFailed;
    }
    std::string messages;
    CommandRun tryRun = run;
    tryRun.writeErr = [&messages](std::string_view bytes) { messages += bytes; };
    const ChangeOutcome outcome = change(tryRun, held.locks);
    for (FileLock& lock : held.locks) UnlockFile(lock);
    if (outcome.changedMeanwhile && attempt < kMostTries) continue;
    run.writeErr(messages);
    return outcome.exitCode;
  }
}
