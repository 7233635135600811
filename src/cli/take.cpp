#include "cli/take.h"

#include <exception>
#include <optional>

#include "cli/add.h"
#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/sayings.h"
#include "cli/take_chooser.h"
#include "mail/message.h"
#include "mail/take_candidates.h"

namespace {

constexpr OptionSpec kOptions[] = {{"--first", false}};
// A message with its attachments; anything larger is no message a reader pipes for its text.
constexpr std::size_t kLargestMessage = std::size_t{64} << 20;

// The whole of standard input, or nothing after saying why.
std::optional<std::string> ReadMessage(const CommandRun& run) {
  std::string message;
  for (std::string part;;) {
    if (!run.readInPart(part)) {
      Complain(run, "cannot read the message from standard input");
      return std::nullopt;
    }
    if (part.empty()) return message;
    if (message.size() + part.size() > kLargestMessage) {
      Complain(run, "the message is larger than 64 MB; nothing was added");
      return std::nullopt;
    }
    message += part;
  }
}

// The saying the user takes: the first candidate, or the one chosen and edited on the terminal.
// kCommandDone with the saying, or the exit code of why there is none.
int Choose(const CommandRun& run, bool first, const std::string& path,
           const std::vector<std::u32string>& candidates, std::u32string& saying) {
  if (first) {
    saying = candidates.front();
    return kCommandDone;
  }
  if (!run.openConsole) {
    Complain(run, "no terminal to choose on; --first takes the first saying");
    return kCommandFailed;
  }
  std::optional<std::u32string> chosen;
  try {
    const std::unique_ptr<ConsoleDevice> device = run.openConsole();
    chosen = ChooseOnConsole(*device, {.candidates = candidates, .fileName = ShownPath(path)});
  } catch (const InputEnded& ended) {
    Complain(run, std::string(ended.what()) + "; nothing was added");
    return kCommandFailed;
  } catch (const std::exception& e) {
    Complain(run, std::string(e.what()) + "; --first takes the first saying without asking");
    return kCommandFailed;
  }
  if (!chosen) {
    Complain(run, "nothing was added");
    return kNothingToDo;
  }
  saying = *chosen;
  return kCommandDone;
}

}  // namespace

int RunTake(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kTakeUsage);
  if (parsed.help) return ShowCommandHelp(run, kTakeUsage);
  if (parsed.operands.size() != 1) return UsageError(run, "give one FILE", kTakeUsage);
  const std::string& path = parsed.operands[0];
  const std::optional<std::string> message = ReadMessage(run);
  if (!message) return kCommandFailed;
  std::vector<std::u32string> candidates = TakeCandidates(MessageTextLines(*message));
  // add reads standard input for a text of "-", which the message has used up.
  std::erase(candidates, U"-");
  if (candidates.empty()) {
    Complain(run, "the message holds no saying to take");
    return kNothingToDo;
  }
  std::u32string saying;
  if (const int chose = Choose(run, parsed.Has("--first"), path, candidates, saying);
      chose != kCommandDone)
    return chose;

  std::string text;
  for (const char32_t c : saying) AppendUtf8(text, c);
  CommandRun add = run;
  add.name = run.name;
  add.args = {"--", path, text};
  add.charset = Charset::kUtf8;
  add.readInPart = [](std::string& part) {
    part.clear();
    return true;
  };
  return RunAdd(add);
}
