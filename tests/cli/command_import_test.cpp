// ravuzer import and export: fortune files and plain lists in UTF-8 or CP437 with any line ends
// become sayings without duplicates, on standard output or added to a tag file saved with its
// backup; export writes them back one a line or as a fortune file, and import reads that back.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "cli/command_fixture.h"
#include "cli/export.h"
#include "cli/import.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCleanedOne =
    "ravuzer import: 1 saying held control characters: overstrikes became their letters, tabs "
    "blanks, and the others were dropped\n";

TEST_F(CommandTest, ImportReadsFortuneFilesAndPlainLists) {
  struct Case {
    std::string name;
    std::string source;
    std::string out;  // standard output: the sayings in the locale's charset, one a line
    std::string err = "";
  } cases[] = {
      {"fortune, LF", "First one\n%\nTwo lines\n  joined\n%\nLast\n%\n",
       "First one\nTwo lines joined\nLast\n"},
      {"fortune, CR LF, no % at the end, blank lines and tabs",
       "%\r\n\tA poem\r\n\r\n\t\t-- Its\tauthor  \r\n%\r\n%\r\n \r\nEnd",
       "A poem -- Its author\nEnd\n", kCleanedOne},
      {"fortune, CR alone", "One\r%\rTwo\r", "One\nTwo\n"},
      {"a % with more on its line is text", "50%\n% off\n%\nNext\n", "50% % off\nNext\n"},
      {"plain list, mixed line ends", "One\nTwo\r\n\r\nThree\rFour", "One\nTwo\nThree\nFour\n"},
      {"plain list: no banner, no blank, no \"?\"",
       "Scribblemark 2, your way to one-liner stardom\r\n   \r\n?\r\nKept\r\n", "Kept\n"},
      {"duplicates left out, the first kept", "Same\nother\n  SAME \nOther\n", "Same\nother\n"},
      {"UTF-8", "Caf\u00E9\n5 \u20AC\n", "Caf\u00E9\n5 \u20AC\n"},
      {"8-bit text is CP437", "Caf\x82 \xC9\xBB\n", "Caf\u00E9 \u2554\u2557\n"},
  };
  for (const Case& c : cases) {
    dir.Write("SOURCE", c.source);
    const CommandResult r = RunWords({"import", "SOURCE"});
    EXPECT_EQ(r.exitCode, kCommandDone) << c.name << ": " << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST_F(CommandTest, ImportMakesANewTagFileInCp437WhenItHoldsEverySaying) {
  struct Case {
    std::string source;
    std::string file;
  } cases[] = {
      {"Caf\u00E9\n\u2554\u2557\n", "Caf\x82\r\n\xC9\xBB\r\n"},
      {"Caf\u00E9\n5 \u20AC\n", "Caf\u00E9\r\n5 \u20AC\r\n"},
      {"Caf\x82\n", "Caf\x82\r\n"},
  };
  for (const Case& c : cases) {
    dir.Write("SOURCE", c.source);
    fs::remove(dir / "NEW.TAG");
    const CommandResult r = RunWords({"import", "-o", "NEW.TAG", "SOURCE"});
    EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
    EXPECT_EQ(dir.Read("NEW.TAG"), kBannerCrLf + c.file);
  }
}

TEST_F(CommandTest, ImportAddsToATagFileWithoutDuplicates) {
  const std::string before = kBannerCrLf + "Already here\r\n";
  dir.Write("A.TAG", before);
  dir.Write("one.txt", "ALREADY HERE\nNew from one\n");
  dir.Write("two", "new FROM one\n%\nNew from two\n%\n");
  CommandSetting setting;
  setting.input = "From input\n";
  const CommandResult r = RunWords({"import", "-o", "A.TAG", "one.txt", "two", "-"}, setting);
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(dir.Read("A.TAG"), before + "New from one\r\nNew from two\r\nFrom input\r\n");
  EXPECT_EQ(dir.Read("A.BAK"), before);

  // Again: nothing is new, nothing is written.
  const CommandResult again = RunWords({"import", "-o", "A.TAG", "one.txt", "two"});
  EXPECT_EQ(again.exitCode, kNothingToDo);
  EXPECT_EQ(again.err, "ravuzer import: nothing new to import into A.TAG\n");
  EXPECT_EQ(dir.Read("A.BAK"), before);

  // A new file is made as the editor makes one, with the banner line first.
  EXPECT_EQ(RunWords({"import", "-o", "NEW.TAG", "one.txt"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("NEW.TAG"), kBannerCrLf + "ALREADY HERE\r\nNew from one\r\n");
  EXPECT_FALSE(dir.Exists("NEW.BAK"));

  // A file of any name takes them in its own format, its backup beside it.
  dir.Write("taglines.txt", "Mine\n");
  EXPECT_EQ(RunWords({"import", "-o", "taglines.txt", "two"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("taglines.txt"), "Mine\nnew FROM one\nNew from two\n");
  EXPECT_EQ(dir.Read("taglines.BAK"), "Mine\n");
}

TEST_F(CommandTest, ImportSkipsAndNamesWhatTheTagFileCannotHold) {
  const std::string before = kBannerCrLf + "Old\r\n";
  dir.Write("A.TAG", before);
  std::string many;
  for (int i = 0; i < 12; ++i) many += "price " + std::to_string(i) + " \u20AC\n";
  dir.Write("euros", "Fine\n" + many + "Also fine\n");
  const CommandResult r = RunWords({"import", "-o", "A.TAG", "euros"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_NE(r.err.find("ravuzer import: euros:2: A.TAG is CP437, which has no \u20AC; skipped\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ravuzer import: euros:11: A.TAG"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("euros:12:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ravuzer import: and 2 more sayings skipped\n"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("A.TAG"), before + "Fine\r\nAlso fine\r\n");
  EXPECT_EQ(dir.Read("A.BAK"), before);
}

// Unix text from a fortune file or a plain list: overstrikes become their letters, a tab a
// blank, other controls go, counted in one line; a binary source is skipped with a message; a
// tag file's control bytes are glyphs and stay.
TEST_F(CommandTest, ImportCleansControlCharactersAndSkipsBinaryFiles) {
  dir.Write("computers",
            "B\bBo\bol\bld and _\bu_\bn_\bd_\be_\br and o\b_v\b_e\b_r\n%\n"
            "Ring \x07the bell\ttab\x0c\x1B]0;title\x1B\\ done\n%\nPlain one\n%\n");
  dir.Write("law.dat", std::string("\0\0\0\x02\0\0\0\x01garbage\n", 16));
  dir.Write("U.TAG", "Glyph \x01 and\ttab\r\n");
  const CommandResult r = RunWords({"import", "computers", "law.dat", "U.TAG"});
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(r.out,
            "Bold and under and over\nRing the bell tab]0;title\\ done\nPlain one\n"
            "Glyph \u263A and\u25CBtab\n");
  EXPECT_EQ(r.err,
            "ravuzer import: law.dat: a binary file (it holds NUL bytes), skipped\n"
            "ravuzer import: 2 sayings held control characters: overstrikes became their "
            "letters, tabs blanks, and the others were dropped\n");
  // NULs at the end are no reason to refuse a file.
  dir.Write("padded", std::string("Padded\n\0\0", 9));
  EXPECT_EQ(RunWords({"import", "padded"}).out, "Padded\n");
}

TEST_F(CommandTest, ImportExitCodes) {
  dir.Write("A.TAG", "x\r\n");
  dir.Write("empty", "");
  fs::create_directory(dir / "adir");
  struct Case {
    std::vector<std::string> words;
    int exitCode;
    std::string err;
  } cases[] = {
      {{"import"}, kUsageError, "ravuzer import: no SOURCE given\n"},
      {{"import", "-o"}, kUsageError, "ravuzer import: -o needs a value\n"},
      {{"import", "-o", "adir", "A.TAG"}, kCommandFailed, "ravuzer import: adir: is a directory\n"},
      {{"import", "--fortune", "A.TAG"}, kUsageError, "ravuzer import: unknown option"},
      {{"import", "empty"}, kNothingToDo, "ravuzer import: nothing to import\n"},
      {{"import", "GONE"}, kCommandFailed, "ravuzer import: GONE: file not found\n"},
      {{"import", "adir"}, kCommandFailed, "ravuzer import: adir: is a directory\n"},
  };
  for (const Case& c : cases) {
    const CommandResult r = RunWords(c.words);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(CommandTest, ExportPrintsSayingsAndImportReadsThemBack) {
  // The banner, the blank line and "?" are no sayings; a saying of a lone "%" must stay one.
  const std::string tags = kBannerCrLf + "Caf\x82 \xC9\xCD\xBB\r\n\r\n?\r\n%\r\nLast  one\r\n";
  dir.Write("A.TAG", tags);
  dir.Write("B.TAG", "From b\r\n");
  const CommandResult plain = RunWords({"export", "A.TAG", "B.TAG"});
  EXPECT_EQ(plain.exitCode, kCommandDone);
  EXPECT_EQ(plain.out, "Café ╔═╗\n%\nLast  one\nFrom b\n");
  const CommandResult fortune = RunWords({"export", "--fortune", "A.TAG", "B.TAG"});
  EXPECT_EQ(fortune.out, "Café ╔═╗\n%\n% \n%\nLast  one\n%\nFrom b\n%\n");
  // In a charset that cannot hold them, nothing is written, and the message says where.
  CommandSetting ascii;
  ascii.charset = Charset::kLocale;  // the tests run in the C locale: ASCII only
  const CommandResult refused = RunWords({"export", "B.TAG", "A.TAG"}, ascii);
  EXPECT_EQ(refused.exitCode, kCommandFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "ravuzer export: 1 saying cannot be written in ANSI_X3.4-1968, the locale's "
            "character set (A.TAG:2); nothing was written: a UTF-8 locale (such as "
            "LC_ALL=C.UTF-8) writes every character\n");

  // Read back, the fortune file gives the sayings it came from, byte for byte in CP437, and
  // made into a tag file again, its export is the export of the originals.
  dir.Write("fortunes", fortune.out);
  EXPECT_EQ(RunWords({"import", "fortunes"}).out, plain.out);
  EXPECT_EQ(RunWords({"import", "-o", "BACK.TAG", "fortunes"}).exitCode, kCommandDone);
  EXPECT_EQ(RunWords({"export", "BACK.TAG"}).out, plain.out);
  // So does a plain list (whose lines could not hold a lone "%" saying: that makes a fortune
  // file of it).
  dir.Write("C.TAG", "\x01 Caf\x82 \xC9\xCD\xBB\r\nLast  one\r\n");
  dir.Write("plain.txt", RunWords({"export", "C.TAG"}).out);
  EXPECT_EQ(RunWords({"import", "-o", "C2.TAG", "plain.txt"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("C2.TAG"), kBannerCrLf + "\x01 Caf\x82 \xC9\xCD\xBB\r\nLast  one\r\n");
}

TEST_F(CommandTest, ExportExitCodes) {
  dir.Write("BARE.TAG", kBannerCrLf);
  const CommandResult none = RunWords({"export", "BARE.TAG"});
  EXPECT_EQ(none.exitCode, kNothingToDo);
  EXPECT_EQ(none.err, "ravuzer export: no saying to export\n");
  EXPECT_EQ(RunWords({"export"}).exitCode, kUsageError);
  EXPECT_EQ(RunWords({"export", "--fortunes", "BARE.TAG"}).exitCode, kUsageError);
  EXPECT_EQ(RunWords({"export", "GONE.TAG"}).exitCode, kCommandFailed);
  // Standard output that cannot be written is a failure, not a success.
  dir.Write("A.TAG", "x\r\n");
  CommandResult full;
  const CommandRun run{
      .name = "export",
      .args = {"A.TAG"},
      .encoding = std::nullopt,
      .charset = Charset::kUtf8,
      .writeOut =
          [](std::string_view) {
            errno = EPIPE;
            return false;
          },
      .writeErr = [&](std::string_view bytes) { full.err += bytes; },
      .readInPart =
          [](std::string& bytes) {
            bytes.clear();
            return true;
          },
      .randomSeed = std::nullopt,
      .cacheDir = "",
  };
  EXPECT_EQ(RunCommand(run), kCommandFailed);
  EXPECT_EQ(full.err, "ravuzer export: cannot write to standard output: Broken pipe\n");
}

// A source of megabytes is read in parts on several cores, each holding its sayings in its own
// bytes: sayings, repeats and line numbers must come out as from one piece, whatever line end or
// long run of lines stands at a cut, from a file or from standard input.
TEST_F(CommandTest, ImportReadsALargeSourceAsOnePiece) {
  for (const bool fortune : {false, true}) {
    std::string source, out, file = kBannerCrLf;
    std::size_t line = 1, euroLine = 0;
    const char* ends[] = {"\n", "\r\n", "\r"};
    auto put = [&](const std::string& text, std::size_t k) {
      source += text + ends[k % 3];
      ++line;
    };
    auto saying = [&](const std::string& first, const std::string& second, std::size_t k) {
      if (first.find("\u20AC") != std::string::npos) euroLine = line;
      put(first, k);
      if (fortune) {
        put(second, k + 1);
        put("%", k + 2);
      }
    };
    auto expect = [&](std::string text) {
      out += text + "\n";
      for (std::size_t at; (at = text.find("\u00E9")) != std::string::npos;)
        text.replace(at, 2, "\x82");
      file += text + "\r\n";
    };
    for (std::size_t k = 0; k < 220000; ++k) {
      const std::string n = std::to_string(1000000 + k).substr(1);
      const std::string first = "Saying " + n + (k % 7 == 0 ? " caf\u00E9" : "");
      saying(first, "goes on " + n, k);
      expect(fortune ? first + " goes on " + n : first);
      if (k == 100000) {
        // Lines that hold no saying, more than a byte can count, and a saying of as many lines.
        for (int blank = 0; blank < 300; ++blank) put("  ", k);
        if (fortune) {
          std::string joined;
          for (int part = 0; part < 300; ++part) {
            put("x" + std::to_string(part), k + part);
            joined += (part ? " x" : "x") + std::to_string(part);
          }
          put("%", k);
          expect(joined);
        }
        saying("5 \u20AC", "each", k);
        out += fortune ? "5 \u20AC each\n" : "5 \u20AC\n";
      }
    }
    // Repeats of sayings from the first part, told apart by case and blanks only.
    saying("SAYING 000000 CAF\u00C9", "GOES ON 000000", 0);
    saying("  Saying 000001  ", "goes on 000001", 1);
    ASSERT_GT(source.size(), std::size_t{3} << 20);
    dir.Write("source", source);

    const std::string name = fortune ? "fortune" : "plain list";
    const CommandResult fromFile = RunWords({"import", "source"});
    EXPECT_EQ(fromFile.exitCode, kCommandDone) << name << ": " << fromFile.err;
    EXPECT_TRUE(fromFile.out == out) << name;
    CommandSetting input;
    input.input = source;
    const CommandResult fromInput = RunWords({"import", "-"}, input);
    EXPECT_TRUE(fromInput.out == out) << name;

    dir.Write("A.TAG", kBannerCrLf);
    fs::remove(dir / "A.BAK");
    const CommandResult into = RunWords({"import", "-o", "A.TAG", "source"});
    EXPECT_EQ(into.exitCode, kCommandDone) << name << ": " << into.err;
    EXPECT_EQ(into.err, "ravuzer import: source:" + std::to_string(euroLine) +
                            ": A.TAG is CP437, which has no \u20AC; skipped\n")
        << name;
    EXPECT_TRUE(dir.Read("A.TAG") == file) << name;
  }
}

TEST_F(CommandTest, ImportAndExportOfUtf8TagFiles) {
  const std::string before = "\u65E5\u672C\n";
  dir.Write("U.TAG", before);
  dir.Write("src", "5 \u20AC\n%\n\u65E5\u672C\n%\n");
  EXPECT_EQ(RunWords({"import", "-o", "U.TAG", "src"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("U.TAG"), before + "5 \u20AC\n");
  EXPECT_EQ(RunWords({"export", "--fortune", "U.TAG"}).out, "\u65E5\u672C\n%\n5 \u20AC\n%\n");
}

}  // namespace
