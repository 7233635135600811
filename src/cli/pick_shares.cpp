/*
 * Turns pick's operands into a probability for each file, in three steps that build on one
 * another. Operands are first parsed into paths with optional percentages, and totals that cannot
 * make a whole are refused. Grouping relies on that check when it deals file positions out to the
 * shares, and the last step scales the shares by where qualifying sayings exist. Positions in the
 * groups index the qualifying counts, so both must follow the same file list.
 */
#include "cli/pick_shares.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

constexpr int kWhole = 100;

// The percentage a word begins with ("30%" gives 30 and the rest after the "%"), or nothing when
// it does not begin with digits and a "%". Out of range is -1.
std::optional<int> LeadingPercent(const std::string& word, std::string& rest) {
  const std::size_t sign = word.find('%');
  if (sign == 0 || sign == std::string::npos) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < sign; ++i) {
    if (word[i] < '0' || word[i] > '9') return std::nullopt;
    // Capping at 101 keeps a long run of digits from overflowing yet still out of range: "999%"
    // goes 9, 99, 101 and gives -1.
    value = std::min(value * 10 + (word[i] - '0'), kWhole + 1);
  }
  rest = word.substr(sign + 1);
  return value >= 1 && value <= kWhole ? value : -1;
}

// The percentages given, added up, and whether a PATH is without one.
std::pair<int, bool> Given(const std::vector<WeightedPath>& paths) {
  int given = 0;
  bool anyWithout = false;
  for (const WeightedPath& path : paths) {
    if (path.percent)
      given += *path.percent;
    else
      anyWithout = true;
  }
  return {given, anyWithout};
}

}  // namespace

PickOperands ParsePickOperands(const std::vector<std::string>& operands) {
  PickOperands parsed;
  std::optional<int> pending;
  for (const std::string& word : operands) {
    std::string rest;
    // The word after a bare "N%" is taken as a PATH unexamined, so "100% 50%" gives a file named
    // "50%" the whole chance.
    const std::optional<int> percent = pending ? std::nullopt : LeadingPercent(word, rest);
    if (percent) {
      if (*percent < 0) {
        parsed.error = "a percentage is a whole number from 1 to 100: " + word;
        return parsed;
      }
      if (rest.empty()) {
        pending = percent;
        continue;
      }
      parsed.paths.push_back({rest, percent});
      continue;
    }
    parsed.paths.push_back({word, pending});
    pending.reset();
  }
  if (pending) {
    parsed.error = std::to_string(*pending) + "% is not followed by a PATH";
    return parsed;
  }
  const auto [given, anyWithout] = Given(parsed.paths);
  if (given > kWhole)
    parsed.error = "the percentages add up to " + std::to_string(given) + "%, more than 100%";
  else if (given == kWhole && anyWithout)
    parsed.error = "the percentages add up to 100%, which leaves nothing for the PATHs without one";
  else if (given < kWhole && !anyWithout && !parsed.paths.empty())
    parsed.error = "the percentages add up to " + std::to_string(given) + "%, not 100%";
  return parsed;
}

std::vector<FileGroup> GroupFiles(const std::vector<WeightedPath>& paths,
                                  const std::vector<std::vector<std::string>>& ownFiles,
                                  const std::vector<std::string>& files) {
  std::vector<FileGroup> groups;
  const auto [given, anyWithout] = Given(paths);
  std::map<std::string, std::size_t> place;
  for (std::size_t f = 0; f < files.size(); ++f) place.emplace(files[f], f);
  std::vector<bool> taken(files.size(), false);
  for (std::size_t p = 0; p < paths.size(); ++p) {
    if (!paths[p].percent) continue;
    FileGroup group{.percent = *paths[p].percent, .files = {}};
    for (const std::string& file : ownFiles.at(p)) {
      const auto at = place.find(file);
      // A file goes to the first percentage that claims it: with "30% a 70% a" the second group
      // stays empty, and FileChances then gives the first everything.
      if (at == place.end() || taken[at->second]) continue;
      taken[at->second] = true;
      group.files.push_back(at->second);
    }
    groups.push_back(std::move(group));
  }
  if (anyWithout) {
    // ParsePickOperands refuses 100% beside a PATH without one, so at least 1 percent is left
    // here; with no percentages given is 0 and this group gets all 100.
    FileGroup rest{.percent = kWhole - given, .files = {}};
    for (std::size_t f = 0; f < files.size(); ++f)
      if (!taken[f]) rest.files.push_back(f);
    groups.push_back(std::move(rest));
  }
  return groups;
}

std::vector<double> FileChances(const std::vector<FileGroup>& groups,
                                const std::vector<uint64_t>& qualifying, bool equalFiles) {
  std::vector<double> chances(qualifying.size(), 0.0);
  double shares = 0;
  // Only groups with a qualifying saying count, so the chances still add up to 1: of shares 30 and
  // 70, if the 70 has none, the other becomes 30/30.
  for (const FileGroup& group : groups)
    if (std::any_of(group.files.begin(), group.files.end(),
                    [&](std::size_t f) { return qualifying[f] > 0; }))
      shares += group.percent;
  if (shares == 0) return chances;
  for (const FileGroup& group : groups) {
    uint64_t sayings = 0, withOne = 0;
    for (const std::size_t f : group.files) {
      sayings += qualifying[f];
      withOne += qualifying[f] > 0 ? 1 : 0;
    }
    if (sayings == 0) continue;
    const double share = group.percent / shares;
    // With a share of 0.3 and files of 1 and 3 qualifying sayings, the chances are 0.075 and
    // 0.225, or 0.15 each when equalFiles.
    for (const std::size_t f : group.files)
      if (qualifying[f] > 0)
        chances[f] =
            equalFiles ? share / static_cast<double>(withOne)
                       : share * static_cast<double>(qualifying[f]) / static_cast<double>(sayings);
  }
  return chances;
}
