// Standard output of lines that show sayings (export, dups, find, import), each line whole or not
// at all: a saying the run's charset cannot write is counted with its place, and then nothing is
// written at all. In UTF-8, which writes every saying, the text goes out as it grows; in another
// charset it is held until the end, so that a refusal leaves nothing half written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/command.h"

class SayingsOutput {
 public:
  explicit SayingsOutput(const CommandRun& run) : run_(run), output_(run) {}

  // Appends `before`, the saying as AppendShown shows it and `after`. False, with nothing
  // appended and the place counted (`where` is asked for it only then: "FILE:LINE"), when the
  // charset cannot write the saying.
  bool Add(std::string_view before, std::string_view saying, Encoding encoding,
           std::string_view after, const std::function<std::string()>& where);
  // For text between lines, such as dups' empty line between its groups.
  std::string& Text() { return output_.Text(); }
  // Writes what was gathered so far (before a failure that ends the command).
  void Flush() { output_.Finish(); }
  // Ends the output: when a saying was refused, writes nothing and says how many and where, with
  // `refusedNote` after it (kCommandFailed); else finishes it as FinishOutput does.
  int Finish(int exitCode, std::string_view refusedNote = "");

 private:
  const CommandRun& run_;
  OutputBuffer output_;
  Unwritable unwritable_;
};
