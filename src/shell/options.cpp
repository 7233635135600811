#include "shell/options.h"

#ifndef RAVUZER_VERSION
#define RAVUZER_VERSION "unknown"
#endif

namespace {

const char* const kUsage =
    "Usage: ravuzer [/43 | /50] [DIRECTORY/]\n"
    "       ravuzer --help | --version\n"
    "\n"
    "Keeps tag files: plain-text .TAG files of one-line sayings, one per line.\n"
    "Pick a tag file from the main menu and edit, find, replace, tag and sort its\n"
    "sayings; saving keeps the previous version as NAME.BAK.\n"
    "\n"
    "  DIRECTORY/  where the tag files are, ending in / (default: the working one)\n"
    "  /43, /50    make F2 switch to 43 or 50 rows (50 without a switch)\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "The screen file RAVUZER.SCR is read from the working directory, or else from\n"
    "the installed share/ravuzer; the colour sets SM0.CFG to SM9.CFG from the\n"
    "working directory. See ravuzer(1) for the keys.\n";

}  // namespace

OptionsResult HandleOptions(const std::vector<std::string>& args) {
  OptionsResult result;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      result = {true, 0, kUsage, ""};
      return result;
    }
    if (arg == "--version" || arg == "-V") {
      result = {true, 0, std::string("ravuzer ") + RAVUZER_VERSION + "\n", ""};
      return result;
    }
    if (arg.size() > 1 && arg[0] == '-') {
      result = {true, 2, "",
                "ravuzer: unknown option '" + arg + "'\nTry 'ravuzer --help' for more.\n"};
      return result;
    }
  }
  return result;
}
