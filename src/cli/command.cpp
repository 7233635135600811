/*
 * Gathers a command's output and hands it to the run's writeOut in parts, and words its complaints
 * for standard error. A command fills Text() and calls MaybeFlush as it goes; FinishOutput comes
 * last, writing the remainder and turning a remembered write error into exit code 3.
 */
#include "cli/command.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kOutputPart = std::size_t{1} << 20;

}  // namespace

void Complain(const CommandRun& run, std::string_view message) {
  std::string line = "ravuzer " + run.name + ": ";
  line += message;
  // Names and sayings in a message may hold any byte: the message goes through the safe printer.
  run.writeErr(ShownMessage(line, run.charset) + '\n');
}

int UsageError(const CommandRun& run, std::string_view message, std::string_view usage) {
  Complain(run, message);
  run.writeErr("Usage: " + std::string(usage) + "\nTry 'ravuzer " + run.name +
               " --help' for more.\n");
  return kUsageError;
}

void OutputBuffer::Write() {
  if (error_ != 0) return;
  // Cleared first, or a number left by an earlier call could be reported as this failure's reason.
  errno = 0;
  if (!run_.writeOut(text_)) error_ = errno != 0 ? errno : EIO;
}

void OutputBuffer::MaybeFlush() {
  if (text_.size() < kOutputPart) return;
  Write();
  // Dropped even after a failed write, so the text stays bounded while a command runs on.
  text_.clear();
}

bool OutputBuffer::Finish() {
  if (!text_.empty()) Write();
  text_.clear();
  return error_ == 0;
}

std::string OutputErrorText(int number) {
  return std::string("cannot write to standard output: ") + std::strerror(number);
}

int FinishOutput(const CommandRun& run, OutputBuffer& output, int exitCode) {
  if (output.Finish()) return exitCode;
  Complain(run, OutputErrorText(output.Error()));
  return kCommandFailed;
}
