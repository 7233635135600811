// Running a command of the command line in-process for a test: its words in, its exit code and
// what it wrote to standard output and standard error out, in a fresh working directory.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/tag_data.h"
#include "support/temp_dir.h"
#include "taglist/tagfile.h"

// The parts a test's standard input comes in.
inline constexpr std::size_t kTestInputPart = 7;

struct CommandResult {
  int exitCode = -1;
  std::string out, err;
};

// What a run is given besides its words.
struct CommandSetting {
  std::optional<NamedEncoding> encoding{};
  Charset charset = Charset::kUtf8;
  std::string input{};  // standard input
  std::optional<uint64_t> seed = 1;
  // The console of a command that asks the user; none unless a test gives one.
  std::function<std::unique_ptr<ConsoleDevice>()> openConsole{};
  std::string cacheDir = "";  // where pick keeps its line indexes; "" for nowhere
};

// Runs "ravuzer WORDS..." (a command word first) and gives what it did.
inline CommandResult RunWords(const std::vector<std::string>& words,
                              const CommandSetting& setting = {}) {
  CommandResult result;
  const CommandRun run{
      .name = words.at(0),
      .args = {words.begin() + 1, words.end()},
      .encoding = setting.encoding,
      .charset = setting.charset,
      .writeOut =
          [&](std::string_view bytes) {
            result.out += bytes;
            return true;
          },
      .writeErr = [&](std::string_view bytes) { result.err += bytes; },
      // Standard input in parts of a few bytes, so that a line may be cut anywhere.
      .readInPart =
          [&, at = std::size_t{0}](std::string& bytes) mutable {
            bytes = setting.input.substr(std::min(at, setting.input.size()), kTestInputPart);
            at += bytes.size();
            return true;
          },
      .randomSeed = setting.seed,
      .openConsole = setting.openConsole,
      .cacheDir = setting.cacheDir,
  };
  result.exitCode = RunCommand(run);
  return result;
}

// A test in a fresh working directory of its own.
class CommandTest : public ::testing::Test {
 protected:
  TempDir dir{true};
};
