#include "files/install_paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

#ifndef RAVUZER_DATA_FROM_BIN
#define RAVUZER_DATA_FROM_BIN "../share/ravuzer"
#endif

std::string ProgramDir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(n)));
  return program.has_parent_path() ? program.parent_path().string() : "";
}

std::string InstalledDataDir() {
  const std::string program = ProgramDir();
  return program.empty() ? "" : (std::filesystem::path(program) / RAVUZER_DATA_FROM_BIN).string();
}

namespace {

// The variable's value when it is an absolute path, else "".
std::string AbsolutePathIn(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? value : "";
}

}  // namespace

std::string UserConfigDir() {
  std::string base = AbsolutePathIn("XDG_CONFIG_HOME");
  if (base.empty()) {
    const std::string home = AbsolutePathIn("HOME");
    if (home.empty()) return "";
    base = home + "/.config";
  }
  return base + "/ravuzer";
}
