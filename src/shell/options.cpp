#include "shell/options.h"

#include <string_view>

#include "shell/commands/commands.h"

#ifndef RAVUZER_VERSION
#define RAVUZER_VERSION "unknown"
#endif

namespace {

const char* const kUsage =
    "Usage: ravuzer [--encoding=ENC] [/43 | /50] [DIRECTORY/]\n"
    "       ravuzer [--encoding=ENC] COMMAND [OPTION...] ARGUMENT...\n"
    "       ravuzer --help | --version\n"
    "\n"
    "Keeps tag files: plain-text .TAG files of one-line sayings, one per line.\n"
    "Pick a tag file from the main menu and edit, find, replace, tag and sort its\n"
    "sayings; saving keeps the previous version as NAME.BAK.\n"
    "\n"
    "  DIRECTORY/  where the tag files are, ending in / (default: the working one)\n"
    "  /43, /50    make F2 switch to 43 or 50 rows (50 without a switch)\n"
    "  --encoding=cp437, --encoding=utf-8\n"
    "              read every tag file in this encoding instead of the one its\n"
    "              bytes show (for a CP437 file that happens to be valid UTF-8)\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Commands, for scripts and mail programs; none needs a terminal. A PATH is a\n"
    "tag file, or a directory for its *.TAG files. The banner line, blank lines\n"
    "and \"?\" are no sayings; sayings are the same when they differ only in case\n"
    "or in blanks at their ends.\n"
    "  pick [-m TEXT] [-n N] [-o FILE] PATH...\n"
    "      print one saying chosen at random, each as likely, among those that\n"
    "      hold TEXT (\"?\" is any character; case is ignored unless TEXT begins\n"
    "      with \"^\") and are at most N columns wide; -o writes it to FILE in one\n"
    "      piece instead, for a mail program that reads a signature file\n"
    "  add FILE.TAG TEXT...\n"
    "      add each TEXT (each line of standard input for \"-\") at the end of\n"
    "      FILE.TAG, but not one that is there already; a character the file\n"
    "      cannot hold stops it all; a new file starts with the banner line\n"
    "  dups [--delete] PATH...\n"
    "      show each saying that stands more than once, a line FILE:LINE:SAYING\n"
    "      for each place; --delete keeps the first place and removes the others\n"
    "  stats PATH...\n"
    "      for each file and for all: sayings, duplicates, shortest, longest and\n"
    "      mean length in characters, encoding and line ends\n"
    "  import [-o FILE.TAG] SOURCE...\n"
    "      fortune files (records between lines holding a lone \"%\") and plain\n"
    "      lists (a saying a line), UTF-8 or CP437, as sayings without duplicates:\n"
    "      added to FILE.TAG, or printed as the lines of a tag file\n"
    "  export [--fortune] PATH...\n"
    "      print the sayings one a line, or as a fortune file for strfile\n"
    "A file a command changes is saved as the editor saves it: whole or not at\n"
    "all, the previous version kept as NAME.BAK. Sayings print in the locale's\n"
    "character set (\"?\" for a character it lacks). Exit status: 0 done; 1 nothing\n"
    "to do (no saying qualifies, no duplicate, nothing new); 2 a usage error;\n"
    "3 a file could not be read or written, or a text not stored in it.\n"
    "\n"
    "The screen file RAVUZER.SCR is read from the working directory, or else from\n"
    "the installed share/ravuzer; the colour sets SM0.CFG to SM9.CFG from the\n"
    "working directory. See ravuzer(1) for the keys.\n";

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
