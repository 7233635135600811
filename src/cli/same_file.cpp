#include "cli/same_file.h"

#include "files/files.h"

std::optional<std::string> InputThatIsOutput(const std::string& output,
                                             const std::vector<std::string>& inputs) {
  const FileIdentity written = FileIdentityOf(output);
  if (!written.known) return std::nullopt;
  for (const std::string& input : inputs) {
    // Standard input is looked at through the name the system gives its descriptor.
    const FileIdentity read = FileIdentityOf(input == "-" ? "/dev/stdin" : input);
    if (read.known && read.device == written.device && read.inode == written.inode) return input;
  }
  return std::nullopt;
}
