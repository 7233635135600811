// ravuzer import - : standard input is spooled and read back in windows, holding only the sayings
// it keeps; whatever stands on a window's edge, it must come out as the same text from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli/command_fixture.h"
#include "cli/repeated_input.h"
#include "taglist/source_text.h"

namespace {

namespace fs = std::filesystem;

// The messages of a run from the file "source" as they are from standard input.
std::string AsFromInput(std::string err) {
  for (std::size_t at; (at = err.find("source:")) != std::string::npos;)
    err.replace(at, 6, "standard input");
  return err;
}

// Each source through standard input with windows of every size up to past its length, to
// standard output, into a new tag file and into a CP437 one that holds a saying already: the
// exit, output, messages and file must be those of the same bytes read from a file.
TEST_F(CommandTest, ImportOfStandardInputIsTheSameOnEveryWindowEdge) {
  const std::string euroRepeats = [] {
    std::string text;
    for (int k = 0; k < 14; ++k) text += (k % 2 ? "5 \u20AC\r\n" : "x\r\n5 \u20AC\r\n");
    return text;
  }();
  const struct {
    const char* name;
    std::string source;
  } cases[] = {
      {"plain list, CR LF and CR, repeats cleaned and refused",
       "one\r\ntwo\r\none\r\n  ONE \r\nthree\rfour\ncaf\u00E9\r\n5 \u20AC\r\nx\x08_y\r\n5 "
       "\u20AC\r\nx\x08_y\r\nkeep\r\ncaf\u00E9\r\nlast"},
      {"fortune file, % lines of every end, one at the very end",
       "a\r\nb\r\n%\r\nc\n%\n\u00E9t\u00E9\r\n%\r\n a\r\n b\r\n%\n\u20AC\n%\n\u20AC\r%\ra\r\nb\n%"},
      {"a % line only at the end, before NULs", std::string("x\ny\nx\n%\0\0", 9)},
      {"a % then a NUL inside: binary", std::string("x\n%\0y\n", 6)},
      {"8-bit text after UTF-8 is CP437", "caf\u00E9\ncaf\u00E9\n\xE9t\xE9\ncaf\u00E9\n"},
      {"many refusals, repeats among them", euroRepeats + "y\n5 \u20AC\n"},
  };
  for (const auto& c : cases) {
    dir.Write("source", c.source);
    const std::string target = "banner\r\nkeep\r\n";
    const struct {
      std::vector<std::string> fromFile, fromInput;
    } runs[] = {
        {{"import", "source"}, {"import", "-"}},
        {{"import", "-o", "NEW.TAG", "source"}, {"import", "-o", "NEW.TAG", "-"}},
        {{"import", "-o", "C.TAG", "source"}, {"import", "-o", "C.TAG", "-"}},
    };
    for (const auto& run : runs) {
      dir.Write("C.TAG", target);
      fs::remove(dir / "NEW.TAG");
      const CommandResult want = RunWords(run.fromFile);
      const std::string wantNew = fs::exists(dir / "NEW.TAG") ? dir.Read("NEW.TAG") : "";
      const std::string wantTag = dir.Read("C.TAG");
      for (std::size_t window = 1; window <= c.source.size() + 2; ++window) {
        const SpoolWindow spool(window);
        dir.Write("C.TAG", target);
        fs::remove(dir / "NEW.TAG");
        CommandSetting input;
        input.input = c.source;
        const CommandResult got = RunWords(run.fromInput, input);
        const std::string where =
            std::string(c.name) + ", " + run.fromInput[1] + ", window " + std::to_string(window);
        EXPECT_EQ(got.exitCode, want.exitCode) << where;
        EXPECT_EQ(got.out, want.out) << where;
        EXPECT_EQ(got.err, AsFromInput(want.err)) << where;
        EXPECT_EQ(fs::exists(dir / "NEW.TAG") ? dir.Read("NEW.TAG") : "", wantNew) << where;
        EXPECT_EQ(dir.Read("C.TAG"), wantTag) << where;
      }
    }
  }
  // What the runs above compare with, said once: repeats of a refused saying are named and
  // counted as every one of them was before.
  dir.Write("C.TAG", "banner\r\nkeep\r\n");
  const SpoolWindow spool(5);
  CommandSetting input;
  input.input = euroRepeats + "y\n5 \u20AC\n";
  const CommandResult got = RunWords({"import", "-o", "C.TAG", "-"}, input);
  std::string err;
  for (const int line : {2, 3, 5, 6, 8, 9, 11, 12, 14, 15})
    err += "ravuzer import: standard input:" + std::to_string(line) +
           ": C.TAG is CP437, which has no \u20AC; skipped\n";
  EXPECT_EQ(got.err, err + "ravuzer import: and 5 more sayings skipped\n");
  EXPECT_EQ(dir.Read("C.TAG"), "banner\r\nkeep\r\nx\r\ny\r\n");
}

// What is seen of a text given in parts, whatever is cut between them, is what is seen of it whole
// (its end NULs dropped): cut at every pair of places.
TEST(TextLookoutTest, SeesTheWholeTextWhateverItsParts) {
  using namespace std::string_literals;
  const std::string texts[] = {
      "a\n%\r\nb"s,
      "a\r%"s,
      "%"s,
      "x%\n"s,
      "a\n%x\n%%\n"s,
      "%\0\0"s,
      "a\n%\0b"s,
      "\0a"s,
      "caf\u00E9\n"s,
      "\u20AC\U0001F600"s,
      "\xE9t\xE9\n"s,
      "ok\xC3"s,
      "\x80"
      "abc"s,
      "\xE2\x82\x41"s,
      "\u00E9\0\0"s,
  };

  for (const std::string& whole : texts) {
    std::string dropped = whole;
    while (!dropped.empty() && dropped.back() == '\0') dropped.pop_back();
    const TextLook want = LookAtText(dropped);
    for (std::size_t one = 0; one <= whole.size(); ++one)
      for (std::size_t two = one; two <= whole.size(); ++two) {
        TextLookout lookout;
        lookout.Add(std::string_view(whole).substr(0, one));
        lookout.Add(std::string_view(whole).substr(one, two - one));
        lookout.Add(std::string_view(whole).substr(two));
        const TextLook got = lookout.Look();
        const std::string where =
            "\"" + whole + "\" cut at " + std::to_string(one) + ", " + std::to_string(two);
        EXPECT_EQ(got.valid, want.valid) << where;
        EXPECT_EQ(got.wide, want.wide) << where;
        EXPECT_EQ(got.nul, want.nul) << where;
        // Where a NUL is inside, the text is binary and no fortune file, whatever this says.
        if (!want.nul) {
          EXPECT_EQ(lookout.Separator(), HasSeparatorLine(dropped)) << where;
        }
        EXPECT_EQ(lookout.Size(), dropped.size()) << where;
        EXPECT_EQ(lookout.Given(), whole.size()) << where;
      }
  }
}

// 96 MB of one line repeated through a pipe keeps one saying, and holds a few windows' worth
// (windows of 1 MB here), not the input.
TEST_F(CommandTest, ImportOfStandardInputHoldsWhatItKeeps) {
#ifdef RAVUZER_SANITIZED_MEMORY
  GTEST_SKIP() << "the sanitizers' memory is no measure of the program's";
#endif
  const SpoolWindow spool(std::size_t{1} << 20);
  const long before = ResidentKb();
  const ChildRun run = RunOnRepeatedLine(
      {"import", "-"}, 96 * 16, [out = std::string()](std::string_view bytes, bool end) mutable {
        out += bytes;
        return !end || out == kRepeatedLine;
      });
  EXPECT_TRUE(run.done);
  EXPECT_LT(run.peakKb - before, 24 * 1024)
      << "peak " << run.peakKb << " kB, " << before << " kB before";
}

}  // namespace
