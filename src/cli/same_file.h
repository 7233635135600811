// An output that is one of a command's inputs: writing it would destroy what is being read.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The first of `inputs` that is the file `output` names (the same device and inode, whatever
// names or links lead there; "-" stands for standard input), or nothing. An output that does not
// exist yet is none of them.
std::optional<std::string> InputThatIsOutput(const std::string& output,
                                             const std::vector<std::string>& inputs);
