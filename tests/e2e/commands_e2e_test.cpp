// The commands as a mail program, a cron job or a script runs them: the built binary started by
// sh with no terminal and no standard input, files checked byte for byte, backups included, the
// locale's charset, and a full file system on which nothing is lost.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_fixture.h"
#include "cli/pick.h"
#include "e2e/tmux_session.h"
#include "support/file_bytes.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSkipped = 77;  // the child could not make the fault here

struct Outcome {
  int status = -1;
  std::string out, err;
};

// A home directory for the runs that are given none, so that pick's cache is never the user's.
const std::string& SharedHome() {
  static const TempDir home;
  return home.Path();
}

// Runs "ravuzer ARGS" through sh in dir, outside any terminal: a session of its own with no
// controlling terminal, standard input from /dev/null unless `input` is given, the locale lang,
// and `home` as its home, where pick keeps its cache (in .cache).
Outcome Ravuzer(const TempDir& dir, const std::string& args, const std::string& lang = "C.UTF-8",
                const std::string& input = "", const std::string& home = SharedHome()) {
  dir.Write(".in", input);
  const std::string command = "cd " + ShellQuoted(dir.Path()) + " && HOME=" + ShellQuoted(home) +
                              " XDG_CACHE_HOME= LC_ALL=" + lang + " " + ShellQuoted(RAVUZER_EXE) +
                              " " + args;
  const std::string line = "setsid -w sh -c " + ShellQuoted(command) + " <" +
                           ShellQuoted(dir / ".in") + " >" + ShellQuoted(dir / ".out") + " 2>" +
                           ShellQuoted(dir / ".err");
  const int status = std::system(line.c_str());
  Outcome run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = dir.Read(".out");
  run.err = dir.Read(".err");
  for (const char* name : {".in", ".out", ".err"}) fs::remove(dir / name);
  return run;
}

TEST(CommandsE2e, AJourneyFromNothingToASignature) {
  TempDir dir;
  fs::create_directory(dir / "tags");

  // A first saying makes the file as the editor makes a new one.
  Outcome run = Ravuzer(dir, "add tags/FUNNY.TAG 'Caf\u00E9 au lait' 'Second one'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string first = kBannerCrLf + "Caf\x82 au lait\r\nSecond one\r\n";
  EXPECT_EQ(dir.Read("tags/FUNNY.TAG"), first);
  EXPECT_FALSE(dir.Exists("tags/FUNNY.BAK"));

  // More from standard input, one already there; the backup is the file before, byte for byte.
  run = Ravuzer(dir, "add tags/FUNNY.TAG -", "C.UTF-8", "SECOND ONE\nThird one\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ravuzer add: already in tags/FUNNY.TAG, not added: SECOND ONE\n");
  const std::string second = first + "Third one\r\n";
  EXPECT_EQ(dir.Read("tags/FUNNY.TAG"), second);
  EXPECT_EQ(dir.Read("tags/FUNNY.BAK"), first);

  // Nothing new: exit 1, nothing written.
  run = Ravuzer(dir, "add tags/FUNNY.TAG 'third ONE'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(dir.Read("tags/FUNNY.BAK"), first);

  // A second file, and a pick over the directory as a mail program runs it.
  dir.Write("tags/WISE.TAG", "Third one\r\nWise words\r\n");
  std::map<std::string, int> seen;
  const TempDir home;
  for (int i = 0; i < 40; ++i) {
    run = Ravuzer(dir, "pick tags/", "C.UTF-8", "", home.Path());
    ASSERT_EQ(run.status, 0) << run.err;
    ++seen[run.out];
  }
  for (const auto& [saying, count] : seen)
    EXPECT_TRUE(saying == "Café au lait\n" || saying == "Second one\n" || saying == "Third one\n" ||
                saying == "Wise words\n")
        << saying;
  EXPECT_GE(seen.size(), 2u);  // four sayings in 40 draws: all alike would be a 1e-23 chance
  // pick keeps an index of each file's lines in the user's cache, for the user's eyes alone.
  const fs::path cache = fs::path(home.Path()) / ".cache" / "ravuzer";
  EXPECT_EQ(fs::status(cache).permissions() & fs::perms::all, fs::perms::owner_all);
  int indexes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(cache)) {
    ++indexes;
    EXPECT_EQ(entry.status().permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  EXPECT_EQ(indexes, 2);

  // -o for a mail program that reads a file.
  run = Ravuzer(dir, "pick -m wise -o .signature tags");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(dir.Read(".signature"), "Wise words\n");

  // The C locale (cron's, systemd's) reads and writes UTF-8.
  EXPECT_EQ(Ravuzer(dir, "pick -m lait tags", "C").out, "Caf\u00E9 au lait\n");

  // The duplicate across the files goes from the second named, which keeps its backup.
  run = Ravuzer(dir, "dups tags/FUNNY.TAG tags/WISE.TAG");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "tags/FUNNY.TAG:4:Third one\ntags/WISE.TAG:1:Third one\n");
  run = Ravuzer(dir, "dups --delete tags/FUNNY.TAG tags/WISE.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("tags/FUNNY.TAG"), second);
  EXPECT_EQ(dir.Read("tags/WISE.TAG"), "Wise words\r\n");
  EXPECT_EQ(dir.Read("tags/WISE.BAK"), "Third one\r\nWise words\r\n");
  EXPECT_EQ(Ravuzer(dir, "dups tags").status, 1);

  // Counts, and the whole collection as a fortune file and back.
  run = Ravuzer(dir, "stats tags");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("       4          0        9      12    10.2  CP437    CR LF     (all)"),
            std::string::npos)
      << run.out;
  run = Ravuzer(dir, "export --fortune tags > fortunes");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("fortunes"), "Café au lait\n%\nSecond one\n%\nThird one\n%\nWise words\n%\n");
  run = Ravuzer(dir, "import -o ALL.TAG fortunes");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(dir.Read("ALL.TAG"),
            kBannerCrLf + "Caf\x82 au lait\r\nSecond one\r\nThird one\r\nWise words\r\n");

  // Usage errors and failures, each with its message.
  EXPECT_EQ(Ravuzer(dir, "pick").status, 2);
  EXPECT_EQ(Ravuzer(dir, "pick --encoding=no-such-set tags").status, 2);
  run = Ravuzer(dir, "pick tags/NONE.TAG");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "ravuzer pick: tags/NONE.TAG: file not found\n");
}

// A collection kept under names of the user's own: each save leaves the previous version beside
// its file under the backup name its name gives, and a signature refreshed every hour gathers no
// backup at all. Nothing else appears in the directory.
TEST(CommandsE2e, FilesOfAnyNameKeepTheirBackupsBesideThem) {
  TempDir dir;
  dir.Write("sigs", "First\nONE\n");
  dir.Write("taglines.txt", "one\r\n");
  dir.Write("new", "Second\n%\nthird\n");
  Outcome run = Ravuzer(dir, "add sigs 'A new one'");
  ASSERT_EQ(run.status, 0) << run.err;
  run = Ravuzer(dir, "import -o taglines.txt new");
  ASSERT_EQ(run.status, 0) << run.err;
  // "ONE" stands first in taglines.txt, which is named first: it goes from sigs.
  run = Ravuzer(dir, "dups --delete taglines.txt sigs");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "ravuzer dups: removed 1 from sigs; the previous version is sigs.BAK\n");
  for (int hour = 0; hour < 3; ++hour) {
    run = Ravuzer(dir, "pick -m third -o .signature taglines.txt");
    ASSERT_EQ(run.status, 0) << run.err;
  }
  EXPECT_EQ(Snapshot(dir.Path()), (std::map<std::string, std::string>{
                                      {"sigs", "First\nA new one\n"},
                                      {"sigs.BAK", "First\nONE\nA new one\n"},
                                      {"taglines.txt", "one\r\nSecond\r\nthird\r\n"},
                                      {"taglines.BAK", "one\r\n"},
                                      {"new", "Second\n%\nthird\n"},
                                      {".signature", "third\n"},
                                  }));
}

TEST(CommandsE2e, FindTellsWhichFileHoldsASaying) {
  TempDir dir;
  fs::create_directory(dir / "tags");
  dir.Write("tags/FUNNY.TAG", kBannerCrLf + "Caf\x82 au lait\r\nMr Smith's hat\r\n");
  dir.Write("tags/WISE.TAG", "Know thyself\nSMYTH was here\n");
  // A file named as the command does not make it a file to open.
  dir.Write("find", "not a tag file\n");
  Outcome run = Ravuzer(dir, "find 'sm?th' tags");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "tags/FUNNY.TAG:3:Mr Smith's hat\ntags/WISE.TAG:2:SMYTH was here\n");
  EXPECT_EQ(Ravuzer(dir, "find caf\u00E9 tags").out, "tags/FUNNY.TAG:2:Caf\u00E9 au lait\n");
  run = Ravuzer(dir, "find nowhere tags");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "ravuzer find: no saying holds the text\n");
}

TEST(CommandsE2e, StrfileReadsTheFortuneFileOfExport) {
  if (std::system("command -v strfile >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strfile is not installed (Debian package fortune-mod)";
  TempDir dir;
  dir.Write("A.TAG", kBannerCrLf + "One\r\n%\r\nCaf\x82\r\n\r\nA last one\r\n");
  const Outcome run = Ravuzer(dir, "export --fortune A.TAG > mine && strfile mine");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("There were 4 strings"), std::string::npos) << run.out;
  EXPECT_TRUE(dir.Exists("mine.dat"));
}

// The habits of the shell: each command's own help, a mistyped command word, "-" for standard
// input wherever sayings are read, and standard output that cannot be written, with the reason.
TEST(CommandsE2e, TheUsageCasesOfTheCommandLine) {
  TempDir dir;
  dir.Write("A.TAG", "Alpha\r\nDash -h here\r\n");
  dir.Write("notes", "A file named like a word\n");
  struct Case {
    std::string args;
    std::string input;
    int status;
    std::string outStart;  // standard output begins with this
    std::string err;       // standard error is this
  };
  const std::string noSpace = "cannot write to standard output: No space left on device\n";
  const std::string commands =
      "The commands: pick, add, dups, stats, import, export, find, take.\n";
  const std::string tryHelp = "Try 'ravuzer --help' for more.\n";
  const std::vector<Case> cases = {
      {"pick --help", "", 0, "Usage: ravuzer pick [", ""},
      {"pick -h A.TAG", "", 0, "Usage: ravuzer pick [", ""},
      {"stats -h", "", 0, "Usage: ravuzer stats PATH...\n", ""},
      {"add A.TAG --help", "", 0, "Usage: ravuzer add FILE TEXT...", ""},
      {"dups --help", "", 0, "Usage: ravuzer dups [--delete] PATH...\n", ""},
      {"import --help", "", 0, "Usage: ravuzer import [-o FILE] SOURCE...\n", ""},
      {"export --help", "", 0, "Usage: ravuzer export [--fortune] PATH...\n", ""},
      // An option's value is never the help; after "--" a text is a text.
      {"pick -m -h A.TAG", "", 0, "Dash -h here\n", ""},
      {"add A.TAG -- -h", "", 0, "", ""},
      {"stat A.TAG", "", 2, "",
       "ravuzer: 'stat' is not a command, nor a file or directory here; did you mean 'stats'?\n" +
           commands + tryHelp},
      {"exprot A.TAG", "", 2, "",
       "ravuzer: 'exprot' is not a command, nor a file or directory here; did you mean "
       "'export'?\n" +
           commands + tryHelp},
      {"frobnicate", "", 2, "",
       "ravuzer: 'frobnicate' is not a command, nor a file or directory here\n" + commands +
           tryHelp},
      {"pick --bogus A.TAG", "", 2, "",
       "ravuzer pick: unknown option '--bogus'\nUsage: " + std::string(kPickUsage) +
           "\nTry 'ravuzer pick --help' for more.\n"},
      {"pick -", "Only one\n", 0, "Only one\n", ""},
      {"pick - -", "Only one\n", 0, "Only one\n", ""},
      {"export - A.TAG", "From input\n", 0, "From input\nAlpha\nDash -h here\n", ""},
      {"dups A.TAG -", "ALPHA\n", 0, "A.TAG:1:Alpha\n-:1:ALPHA\n", ""},
      {"stats -", "One\nTwo\n", 0,
       " sayings duplicates shortest longest    mean  encoding line ends file\n"
       "       2          0        3       3     3.0  CP437    LF        -\n",
       ""},
      {"dups --delete -", "", 2, "",
       "ravuzer dups: --delete cannot change standard input (-)\nUsage: ravuzer dups [--delete] "
       "PATH...\nTry 'ravuzer dups --help' for more.\n"},
      {"--help > /dev/full", "", 1, "", "ravuzer: " + noSpace},
      {"--version >&-", "", 1, "",
       "ravuzer: cannot write to standard output: Bad file descriptor\n"},
      {"pick --help > /dev/full", "", 3, "", "ravuzer pick: " + noSpace},
      {"export A.TAG > /dev/full", "", 3, "", "ravuzer export: " + noSpace},
      {"pick -m Alpha A.TAG > /dev/full", "", 3, "", "ravuzer pick: " + noSpace},
  };
  for (const Case& c : cases) {
    const Outcome run = Ravuzer(dir, c.args, "C.UTF-8", c.input);
    EXPECT_EQ(run.status, c.status) << c.args << ": " << run.err;
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
  EXPECT_EQ(dir.Read("A.TAG"), "Alpha\r\nDash -h here\r\n-h\r\n");

  // A word that names a file is the program's argument: without a terminal, the screen's error.
  const Outcome file = Ravuzer(dir, "notes");
  EXPECT_EQ(file.status, 1);
  EXPECT_EQ(file.err.find("not a command"), std::string::npos) << file.err;

  // In a terminal, too, a mistyped command is a usage error, never the full screen.
  TmuxSession session("echo 'Alpha' > A.TAG && " + ShellQuoted(RAVUZER_EXE) + " stat A.TAG 2>err");
  const std::optional<int> code = session.WaitForExit();
  ASSERT_TRUE(code.has_value()) << session.Screen();
  EXPECT_EQ(*code, 2);
  EXPECT_EQ(session.Capture().at(0), TmuxSession::kReadyLine);
  EXPECT_EQ(session.Capture().at(1), "");
  EXPECT_NE(ReadFileBytes(session.WorkDir() + "/err").find("did you mean 'stats'?"),
            std::string::npos);
}

// A signature as fortune users ask for one: a share for a file, the file named, the chances
// listed, a lower bound on the length.
TEST(CommandsE2e, PickSharesTheChanceAsFortuneDoes) {
  TempDir dir;
  dir.Write("WISE.TAG", "Wise words\r\n");
  dir.Write("FUNNY.TAG", "Short\r\nA longer funny one\r\nAnother funny one\r\n");
  Outcome run = Ravuzer(dir, "pick -f 25% WISE.TAG FUNNY.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, " 25.00% WISE.TAG\n 75.00% FUNNY.TAG\n");
  run = Ravuzer(dir, "pick -f -e -l 8 WISE.TAG FUNNY.TAG");
  EXPECT_EQ(run.out, " 50.00% WISE.TAG\n 50.00% FUNNY.TAG\n");
  run = Ravuzer(dir, "pick -c -l 12 -o .signature 10% WISE.TAG FUNNY.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "FUNNY.TAG\n");
  const std::string signature = dir.Read(".signature");
  EXPECT_TRUE(signature == "A longer funny one\n" || signature == "Another funny one\n")
      << signature;
}

TEST(CommandsE2e, TheForcedEncodingReadsTheFileAsAsked) {
  TempDir dir;
  // Valid UTF-8 bytes that are CP437 text: "├⌐" is what "é" in UTF-8 is in CP437.
  dir.Write("A.TAG", "Caf\xC3\xA9\r\n");
  EXPECT_EQ(Ravuzer(dir, "--encoding=cp437 export A.TAG").out, "Caf├⌐\n");
  EXPECT_EQ(Ravuzer(dir, "export --encoding=cp437 A.TAG").out, "Caf├⌐\n");
  EXPECT_EQ(Ravuzer(dir, "export --encoding=utf-8 A.TAG").out, "Café\n");
}

class EncodingE2e : public TmuxTest {};

// What the editor shows of the first line of A.TAG, holding the bytes of "Café" in UTF-8, when
// the program is started with `option`.
std::string FirstLineShown(const std::string& option) {
  TmuxSession session("cp " + ShellQuoted(RAVUZER_SCREEN_FILE) +
                      " RAVUZER.SCR && printf 'Caf\\303\\251\\r\\n' > A.TAG && " +
                      ShellQuoted(RAVUZER_EXE) + " " + option);
  if (!session.WaitFor("Edit .TAG file")) return "no main menu:\n" + session.Screen();
  session.SendKeys({"e"});
  if (!session.WaitFor("A.TAG")) return "no file list:\n" + session.Screen();
  session.SendKeys({"Down", "Enter"});
  if (!session.WaitFor("A.TAG File Maintenance")) return "no editor:\n" + session.Screen();
  std::string shown;
  for (const std::string& row : session.Capture()) {
    const std::size_t at = row.find("Caf");
    if (at != std::string::npos) shown = row.substr(at, row.find(' ', at) - at);
  }
  session.SendKeys({"Escape"});
  session.WaitFor("Edit .TAG file");
  session.SendKeys({"Escape"});
  session.WaitForExit();
  return shown;
}

// The full-screen program takes --encoding too: a CP437 file that happens to be valid UTF-8
// shows its CP437 characters when the option says so.
TEST_F(EncodingE2e, TheEditorReadsTagFilesInTheForcedEncoding) {
  const std::string unforced = FirstLineShown("");
  EXPECT_EQ(unforced, "Café");
  EXPECT_EQ(FirstLineShown("--encoding=cp437"), "Caf├⌐");
  EXPECT_EQ(FirstLineShown("--encoding=utf-8"), "Café");
}

// Everything a command may be asked to write, on a file system that is full: each fails with a
// message and a non-zero exit, and every file is as it was, with nothing left beside it.
TEST(CommandsE2e, AFullFileSystemLosesNothing) {
  TempDir dir;
  const std::string volume = dir / "vol";
  fs::create_directory(volume);
  struct Case {
    std::string args;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"add A.TAG 'A new saying'", "ravuzer add: A.TAG: disk full; nothing was added\n"},
      {"add NEW.TAG 'A new saying'", "ravuzer add: NEW.TAG: disk full; nothing was added\n"},
      {"add sigs 'A new saying'", "ravuzer add: sigs: disk full; nothing was added\n"},
      {"dups --delete A.TAG B.TAG", "ravuzer dups: B.TAG: disk full; it was not changed\n"},
      {"import -o A.TAG source", "ravuzer import: A.TAG: disk full; nothing was imported\n"},
      {"pick -m two -o sig A.TAG", "ravuzer pick: sig: disk full\n"},
  };
  const int code = RunInChild([&] {
    PrivateVolume tmpfs(volume, 256);
    if (!tmpfs.mounted()) return kSkipped;
    const auto write = [&](const std::string& name, const std::string& bytes) {
      std::FILE* file = std::fopen((volume + "/" + name).c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    };
    write("A.TAG", kBannerCrLf + "One\r\nTwo\r\n");
    write("A.BAK", "The backup before\r\n");
    write("B.TAG", "two\r\nThree\r\n");
    write("sig", "old signature\n");
    write("sigs", "One\nTwo\n");
    write("source", "New one\n%\nAnother\n");
    tmpfs.Fill("FILL");
    std::map<std::string, std::string> before = Snapshot(volume);
    before.erase("FILL");
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string line = "cd " + ShellQuoted(volume) + " && setsid -w " +
                               ShellQuoted(RAVUZER_EXE) + " " + cases[i].args +
                               " </dev/null >/dev/null 2>" + ShellQuoted(dir / "err");
      const int status = std::system(line.c_str());
      std::map<std::string, std::string> after = Snapshot(volume);
      after.erase("FILL");
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 3) return 10 + static_cast<int>(i);
      if (dir.Read("err") != cases[i].said) return 20 + static_cast<int>(i);
      if (after != before) return 30 + static_cast<int>(i);
    }
    return 0;
  });
  if (code == kSkipped) GTEST_SKIP() << "a private tmpfs cannot be mounted here";
  ASSERT_EQ(code, 0) << "case " << code % 10 << " (" << cases.at(code % 10).args << "): "
                     << (code < 20   ? "did not end with 3"
                         : code < 30 ? "said otherwise: " + dir.Read("err")
                                     : "changed the files");
}

}  // namespace
