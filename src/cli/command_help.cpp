/*
 * Builds a command's help in an OutputBuffer: the usage line, the text kHelps holds under
 * run.name, the PATH note where it applies, and the exit codes. The texts are constants and the
 * buffer is local, so calls share no changing state. The names here must match the words
 * RunCommand dispatches on: one that is not in the table gets help without a description, and no
 * error.
 */
#include "cli/command_help.h"

#include <array>
#include <string>

namespace {

struct CommandHelp {
  std::string_view name;
  std::string_view text;  // after the usage line
};

// A PATH is the same for every command that reads sayings; said once at the end of each help.
constexpr std::string_view kPaths =
    "A PATH is a tag file, a directory (its *.TAG files) or - for standard input.\n";
// These numbers repeat the values of CommandExit by hand, so a change to that enum has to be made
// here too.
constexpr std::string_view kExitStatus =
    "Exit status: 0 done, 1 nothing to do, 2 usage error, 3 a file could not be read\n"
    "or written. See ravuzer(1).\n";

// The size is written out: a ninth entry does not compile until it is raised, while too few
// entries compile and leave an empty one at the end. The texts go out as they stand, without
// wrapping, so each line carries its own break and indentation.
constexpr std::array<CommandHelp, 8> kHelps = {{
    {"pick",
     "Prints one saying chosen at random, every saying that qualifies as likely as\n"
     "any other, unless N% before a PATH gives its files that share (the PATHs\n"
     "without one share the rest).\n"
     "  -c        name the saying's file on standard error\n"
     "  -e        every file as likely as any other (within its share)\n"
     "  -f        list the files with their chances, picking nothing\n"
     "  -m TEXT   only sayings holding TEXT (? any character; case ignored unless\n"
     "            TEXT begins with ^)\n"
     "  -l N      only sayings at least N columns wide\n"
     "  -n N      only sayings at most N columns wide\n"
     "  -o FILE   write the saying to FILE through a temporary file and a rename\n"
     "  --copy    also copy it to the clipboard: through the terminal (OSC 52, never\n"
     "            standard output) and wl-copy or xclip where a display is set\n"},
    {"add",
     "Adds each TEXT as a saying at the end of FILE, in FILE's encoding, unless it\n"
     "is already there; FILE is saved with its backup, or made as a new tag file.\n"
     "A TEXT of - adds each line of standard input; -- ends the options.\n"},
    {"dups",
     "Prints every saying that stands more than once (case and blanks at the ends\n"
     "aside), within a file and across files, as FILE:LINE:SAYING.\n"
     "  --delete  keep the first place of each and save every changed file\n"},
    {"stats",
     "Prints for each file and in all: sayings, duplicates, the shortest, longest\n"
     "and mean length, the encoding and the line ends.\n"},
    {"import",
     "Reads fortune files (records between lines holding a lone %) and plain lists\n"
     "(a saying a line) as sayings, without duplicates; - is standard input.\n"
     "  -o FILE   add them to FILE (saved with its backup, or made) instead of\n"
     "            writing them to standard output as tag-file lines\n"},
    {"export",
     "Prints the sayings one a line in the locale's character set.\n"
     "  --fortune  as a fortune file that strfile reads\n"},
    {"find",
     "Prints every saying that holds TEXT (? any character; case ignored unless\n"
     "TEXT begins with ^) as FILE:LINE:SAYING, in the order of the files and lines.\n"},
    {"take",
     "Reads a mail or news message on standard input and offers its sayings on the\n"
     "terminal (the signature's lines first, then ... taglines, then the rest that\n"
     "is not quoted); the one chosen, edited if you like, is added to FILE as add\n"
     "adds it.\n"
     "  --first   take the first saying without asking\n"},
}};

// Names the exceptions, so a new command gets the PATH note unless it is listed here. For "find"
// this is true and both notes follow its text; for "add" it is false and the exit codes come
// straight after.
bool ReadsPaths(std::string_view name) {
  return name != "add" && name != "import" && name != "take";
}

}  // namespace

int ShowCommandHelp(const CommandRun& run, std::string_view usage) {
  OutputBuffer output(run);
  std::string& text = output.Text();
  text = "Usage: ";
  text += usage;
  text += '\n';
  // No break is needed after a match: the names in the table differ, so at most one text is added.
  for (const CommandHelp& help : kHelps)
    if (help.name == run.name) text += help.text;
  if (ReadsPaths(run.name)) text += kPaths;
  text += kExitStatus;
  // No MaybeFlush comes before this, as the help is far shorter than a part; the whole of it goes
  // out in one write.
  return FinishOutput(run, output, kCommandDone);
}
