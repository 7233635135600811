// The commands' text among other programs: pipes between import, add and grep in a UTF-8
// locale; UTF-8 under `env -i` (the C locale of cron and systemd); a Latin-1 locale, converted
// into or refused with the count; import's cleaning of Unix text; and a terminal that receives no
// control from a file or a file name. Every run has an environment of its own making (`env -i`);
// the locales are made with localedef in a directory of the test's (LOCPATH).
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "e2e/tmux_session.h"
#include "support/temp_dir.h"
#include "text/text.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The environment of a run: nothing but PATH, the program as $R and, when given, LOCPATH and
// LC_ALL.
std::string CleanEnvironment(const std::string& locales, const std::string& locale) {
  std::string env = "env -i PATH=/usr/bin:/bin R=" + ShellQuoted(RAVUZER_EXE);
  if (!locales.empty()) env += " LOCPATH=" + ShellQuoted(locales);
  if (!locale.empty()) env += " LC_ALL=" + ShellQuoted(locale);
  return env;
}

// Runs the sh command line (which names the program $R) in dir, in the clean environment.
Outcome RunIn(const TempDir& dir, const std::string& command, const std::string& locales = "",
              const std::string& locale = "") {
  const std::string line = CleanEnvironment(locales, locale) + " sh -c " +
                           ShellQuoted("cd " + ShellQuoted(dir.Path()) + " && " + command) +
                           " </dev/null >" + ShellQuoted(dir / ".out") + " 2>" +
                           ShellQuoted(dir / ".err");
  const int status = std::system(line.c_str());
  Outcome run;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = dir.Read(".out");
  run.err = dir.Read(".err");
  fs::remove(dir / ".out");
  fs::remove(dir / ".err");
  return run;
}

// Locales of the test's own, whatever the machine has set up: a UTF-8 one and a Latin-1 one.
class TextContractE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    locales_ = new TempDir;
    for (const auto& [name, charmap] :
         {std::pair{kUtf8Locale, "UTF-8"}, std::pair{kLatin1Locale, "ISO-8859-1"}}) {
      const std::string make = "localedef -i en_US -f " + std::string(charmap) + " " +
                               ShellQuoted(*locales_ / name) + " >/dev/null 2>&1";
      made_ = made_ && std::system(make.c_str()) == 0 && fs::exists(*locales_ / name);
    }
  }
  static void TearDownTestSuite() {
    delete locales_;
    locales_ = nullptr;
  }
  void SetUp() override {
    if (!made_) GTEST_SKIP() << "localedef cannot make the en_US locales here (no locales data)";
  }
  Outcome InUtf8(const std::string& command) {
    return RunIn(dir_, command, locales_->Path(), kUtf8Locale);
  }
  Outcome InLatin1(const std::string& command) {
    return RunIn(dir_, command, locales_->Path(), kLatin1Locale);
  }
  Outcome InEnvI(const std::string& command) { return RunIn(dir_, command); }

  static constexpr const char* kUtf8Locale = "en_US.UTF-8";
  static constexpr const char* kLatin1Locale = "en_US.ISO-8859-1";
  static inline TempDir* locales_ = nullptr;
  static inline bool made_ = true;
  TempDir dir_;
};

TEST_F(TextContractE2e, ImportPipesIntoAddAndGrepInAUtf8Locale) {
  // One source in UTF-8, one in CP437 ("Café" with é as 82h), both fortune files.
  dir_.Write("de.fortune", "Stra\u00DFe und Platz\n%\nZweite\n  Zeile\n%\n");
  dir_.Write("old.fortune", "Caf\x82 au lait\r\n%\r\n");
  Outcome run = InUtf8("$R import de.fortune old.fortune | $R add T.TAG -");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // A new tag file as the editor makes one: CP437 holds every character, CR LF.
  EXPECT_EQ(dir_.Read("T.TAG"),
            "Scribblemark 2, your way to one-liner stardom\r\nStra\xE1"
            "e und Platz\r\nZweite Zeile\r\nCaf\x82 au lait\r\n");

  run = InUtf8("$R import de.fortune old.fortune | grep -x 'Stra\u00DFe und Platz'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Stra\u00DFe und Platz\n");
  run = InUtf8("$R import old.fortune | grep -c 'Caf\u00E9 au lait$'");
  EXPECT_EQ(run.out, "1\n");
}

TEST_F(TextContractE2e, TheCLocaleOfEnvIReadsAndWritesUtf8) {
  const std::string saying = "Na\u00EFve caf\u00E9 \u263A \u201Cquoted\u201D";
  dir_.Write("UTF8.TAG", saying + "\n" + saying + "\n");
  Outcome run = InEnvI("$R export UTF8.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, saying + "\n" + saying + "\n");
  EXPECT_EQ(run.err, "");
  run = InEnvI("$R pick UTF8.TAG");
  EXPECT_EQ(run.out, saying + "\n");
  run = InEnvI("$R dups UTF8.TAG");
  EXPECT_EQ(run.out, "UTF8.TAG:1:" + saying + "\nUTF8.TAG:2:" + saying + "\n");
  // What is typed in that locale is UTF-8 too.
  run = InEnvI("$R add UTF8.TAG 'Caf\u00E9 au lait' && $R pick -m '\u00E9 au' UTF8.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Caf\u00E9 au lait\n");
}

TEST_F(TextContractE2e, ALatin1LocaleIsWrittenInLatin1OrRefusedWithTheCount) {
  dir_.Write("L.TAG", "Caf\x82 au lait\r\nCaf\x82 AU LAIT\r\n");               // CP437
  dir_.Write("U.TAG", "Caf\u00E9 au lait\n5 \u20AC\nthe \u201Cbest\u201D\n");  // UTF-8
  Outcome run = InLatin1("$R export L.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Caf\xE9 au lait\nCaf\xE9 AU LAIT\n");
  run = InLatin1("$R dups L.TAG U.TAG");
  EXPECT_EQ(run.out, "L.TAG:1:Caf\xE9 au lait\nL.TAG:2:Caf\xE9 AU LAIT\nU.TAG:1:Caf\xE9 au lait\n");

  // The euro and the quotes have no Latin-1 character: nothing is written, and the message says
  // how many and where, and how to have them.
  run = InLatin1("$R export L.TAG U.TAG");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ravuzer export: 2 sayings cannot be written in ISO-8859-1, the locale's character "
            "set (U.TAG:2, U.TAG:3); nothing was written: a UTF-8 locale (such as "
            "LC_ALL=C.UTF-8) writes every character\n");
  dir_.Write("E.TAG", "5 \u20AC\n5 \u20AC \n");
  run = InLatin1("$R dups --delete E.TAG");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("2 sayings cannot be written in ISO-8859-1"), std::string::npos)
      << run.err;
  EXPECT_EQ(dir_.Read("E.TAG"), "5 \u20AC\n5 \u20AC \n");
  EXPECT_FALSE(dir_.Exists("E.BAK"));

  // pick takes only a saying it can write whole.
  for (int i = 0; i < 10; ++i) {
    run = InLatin1("$R pick U.TAG");
    EXPECT_EQ(run.out, "Caf\xE9 au lait\n");
  }
  run = InLatin1("$R pick -m best U.TAG");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ravuzer pick: no saying qualifies\n");
  // Texts given in that locale are Latin-1.
  run = InLatin1("$R add L.TAG \"$(printf 'Cr\\350me')\" && $R export L.TAG");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Caf\xE9 au lait\nCaf\xE9 AU LAIT\nCr\xE8me\n");
}

TEST_F(TextContractE2e, ImportCleansUnixTextAndSkipsABinaryFile) {
  dir_.Write("computers",
             "B\bBo\bol\bld and _\bu_\bn_\bd_\be_\br\n%\nA bell\a, a\ttab and a\fform feed\n%\n");
  dir_.Write("computers.dat", std::string("\0\0\0\x02\0\0\0\x02\0\0\0\x40", 12));
  Outcome run = InUtf8("$R import -o ALL.TAG computers computers.dat");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "ravuzer import: computers.dat: a binary file (it holds NUL bytes), skipped\n"
            "ravuzer import: 2 sayings held control characters: overstrikes became their "
            "letters, tabs blanks, and the others were dropped\n");
  EXPECT_EQ(dir_.Read("ALL.TAG"),
            "Scribblemark 2, your way to one-liner stardom\r\nBold and under\r\n"
            "A bell, a tab and aform feed\r\n");
}

TEST_F(TextContractE2e, PickAndStatsReadAFortuneFileAsItsRecords) {
  dir_.Write("fortunes", "Roses are red,\n  violets are blue.\n%\nShort one\n%\nLast\n%\n");
  // Thirty picks in one shell: each a whole record, never a "%" or a part of a poem.
  const Outcome run = InEnvI("for i in $(seq 30); do $R pick fortunes || exit 9; done");
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::string> picked;
  for (std::size_t at = 0; at < run.out.size();) {
    const std::size_t end = run.out.find('\n', at);
    picked.insert(run.out.substr(at, end - at));
    at = end + 1;
  }
  EXPECT_EQ(picked,
            (std::set<std::string>{"Roses are red, violets are blue.", "Short one", "Last"}));
  const Outcome stats = InEnvI("$R stats fortunes");
  EXPECT_EQ(stats.out.substr(0, stats.out.find('\n', stats.out.find('\n') + 1) + 1),
            " sayings duplicates shortest longest    mean  encoding line ends file\n"
            "       3          0        4      32    15.0  CP437    LF        fortunes\n");
}

// The bytes a terminal receives from the command line run on a pseudo-terminal of its own.
std::string OnATerminal(const std::string& dir, const std::string& command,
                        const std::vector<std::string>& environment) {
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> env;
    for (const std::string& variable : environment)
      env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
    execve("/bin/sh", const_cast<char* const*>(argv), env.data());
    _exit(127);
  }
  std::string received;
  if (child < 0) return received;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the child has closed its side
    received.append(buffer, static_cast<std::size_t>(got));
  }
  close(master);
  waitpid(child, nullptr, 0);
  return received;
}

// Where the bytes hold what a terminal must never be sent: ESC (so no CSI or OSC of 7 bits), BEL,
// and the C1 controls (CSI of 8 bits among them): in UTF-8 as characters, and as bytes that are
// no UTF-8; in an 8-bit charset as bytes.
std::string ControlsIn(const std::string& bytes, bool utf8) {
  std::string found;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    std::size_t length = 1;
    bool control = byte == 0x1B || byte == 0x07 || (!utf8 && byte >= 0x80 && byte < 0xA0);
    if (utf8 && byte >= 0x80) {
      const char32_t codePoint = DecodeUtf8(bytes, i, length);
      control = (codePoint >= 0x80 && codePoint < 0xA0) || (codePoint == 0xFFFD && length == 1);
    }
    if (control) found += "byte " + std::to_string(i) + "; ";
    i += length;
  }
  return found;
}

TEST_F(TextContractE2e, NothingRawReachesATerminal) {
  const std::string hostile =
      "\x1B]0;pwned\x07\x1B[2J \x9B"
      "31m \xC2\x9B"
      "32m \x90q\x1B\\";
  // A plain list, a CP437 tag file and a UTF-8 tag file holding the sequences, and a file name
  // holding them.
  dir_.Write("list", "one " + hostile + "\n");
  dir_.Write("C.TAG", "two " + hostile + "\r\n");
  dir_.Write("U.TAG",
             "three \x1B]0;pwned\x07 \xC2\x9B"
             "31m \u00E9\n");
  const std::string name = "n\x1B]0;x\x07\x9B\xC2\x9B";
  dir_.Write(name + ".TAG", "four\r\nfour\r\n");
  const std::vector<std::string> commands = {
      "$R import list C.TAG U.TAG",
      "$R export C.TAG U.TAG",
      "$R pick C.TAG",
      "$R pick U.TAG",
      "$R dups .",
      "$R stats .",
      "$R export \"$(printf 'gone\\033]0;x\\007\\233\\302\\233')\"",
      "$R add \"$(printf 'no\\033]0;x\\007\\233/A.TAG')\" word",
      "$R import -o U.TAG list",
      "$R \"$(printf -- '--bad\\033]0;x\\007\\233\\302\\233')\"",
      "$R pick \"$(printf -- '-\\033]0;x\\007')\" C.TAG",
  };
  for (const std::string& locale :
       {std::string(kUtf8Locale), std::string(kLatin1Locale), std::string()}) {
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "R=" + std::string(RAVUZER_EXE),
                                            "LOCPATH=" + locales_->Path()};
    if (!locale.empty()) environment.push_back("LC_ALL=" + locale);
    for (const std::string& command : commands) {
      const std::string received = OnATerminal(dir_.Path(), command, environment);
      EXPECT_EQ(ControlsIn(received, locale != kLatin1Locale), "")
          << locale << ": " << command << ":\n"
          << received;
      EXPECT_FALSE(received.empty()) << command;  // it did run
    }
  }
  // The text itself arrives, its controls as visible stand-ins.
  const std::vector<std::string> environment = {"PATH=/usr/bin:/bin",
                                                "R=" + std::string(RAVUZER_EXE)};
  EXPECT_NE(OnATerminal(dir_.Path(), "$R export U.TAG", environment)
                .find("three \u2190]0;pwned\u2022 \uFFFD31m \u00E9"),
            std::string::npos);
}

}  // namespace
