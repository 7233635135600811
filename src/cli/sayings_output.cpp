/*
 * Gathers lines that show sayings and lets them out only if each could be written; one refusal
 * makes Finish drop the held text and report the places.
 */
#include "cli/sayings_output.h"

bool SayingsOutput::Add(std::string_view before, std::string_view saying, Encoding encoding,
                        std::string_view after, const std::function<std::string()>& where) {
  std::string& out = output_.Text();
  const std::size_t start = out.size();
  out += before;
  if (!AppendShown(out, saying, encoding, run_.charset)) {
    // `before` is already in the text, so the line is cut back to its start.
    out.resize(start);
    unwritable_.Add(where());
    return false;
  }
  out += after;
  if (run_.charset == Charset::kUtf8) output_.MaybeFlush();
  return true;
}

int SayingsOutput::Finish(int exitCode, std::string_view refusedNote) {
  if (unwritable_.count == 0) return FinishOutput(run_, output_, exitCode);
  output_.Text().clear();
  Complain(run_, UnwritableMessage(unwritable_, run_.charset) + std::string(refusedNote));
  return kCommandFailed;
}
