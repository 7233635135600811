// The command line's find and the editor's F find the same sayings in the same files.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/sayings.h"
#include "shell/editor_commands.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"

namespace {

// The line numbers `ravuzer find TEXT PATH` prints.
std::set<int64_t> LinesFound(const std::string& text, const std::string& path) {
  // What the command writes is gathered here; its error text is dropped and no standard input is
  // offered, so only the printed rows count.
  std::string out;
  const CommandRun run{
      .name = "find",
      .args = {text, path},
      .encoding = std::nullopt,
      .writeOut =
          [&](std::string_view bytes) {
            out += bytes;
            return true;
          },
      .writeErr = [](std::string_view) {},
      .readInPart = [](std::string&) { return false; },
      .randomSeed = std::nullopt,
  };
  RunCommand(run);
  // A row starts with the path and one separator, then the line number. The path is skipped by its
  // length, so a colon inside it does no harm, and stoll stops at the first character that is no
  // digit.
  std::set<int64_t> lines;
  std::istringstream in(out);
  for (std::string row; std::getline(in, row);)
    lines.insert(std::stoll(row.substr(path.size() + 1, row.find(':', path.size() + 1))));
  return lines;
}

TEST(FindCommand, FindsWhatTheEditorsSearchTags) {
  TempDir dir;
  const std::string cp437 = dir / "A.TAG", utf8 = dir / "B.TAG";
  dir.Write("A.TAG", File({"Smith's hat", "a SMYTH", "smooth", "Caf\x82 au lait", "CAF\x90", "?",
                           "two  blanks", "s?th"}));
  dir.Write("B.TAG",
            "Stra\xC3\x9F"
            "e\ncaf\xC3\xA9\nCAF\xC3\x89\ne\xCC\x81t\xC3\xA9\nSMITH\n");
  for (const std::string& path : {cp437, utf8}) {
    TagFileLines file;
    ASSERT_EQ(ReadLines(path, std::nullopt, file), 0);
    for (const std::string text : {"sm?th", "^SM", "caf", "?", "a ", "  ", "t\xC3\xA9", "s?th"}) {
      // For the command a leading ^ asks for exact case; the editor's search takes that as a flag.
      // "^SM" becomes "SM" with ignoreCase false, so it tags "a SMYTH" but not "Smith's hat".
      const bool ignoreCase = text[0] != '^';
      const std::string typed = ignoreCase ? text : text.substr(1);
      std::string inFile;
      char32_t refused = 0;
      std::u32string chars;
      ASSERT_TRUE(DecodeLocaleText(typed, Charset::kUtf8, chars));
      // Stays empty when the file's encoding cannot hold the text; the command must then find
      // nothing either.
      std::set<int64_t> tagged;
      if (EncodeForFile(chars, file.list.format.encoding, inFile, refused)) {
        TagMatches(file.list, inFile, ignoreCase);
        for (std::size_t line = 1; line <= file.lines; ++line)
          if (file.list.tagged[line - 1] != 0 && IsSaying(file.list.Get(line)))
            tagged.insert(static_cast<int64_t>(line));
      }
      EXPECT_EQ(LinesFound(text, path), tagged) << path << " " << text;
    }
  }
}

}  // namespace
