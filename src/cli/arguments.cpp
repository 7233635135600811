/*
 * Sorts a command's words into options and operands in one pass from left to right, ending early
 * at a help request or the first error with what was gathered so far. ParseArguments asks Named
 * which spec a word matches and where an attached value starts, and otherwise takes the value from
 * the next word.
 */
#include "cli/arguments.h"

#include <algorithm>

bool ParsedArguments::Has(std::string_view name) const {
  return std::any_of(options.begin(), options.end(),
                     [&](const auto& option) { return option.first == name; });
}

// An option that takes no value yields "" when given, so nullopt means only that it was absent.
std::optional<std::string> ParsedArguments::Value(std::string_view name) const {
  for (const auto& [given, value] : options)
    if (given == name) return value;
  return std::nullopt;
}

namespace {

// The option a word names, and where in the word its value starts (npos: no value in it).
const OptionSpec* Named(std::string_view word, std::span<const OptionSpec> specs,
                        std::size_t& valueAt) {
  valueAt = std::string_view::npos;
  for (const OptionSpec& spec : specs) {
    if (word == spec.name) return &spec;
    if (!spec.takesValue || !word.starts_with(spec.name)) continue;
    const bool isLong = spec.name.starts_with("--");
    // For "--width=80" and the spec "--width", the '=' is at 7 and the value starts at 8;
    // "--widths" does not match.
    if (isLong && word.size() > spec.name.size() && word[spec.name.size()] == '=') {
      valueAt = spec.name.size() + 1;
      return &spec;
    }
    if (!isLong) {
      valueAt = spec.name.size();
      return &spec;
    }
  }
  return nullptr;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& words,
                               std::span<const OptionSpec> specs, bool dashOperands) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (optionsEnded || word == "-" || word.empty() || word[0] != '-') {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "-h" || word == "--help") {
      parsed.help = true;
      return parsed;
    }
    std::size_t valueAt = 0;
    const OptionSpec* spec = Named(word, specs, valueAt);
    if (spec == nullptr) {
      if (dashOperands) {
        parsed.operands.push_back(word);
        continue;
      }
      parsed.error = "unknown option '" + word + "'";
      return parsed;
    }
    // The spec's name is stored, not the word, so "-n80" followed by "-n 90" counts as a repeat.
    const std::string name(spec->name);
    if (parsed.Has(name)) {
      parsed.error = name + " is given twice";
      return parsed;
    }
    std::string value;
    if (spec->takesValue) {
      if (valueAt != std::string_view::npos) {
        value = word.substr(valueAt);
      } else if (i + 1 < words.size()) {
        // The next word is taken whatever it looks like, even "--" or "-h"; advancing i keeps it
        // from being parsed again.
        value = words[++i];
      } else {
        parsed.error = name + " needs a value";
        return parsed;
      }
    }
    parsed.options.emplace_back(name, value);
  }
  return parsed;
}
