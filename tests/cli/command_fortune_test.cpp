// Fortune files as what they are: every command reads a file that is not named *.TAG but has
// lines of a lone "%" (or a strfile index beside it) as its records; a *.TAG is always a tag
// file; a file with NUL bytes inside is binary.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cli/command_fixture.h"

namespace {

const std::string kPoems =
    "A poem\n  in two lines\n%\n%\nB\bBo\bol\bld one\n%\nThird\tone\n%\nA POEM in two lines\n";

TEST_F(CommandTest, EveryCommandReadsAFortuneFileAsItsRecords) {
  dir.Write("poems", kPoems);
  std::set<std::string> picked;
  for (uint64_t seed = 1; seed <= 60; ++seed) {
    CommandSetting setting;
    setting.seed = seed;
    const CommandResult r = RunWords({"pick", "poems"}, setting);
    ASSERT_EQ(r.exitCode, kCommandDone) << r.err;
    picked.insert(r.out);
  }
  EXPECT_EQ(picked, (std::set<std::string>{"A poem in two lines\n", "Bold one\n", "Third one\n",
                                           "A POEM in two lines\n"}));

  EXPECT_EQ(RunWords({"export", "poems"}).out,
            "A poem in two lines\nBold one\nThird one\nA POEM in two lines\n");
  // The places are the records' numbers.
  EXPECT_EQ(RunWords({"dups", "poems"}).out,
            "poems:1:A poem in two lines\npoems:4:A POEM in two lines\n");
  const CommandResult stats = RunWords({"stats", "poems"});
  EXPECT_EQ(stats.out.substr(stats.out.find('\n') + 1, 28), "       4          1        8");

  // --delete would write records back as lines: refused, the file as it was.
  const CommandResult remove = RunWords({"dups", "--delete", "poems"});
  EXPECT_EQ(remove.exitCode, kCommandFailed);
  EXPECT_EQ(remove.err,
            "ravuzer dups: poems: a fortune file; --delete changes tag files only, and none was "
            "changed\n");
  EXPECT_EQ(dir.Read("poems"), kPoems);
}

TEST_F(CommandTest, ATagFileIsNeverAFortuneFileNorBinary) {
  struct Case {
    std::string name, bytes, exported;
    int exitCode = kCommandDone;
  } cases[] = {
      {"A.TAG", "One\r\n%\r\nTwo\r\n", "One\n%\nTwo\n"},
      {"N.TAG", std::string("Nul\0inside\r\n", 12), "Nul inside\n"},
      {"one", "One line\nwith a strfile index\n", "One line with a strfile index\n"},
      {"list", "Lines\nof a list\n", "Lines\nof a list\n"},
      // A name holding "*" is no pattern: aXb.dat is not its index.
      {"a*b", "Lines\nof a list\n", "Lines\nof a list\n"},
      {"bin", std::string("\x02\0\0\0text\n", 9), "", kCommandFailed},
      {"padded", std::string("Padded\n\0\0\0", 10), "Padded\n"},
  };
  dir.Write("one.dat", std::string("\0\0\0\x02", 4));
  dir.Write("aXb.dat", std::string("\0\0\0\x02", 4));
  for (const Case& c : cases) {
    dir.Write(c.name, c.bytes);
    const CommandResult r = RunWords({"export", c.name});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.exported) << c.name;
    if (c.exitCode == kCommandFailed) {
      EXPECT_EQ(r.err, "ravuzer export: " + c.name + ": a binary file (it holds NUL bytes)\n");
    }
  }
}

// --encoding=latin1: the commands read a Latin-1 tag file or source, write into it in Latin-1
// and refuse a character Latin-1 has not, naming it.
TEST_F(CommandTest, CommandsReadAndWriteTheCharsetNamed) {
  const std::string before = "Caf\xE9\r\n";
  dir.Write("L.TAG", before);
  dir.Write("source",
            "Cr\xE8me br\xFBl\xE9"
            "e\n%\n\xC0 la carte\n");
  CommandSetting latin1;
  latin1.encoding = NamedEncoding(Encoding::kUtf8, "latin1");
  EXPECT_EQ(RunWords({"export", "L.TAG"}, latin1).out, "Caf\u00E9\n");
  EXPECT_EQ(RunWords({"import", "source"}, latin1).out,
            "Cr\u00E8me br\u00FBl\u00E9e\n\u00C0 la carte\n");

  const CommandResult refused = RunWords({"add", "L.TAG", "5 \u20AC"}, latin1);
  EXPECT_EQ(refused.exitCode, kCommandFailed);
  EXPECT_EQ(refused.err,
            "ravuzer add: L.TAG is LATIN1, which has no \u20AC: 5 \u20AC\n"
            "ravuzer add: nothing was added to L.TAG\n");
  EXPECT_EQ(dir.Read("L.TAG"), before);

  dir.Write("more", "Na\xEFve\n5 \xA4\n");  // \xA4: the euro in ISO-8859-15, ¤ in Latin-1
  const CommandResult imported = RunWords({"import", "-o", "L.TAG", "source", "more"}, latin1);
  EXPECT_EQ(imported.exitCode, kCommandDone) << imported.err;
  EXPECT_EQ(dir.Read("L.TAG"), before +
                                   "Cr\xE8me br\xFBl\xE9"
                                   "e\r\n\xC0 la carte\r\nNa\xEFve\r\n5 \xA4\r\n");
  EXPECT_EQ(dir.Read("L.BAK"), before);
  // A source that is no text in the charset named is refused, with nothing written.
  CommandSetting windows;
  windows.encoding = NamedEncoding(Encoding::kUtf8, "cp1252");
  dir.Write("bad", "abc\x81\n");
  const CommandResult bad = RunWords({"import", "bad"}, windows);
  EXPECT_EQ(bad.exitCode, kCommandFailed);
  EXPECT_EQ(bad.err, "ravuzer import: bad: not text in the encoding given (CP1252)\n");
}

}  // namespace
