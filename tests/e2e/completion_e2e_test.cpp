// The shell completions as each shell loads them: a command, an option and a tag file completed
// in bash, zsh and fish (each skipped, with a line saying so, where the shell is not installed).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"

namespace {

// Drives real shells through std::system and compares the text they print with what a user would
// be offered. RunShell writes a command's output and errors to one file in the fixture's directory
// and returns its contents, so each run overwrites the last. The tests differ in how they trigger
// completion: bash has its completion function called directly, fish is asked for its candidates,
// and zsh gets a typed line.
const std::string kCompletions = RAVUZER_SOURCE_DIR "/data/completion";

// The name goes into the command unquoted, so it must be a plain word.
bool HaveShell(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs the shell command in a directory of tag files, with a HOME of its own; its output.
std::string RunShell(const TempDir& dir, const TempDir& home, const std::string& command) {
  // env -i clears the environment, so the user's own settings cannot change the result. The outer
  // shell expands $PATH before that happens, so the shells are still found.
  const std::string line = "cd " + ShellQuoted(dir.Path()) +
                           " && env -i PATH=\"$PATH\" HOME=" + ShellQuoted(home.Path()) +
                           " XDG_CONFIG_HOME=" + ShellQuoted(home / "config") +
                           " XDG_DATA_HOME=" + ShellQuoted(home / "data") + " " + command + " >" +
                           ShellQuoted(dir / "out") + " 2>&1";
  // Only a failure to start a child is caught here. A command that exits with an error still
  // returns its output, which then shows in the failed expectation.
  if (std::system(line.c_str()) == -1) return "(the shell could not be started)";
  return dir.Read("out");
}

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directory(dir / "tags");
    dir.Write("FUNNY.TAG", "One\r\n");
    // The counterexample: it must be missing where only tag files or directories fit, yet offered
    // as the output file of import -o.
    dir.Write("notes.txt", "not a tag file\n");
  }
  TempDir dir;
  TempDir home;
};

TEST_F(Completion, BashCompletesACommandAnOptionAndATagFile) {
  // The function t stands in for bash's own completion call: its arguments become the words, and
  // the last is the one being completed. For "t ravuzer pick --c", $# is 3, so COMP_CWORD is 2 and
  // points at "--c".
  const std::string script =
      "source " + ShellQuoted(kCompletions + "/ravuzer.bash") +
      "; t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); COMPREPLY=(); _ravuzer; "
      "echo \"$*: ${COMPREPLY[*]}\"; }; t ravuzer pi; t ravuzer pick --c; t ravuzer dups --; "
      "t ravuzer stats F; t ravuzer ''; t ravuzer import -o n; "
      "complete -p ravuzer";
  const std::string out = RunShell(dir, home, "bash --norc -c " + ShellQuoted(script));
  EXPECT_NE(out.find("ravuzer pi: pick\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ravuzer pick --c: --copy\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ravuzer dups --: --delete --help\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ravuzer stats F: FUNNY.TAG\n"), std::string::npos) << out;
  EXPECT_NE(out.find("ravuzer : pick add dups stats import export find take /43 /50 tags "
                     "FUNNY.TAG\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("ravuzer import -o n: notes.txt\n"), std::string::npos) << out;
  EXPECT_NE(out.find("complete -F _ravuzer ravuzer"), std::string::npos) << out;

  // Every command the program has is completed: its own list, from a mistyped command.
  const std::string said = RunShell(dir, home, ShellQuoted(RAVUZER_EXE) + " frobnicate");
  const std::string head = "The commands: ";
  const std::size_t from = said.find(head);
  ASSERT_NE(from, std::string::npos) << said;
  const std::string list =
      said.substr(from + head.size(), said.find('.', from) - from - head.size());
  // Starting at the line for the empty word keeps the earlier, narrower completions from
  // satisfying the search.
  const std::string completed = out.substr(out.find("ravuzer : "));
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find(", ", at);
    if (end == std::string::npos) end = list.size();
    const std::string command = list.substr(at, end - at);
    EXPECT_NE(completed.find(" " + command + " "), std::string::npos)
        << command << ": " << completed;
    // Skips the ", " separator. For "pick, add", at goes 0, 6, 11, and 11 is past the size of 9,
    // which ends the loop.
    at = end + 2;
  }
}

TEST_F(Completion, FishCompletesACommandAnOptionAndATagFile) {
  if (!HaveShell("fish")) GTEST_SKIP() << "fish is not installed: its completion is not tried";
  auto complete = [&](const std::string& line) {
    const std::string script = "source " + ShellQuoted(kCompletions + "/ravuzer.fish") +
                               "; complete -C " + ShellQuoted(line);
    return RunShell(dir, home, "fish --no-config -c " + ShellQuoted(script));
  };
  // Compares the whole output, so a warning from fish would fail it too.
  EXPECT_EQ(complete("ravuzer pi"), "pick\tPrint a saying chosen at random\n");
  EXPECT_NE(complete("ravuzer pick -").find("--copy\tCopy the saying"), std::string::npos);
  EXPECT_EQ(complete("ravuzer stats F"), "FUNNY.TAG\n");
  const std::string paths = complete("ravuzer export ");
  EXPECT_NE(paths.find("tags/\n"), std::string::npos) << paths;
  EXPECT_EQ(paths.find("notes.txt"), std::string::npos) << paths;
}

// zsh completes only in an interactive shell: one runs on a pseudo-terminal of zsh's own, the
// line is typed with a Tab, and what it shows is read back.
TEST_F(Completion, ZshCompletesACommandAnOptionAndATagFile) {
  if (!HaveShell("zsh")) GTEST_SKIP() << "zsh is not installed: its completion is not tried";
  // READ''Y keeps the echo of the typed setup line from matching *READY*; only the printed word
  // does. The line under test is sent without a newline, so it is completed but not run. Ctrl+D
  // then lists the choices, and the sleeps let zsh draw before the loop reads, as zpty -t stops
  // once no output is waiting.
  dir.Write("complete.zsh",
            "zmodload zsh/zpty\n"
            "zpty z zsh -f -i\n"
            "zpty -w z \"PS1='> '; fpath=($1 \\$fpath); autoload -Uz compinit; compinit -u -D; "
            "print READ''Y\"\n"
            "zpty -r -m z out '*READY*'\n"
            "zpty -n -w z \"$2\"$'\\t'\n"
            "sleep 1\n"
            "zpty -n -w z $'\\x04'\n"
            "sleep 1\n"
            "out=\n"
            "while zpty -r -t z chunk; do out+=$chunk; done\n"
            "print -r -- \"$out\"\n"
            "zpty -d z\n");
  auto complete = [&](const std::string& line) {
    return RunShell(dir, home,
                    "zsh -f complete.zsh " + ShellQuoted(kCompletions) + " " + ShellQuoted(line));
  };
  // zsh echoes the typed "pi" and Tab adds the rest, so the finished word appears in one piece.
  EXPECT_NE(complete("ravuzer pi").find("ravuzer pick"), std::string::npos);
  const std::string options = complete("ravuzer pick -");
  EXPECT_NE(options.find("-e"), std::string::npos) << options;
  EXPECT_NE(options.find("every file as likely as any other"), std::string::npos) << options;
  EXPECT_NE(complete("ravuzer stats F").find("ravuzer stats FUNNY.TAG"), std::string::npos);
}

}  // namespace
