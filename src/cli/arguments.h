// The words of a command: its options and its operands, in the one form every command takes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct OptionSpec {
  std::string_view name;  // "-m", "--delete"
  bool takesValue = false;
};

struct ParsedArguments {
  std::vector<std::pair<std::string, std::string>> options;  // name and value, as given
  std::vector<std::string> operands;
  std::string error;  // what is wrong with the words; "" when they are well formed
  bool help = false;  // "-h" or "--help" stood among the options: the command answers with its help

  bool Has(std::string_view name) const;
  std::optional<std::string> Value(std::string_view name) const;
};

// Options may stand anywhere before a "--", which ends them and is dropped; "-" alone is an
// operand. A short option takes its value from the rest of its word ("-n80") or the next word
// ("-n 80"), a long one only from "--name=VALUE" or the next word. "-h" or "--help" as an option
// (not as an option's value) sets `help` and ends the parsing. An option given twice, one
// that lacks its value, and an unknown one are errors, except that with `dashOperands` an
// unknown word that begins with "-" is an operand (for texts such as "-- Anonymous").
ParsedArguments ParseArguments(const std::vector<std::string>& words,
                               std::span<const OptionSpec> specs, bool dashOperands = false);
