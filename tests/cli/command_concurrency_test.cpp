// Many writers, one file: commands run as real processes at the same time, started together, and
// counted afterwards. No saying is ever lost after an exit of 0, and no process waits for another
// without end. A lock held past the wait fails the command with the reason, the file untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_fixture.h"
#include "files/file_lock.h"

namespace {

// Processes that each run a command once the gate opens, so that they start at the same moment.
class Racers {
 public:
  Racers() { EXPECT_EQ(pipe(gate_), 0); }
  ~Racers() {
    Open();
    Wait();
  }
  // Starts a process that runs the words once the gate opens and exits with their exit code.
  void Add(const std::vector<std::string>& words) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate_[1]);
      char byte;
      while (read(gate_[0], &byte, 1) < 0) {
      }
      _exit(RunWords(words).exitCode);
    }
    children_.push_back(pid);
  }
  void Open() {
    if (gate_[1] >= 0) close(gate_[1]);
    gate_[1] = -1;
  }
  // The exit codes, in the order the processes were added (-1 for one that did not exit).
  std::vector<int> Wait() {
    std::vector<int> codes;
    for (const pid_t pid : children_) {
      int status = 0;
      waitpid(pid, &status, 0);
      codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    }
    children_.clear();
    if (gate_[0] >= 0) close(gate_[0]);
    gate_[0] = -1;
    return codes;
  }

 private:
  int gate_[2] = {-1, -1};
  std::vector<pid_t> children_;
};

std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A file of some size, so that reading and saving it takes a while.
std::string BigFile(int lines, const std::string& prefix) {
  std::string bytes = kBannerCrLf;
  for (int i = 0; i < lines; ++i) bytes += prefix + " saying number " + std::to_string(i) + "\r\n";
  return bytes;
}

TEST_F(CommandTest, ParallelAddsLoseNoSayingThatExitedZero) {
  constexpr int kRounds = 3, kWriters = 12;
  dir.Write("C.TAG", BigFile(20000, "Old"));
  std::map<std::string, int> exitOf;
  for (int round = 0; round < kRounds; ++round) {
    Racers racers;
    std::vector<std::string> texts;
    for (int w = 0; w < kWriters; ++w) {
      texts.push_back("Writer " + std::to_string(w) + " round " + std::to_string(round));
      racers.Add({"add", "C.TAG", texts.back()});
    }
    racers.Open();
    const std::vector<int> codes = racers.Wait();
    for (std::size_t w = 0; w < texts.size(); ++w) exitOf[texts[w]] = codes[w];
  }
  std::multiset<std::string> lines;
  for (const std::string& line : LinesOf(dir.Read("C.TAG"))) lines.insert(line);
  for (const auto& [text, code] : exitOf) {
    SCOPED_TRACE(text);
    // Exit 0 and in the file once, or a failure and not in it; with the lock every one gets in.
    EXPECT_EQ(lines.count(text), code == kCommandDone ? 1u : 0u);
    EXPECT_EQ(code, kCommandDone);
  }
  EXPECT_EQ(lines.size(), 20001u + kRounds * kWriters);
}

TEST_F(CommandTest, DupsDeleteRacingAddsLosesNoneOfTheAdded) {
  // Every saying twice, on a file of some thousands of lines.
  std::string bytes = kBannerCrLf;
  for (int i = 0; i < 3000; ++i) bytes += "Twice " + std::to_string(i) + "\r\n";
  for (int i = 0; i < 3000; ++i) bytes += "TWICE " + std::to_string(i) + "\r\n";
  dir.Write("D.TAG", bytes);
  Racers racers;
  racers.Add({"dups", "--delete", "D.TAG"});
  std::vector<std::string> texts;
  for (int w = 0; w < 10; ++w) {
    texts.push_back("Added " + std::to_string(w));
    racers.Add({"add", "D.TAG", texts.back()});
  }
  racers.Add({"dups", "--delete", "D.TAG"});
  racers.Open();
  const std::vector<int> codes = racers.Wait();
  // The first dups removes the repeats; the second finds none left, or removes none because
  // the first came after it.
  EXPECT_TRUE(codes.front() == kCommandDone || codes.back() == kCommandDone);
  std::multiset<std::string> lines;
  for (const std::string& line : LinesOf(dir.Read("D.TAG"))) lines.insert(line);
  for (std::size_t w = 0; w < texts.size(); ++w) {
    EXPECT_EQ(codes[w + 1], kCommandDone) << texts[w];
    EXPECT_EQ(lines.count(texts[w]), 1u) << texts[w];
  }
  EXPECT_EQ(lines.count("Twice 17"), 1u);
  EXPECT_EQ(lines.count("TWICE 17"), 0u);
  EXPECT_EQ(lines.size(), 1u + 3000u + texts.size());
}

TEST_F(CommandTest, ALockHeldPastTheWaitFailsEveryChangeAndChangesNothing) {
  const std::string before = BigFile(10, "Kept");
  dir.Write("L.TAG", before);
  dir.Write("SRC", "Imported one\n");
  SetLockWait(std::chrono::milliseconds(100));
  const int other = open((dir / "L.TAG").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  const std::vector<std::vector<std::string>> changes = {
      {"add", "L.TAG", "New one"},
      {"dups", "--delete", "L.TAG"},
      {"import", "-o", "L.TAG", "SRC"},
      {"pick", "-o", "L.TAG", "SRC"},
  };
  for (const auto& words : changes) {
    SCOPED_TRACE(words[0]);
    const CommandResult result = RunWords(words);
    EXPECT_EQ(result.exitCode, kCommandFailed);
    EXPECT_EQ(result.err,
              "ravuzer " + words[0] + ": L.TAG: locked by another program; nothing was changed\n");
    EXPECT_EQ(dir.Read("L.TAG"), before);
    EXPECT_FALSE(dir.Exists("L.BAK"));
  }
  close(other);
  SetLockWait(std::chrono::milliseconds(0));
  EXPECT_EQ(RunWords({"add", "L.TAG", "New one"}).exitCode, kCommandDone);
}

}  // namespace
