#include "shell/options.h"

#include <string_view>

#include "cli/commands.h"

#ifndef RAVUZER_VERSION
#define RAVUZER_VERSION "unknown"
#endif

namespace {

// Short enough to stand whole in a terminal of 24 rows; the man page has the rest.
const char* const kUsage =
    "Usage: ravuzer [/43 | /50] [DIRECTORY/ | TAGFILE]\n"
    "       ravuzer COMMAND [OPTION...] ARGUMENT...\n"
    "       ravuzer --help | --version\n"
    "\n"
    "Keeps tag files: plain-text files of one-line sayings, one per line. Pick one\n"
    "from the main menu to edit, find, replace, tag and sort its sayings; saving\n"
    "keeps the previous version as NAME.BAK. DIRECTORY/ (ending in /) is where the\n"
    "tag files are; a TAGFILE opens in the editor at once. /43 or /50 makes F2\n"
    "switch to 43 or 50 rows (50 without one).\n"
    "  --encoding=cp437|utf-8   read every tag file in this encoding\n"
    "  -h, --help, -V, --version   show this help, or the version, and exit\n"
    "Commands, which need no terminal (a PATH is a tag file or a directory of them):\n"
    "  pick [-m TEXT] [-n N] [-o FILE] PATH...   print a saying chosen at random that\n"
    "        holds TEXT (? any character; case ignored unless TEXT begins with ^)\n"
    "        and is at most N columns wide; -o writes it to FILE in one piece\n"
    "  add FILE TEXT...   add each TEXT (- reads lines) unless already there\n"
    "  dups [--delete] PATH...   show, or remove, sayings that stand more than once\n"
    "  stats PATH...   sayings, duplicates, lengths, encoding and line ends\n"
    "  import [-o FILE] SOURCE...   fortune files and plain lists as sayings\n"
    "  export [--fortune] PATH...   the sayings one a line, or as a fortune file\n"
    "Exit status: 0 done, 1 nothing to do, 2 usage error, 3 a file could not be read\n"
    "or written. RAVUZER.SCR is read from the working directory or the installed\n"
    "share/ravuzer, SM0.CFG to SM9.CFG from the working directory. See ravuzer(1).\n";

constexpr std::string_view kEncodingOption = "--encoding";

OptionsResult Answered(const std::string& text) {
  OptionsResult result;
  result.handled = true;
  result.out = text;
  return result;
}

OptionsResult Refused(const std::string& message) {
  OptionsResult result;
  result.handled = true;
  result.exitCode = 2;
  result.err = "ravuzer: " + message + "\nTry 'ravuzer --help' for more.\n";
  return result;
}

std::optional<Encoding> EncodingNamed(std::string name) {
  for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  if (name == "cp437") return Encoding::kCp437;
  if (name == "utf-8" || name == "utf8") return Encoding::kUtf8;
  return std::nullopt;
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
      result.rest.insert(result.rest.end(), from, args.end());
      break;
    }
    if (arg == "--help" || arg == "-h") return Answered(kUsage);
    if (arg == "--version" || arg == "-V")
      return Answered(std::string("ravuzer ") + RAVUZER_VERSION + "\n");
    if (arg.starts_with(kEncodingOption)) {
      const std::string_view value = std::string_view(arg).substr(kEncodingOption.size());
      if (!value.starts_with("="))
        return Refused("use --encoding=cp437 or --encoding=utf-8 (one word, with '=')");
      const std::optional<Encoding> encoding = EncodingNamed(std::string(value.substr(1)));
      if (!encoding)
        return Refused("unknown encoding '" + std::string(value.substr(1)) +
                       "': use --encoding=cp437 or --encoding=utf-8");
      result.encoding = encoding;
      continue;
    }
    if (result.rest.empty() && IsCommandWord(arg)) command = true;
    if (!command && arg.size() > 1 && arg[0] == '-') return Refused("unknown option '" + arg + "'");
    result.rest.push_back(arg);
  }
  return result;
}
