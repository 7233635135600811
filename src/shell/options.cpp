/*
 * Sorts the command line into one OptionsResult: either a finished answer, with its text and exit
 * code, or the words left over for the program or a command. HandleOptions walks the words once
 * from left to right, and the first word that calls for an answer or a refusal ends the walk.
 * Refusals go through Refused, and nothing is printed here: the text travels back in out and err.
 */
#include "shell/options.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "cli/commands.h"

#ifndef RAVUZER_VERSION
// Lets the file compile when the build defines no version; --version then answers "ravuzer
// unknown".
#define RAVUZER_VERSION "unknown"
#endif

namespace {

// Short enough to stand whole in a terminal of 24 rows; the man page has the rest.
const char* const kUsage =
    "Usage: ravuzer [/43 | /50] [DIRECTORY | TAGFILE]\n"
    "       ravuzer COMMAND [OPTION...] ARGUMENT...\n"
    "       ravuzer -h | --help | -V | --version\n"
    "\n"
    "Keeps tag files: plain-text files of one-line sayings, one per line. Pick one\n"
    "from the main menu to edit, find, replace, tag and sort its sayings; saving\n"
    "keeps the previous version as NAME.BAK. DIRECTORY (/ at its end or not) holds\n"
    "the tag files; a TAGFILE opens in the editor; F2 switches to 50 rows (or /43).\n"
    "  --encoding=E   read and write tag files in E: cp437, utf-8, latin1, koi8-r...\n"
    "Commands (a PATH is a tag file, a directory of them or - for standard input;\n"
    "'ravuzer COMMAND --help' tells more; only take asks, on the terminal):\n"
    "  pick [-cef] [-m TEXT] [-l N] [-n N] [-o FILE] [N%] PATH...   a saying at\n"
    "        random, of TEXT, at least -l and at most -n columns, as fortune picks\n"
    "  add FILE TEXT...   add each TEXT (- reads lines) unless already there\n"
    "  dups [--delete] PATH...   show, or remove, sayings that stand more than once\n"
    "  stats PATH...   sayings, duplicates, lengths, encoding and line ends\n"
    "  import [-o FILE] SOURCE...   fortune files and plain lists as sayings\n"
    "  export [--fortune] PATH...   the sayings one a line, or as a fortune file\n"
    "  find TEXT PATH...   every saying holding TEXT (as -m), as FILE:LINE:SAYING\n"
    "  take [--first] FILE   a saying of the mail on standard input, chosen, to FILE\n"
    "Exit status: 0 done, 1 nothing to do, 2 usage error, 3 a file could not be read\n"
    "or written. Colour sets SM0.CFG to SM9.CFG: here, in ~/.config/ravuzer or in the\n"
    "installed share/ravuzer; RAVUZER.SCR: here or in share/ravuzer. See ravuzer(1).\n";

// Kept without the "=", so that a bare --encoding is recognised too and gets its own hint instead
// of "unknown option".
constexpr std::string_view kEncodingOption = "--encoding";

OptionsResult Answered(const std::string& text) {
  OptionsResult result;
  result.handled = true;
  result.out = text;
  return result;
}

// The message comes without a final newline and may hold several lines; the program's name goes
// before the first one alone.
OptionsResult Refused(const std::string& message) {
  OptionsResult result;
  result.handled = true;
  result.exitCode = 2;
  result.err = "ravuzer: " + message + "\nTry 'ravuzer --help' for more.\n";
  return result;
}

// A word that can only have been meant as a command: lower-case letters alone, naming nothing in
// the working directory (a file or directory of that name opens as the program's argument).
bool MeantAsCommand(const std::string& word) {
  // An empty word would pass the letter loop below without a single test and be taken for a
  // command.
  if (word.empty()) return false;
  for (const char c : word)
    if (c < 'a' || c > 'z') return false;
  // With an error_code a failed lookup does not throw, and symlink_status does not follow links,
  // so a dangling link still counts as a name that exists.
  std::error_code error;
  return !std::filesystem::exists(std::filesystem::symlink_status(word, error));
}

OptionsResult UnknownCommand(const std::string& word) {
  std::string message = "'" + word + "' is not a command, nor a file or directory here";
  const std::string nearest = NearestCommandWord(word);
  if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
  return Refused(message + "\nThe commands: " + CommandWordList() + ".");
}

// These begin with "/", so the test for "-" lets them through; HandleOptions keeps them in rest
// but does not count them as the first word.
bool IsRowSwitch(const std::string& word) {
  return word == "/43" || word == "/50";
}

}  // namespace

OptionsResult HandleOptions(const std::vector<std::string>& args) {
  OptionsResult result;
  bool command = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // A command takes the "--" as the end of its own options; for the program it only ends
      // these, so that a directory may begin with "-".
      const auto from = args.begin() + static_cast<std::ptrdiff_t>(command ? i : i + 1);
      // "-- -old" leaves just "-old", while "pick -- -x" leaves "pick", "--" and "-x". Words
      // copied here skip the tests below, so an --encoding after "--" is passed on untouched.
      result.rest.insert(result.rest.end(), from, args.end());
      break;
    }
    // After the command word, --help is the command's own.
    if (!command && (arg == "--help" || arg == "-h")) return Answered(kUsage);
    if (!command && (arg == "--version" || arg == "-V"))
      return Answered(std::string("ravuzer ") + RAVUZER_VERSION + "\n");
    // Tested whether or not a command was seen: "pick --encoding=latin1 A.TAG" leaves "pick" and
    // "A.TAG" in rest.
    if (arg.starts_with(kEncodingOption)) {
      const std::string_view value = std::string_view(arg).substr(kEncodingOption.size());
      if (!value.starts_with("="))
        return Refused("use --encoding=NAME, such as --encoding=latin1 (one word, with '=')");
      // The "=" is known to be there, so substr(1) cannot throw; "--encoding=" hands on an empty
      // name.
      const std::optional<NamedEncoding> encoding = EncodingNamed(value.substr(1));
      if (!encoding)
        return Refused("unknown encoding '" + std::string(value.substr(1)) +
                       "': use cp437, utf-8 or a character set that iconv -l lists");
      // When the option is given twice the later value wins, though each one has to be valid.
      result.encoding = encoding;
      continue;
    }
    // Still true after "/50", so in "/50 fortunes" the word "fortunes" is checked as a possible
    // mistyped command.
    const bool first = std::none_of(result.rest.begin(), result.rest.end(),
                                    [](const std::string& word) { return !IsRowSwitch(word); });
    // A command has to be the first word kept; an --encoding before it does no harm, since that
    // never enters rest.
    if (result.rest.empty() && IsCommandWord(arg)) command = true;
    // A lone "-" has size 1 and passes as an ordinary word.
    if (!command && arg.size() > 1 && arg[0] == '-') return Refused("unknown option '" + arg + "'");
    if (!command && first && MeantAsCommand(arg)) return UnknownCommand(arg);
    result.rest.push_back(arg);
  }
  return result;
}
