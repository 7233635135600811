// What every command of the command line is given and how it ends: the words that follow its
// name, the encoding the user forced, the locale's charset, and the standard streams, reached
// through functions so that a test can run a command in-process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "taglist/locale_text.h"
#include "text/charset.h"
#include "text/text.h"

// How a command ends.
enum CommandExit : int {
  kCommandDone = 0,    // it did its job
  kNothingToDo = 1,    // no saying qualified, no duplicate, nothing new to add
  kUsageError = 2,     // the command line was wrong; nothing was read or written
  kCommandFailed = 3,  // a file could not be read or written, or a text could not be stored;
                       // every file is as it was (or, for dups --delete, as saved so far)
};

// The most standard input one call of readInPart gives: input is read a part at a time, so that
// a command holds what it keeps of it, never all of it.
inline constexpr std::size_t kInputPartBytes = std::size_t{1} << 16;

struct CommandRun {
  std::string name;                       // pick, add, ...
  std::vector<std::string> args;          // the words after the name
  std::optional<NamedEncoding> encoding;  // every file is read in it, when set (--encoding)
  Charset charset = Charset::kUtf8;       // what sayings are printed in and texts given in
  // Standard output: false, with errno saying why, when the bytes could not be written.
  std::function<bool(std::string_view)> writeOut;
  std::function<void(std::string_view)> writeErr;
  // The next part of standard input into the text (replacing it), at most kInputPartBytes;
  // false when it could not be read. An empty text is its end.
  std::function<bool(std::string&)> readInPart;
  // The seed of the random choice; only tests set it, so that a run can be repeated.
  std::optional<uint64_t> randomSeed;
  // The console of a command that asks the user (take): the terminal, reached even when standard
  // input and output are pipes. Throws std::runtime_error, saying why, when there is none.
  std::function<std::unique_ptr<ConsoleDevice>()> openConsole{};
  // Where commands keep what they can make again (pick's line indexes); "" for nowhere.
  std::string cacheDir = "";
};

// Writes "ravuzer NAME: message" and a newline to standard error.
void Complain(const CommandRun& run, std::string_view message);
// The same, then "Usage: " and the usage line, and returns kUsageError.
int UsageError(const CommandRun& run, std::string_view message, std::string_view usage);

// Standard output gathered into parts of about a megabyte, so that a million lines cost a
// thousand writes. Remembers why the first write that failed did; nothing is written after it.
class OutputBuffer {
 public:
  explicit OutputBuffer(const CommandRun& run) : run_(run) {}
  std::string& Text() { return text_; }
  // Writes the text when it has grown past a part.
  void MaybeFlush();
  // Writes what is left; true when every write succeeded.
  bool Finish();
  // The error number of the failed write (EIO when the writer gave none); 0 while none failed.
  int Error() const { return error_; }

 private:
  void Write();

  const CommandRun& run_;
  std::string text_;
  int error_ = 0;
};

// "cannot write to standard output: " and the system's text for the error number.
std::string OutputErrorText(int number);

// Finishes the output; a failed write is a failure of the command, said on standard error with
// its reason.
int FinishOutput(const CommandRun& run, OutputBuffer& output, int exitCode);
