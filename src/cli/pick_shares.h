// How pick shares the chance of being chosen among files, beside its default of every qualifying
// saying alike: a PATH given a percentage ("30% FILE", as fortune writes them) gets that share,
// the PATHs without one share what is left, and with -e every file within a share is as likely
// as any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A PATH operand and the percentage that stood before it, if any.
struct WeightedPath {
  std::string path;
  std::optional<int> percent;  // 1 to 100
};

struct PickOperands {
  std::vector<WeightedPath> paths;
  std::string error;  // what is wrong with the operands; "" when they are well formed
};

// Reads the operands: "N%" before a PATH, as its own word or joined to it ("30%FILE"), gives
// that PATH N percent; any other word is a PATH. A percentage must be a whole number from 1 to
// 100 and be followed by a PATH. The percentages may add up to 100 only when no PATH is without
// one, and must when none is (without any percentage every PATH shares the whole).
PickOperands ParsePickOperands(const std::vector<std::string>& operands);

// Files that share one part of the chance.
struct FileGroup {
  int percent = 0;                 // the part of the whole, in percent
  std::vector<std::size_t> files;  // positions in the list of all files
};

// The groups of the files: for each PATH with a percentage its own files (ownFiles, aligned
// with paths; a file keeps the place it first has among files, all the files of every PATH
// without duplicates, in order), then one group of the files of the PATHs without one, with
// what the percentages leave (paths as ParsePickOperands checked them). Without any percentage:
// one group of every file, 100 percent.
std::vector<FileGroup> GroupFiles(const std::vector<WeightedPath>& paths,
                                  const std::vector<std::vector<std::string>>& ownFiles,
                                  const std::vector<std::string>& files);

// The chance of each file (of files files in all) being the one a saying comes from, given how
// many sayings of each qualify: a group with a qualifying saying keeps its share of those that
// have one; within it each file with one is alike when equalFiles, else in proportion to its
// sayings. Files without one have 0; all 0 when no saying qualifies.
std::vector<double> FileChances(const std::vector<FileGroup>& groups,
                                const std::vector<uint64_t>& qualifying, bool equalFiles);
