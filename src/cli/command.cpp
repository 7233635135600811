#include "cli/command.h"

namespace {

constexpr std::size_t kOutputPart = std::size_t{1} << 20;

}  // namespace

void Complain(const CommandRun& run, std::string_view message) {
  std::string line = "ravuzer " + run.name + ": ";
  line += message;
  line += '\n';
  run.writeErr(line);
}

int UsageError(const CommandRun& run, std::string_view message, std::string_view usage) {
  Complain(run, message);
  run.writeErr("Usage: " + std::string(usage) + "\nTry 'ravuzer --help' for more.\n");
  return kUsageError;
}

void OutputBuffer::MaybeFlush() {
  if (text_.size() < kOutputPart) return;
  if (!failed_ && !run_.writeOut(text_)) failed_ = true;
  text_.clear();
}

bool OutputBuffer::Finish() {
  if (!text_.empty() && !failed_ && !run_.writeOut(text_)) failed_ = true;
  text_.clear();
  return !failed_;
}

int FinishOutput(const CommandRun& run, OutputBuffer& output, int exitCode) {
  if (output.Finish()) return exitCode;
  Complain(run, "cannot write to standard output");
  return kCommandFailed;
}
