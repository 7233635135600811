#include "files/install_paths.h"

#include <unistd.h>

#include <climits>
#include <filesystem>

#ifndef RAVUZER_DATA_FROM_BIN
#define RAVUZER_DATA_FROM_BIN "../share/ravuzer"
#endif

std::string InstalledDataDir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(n)));
  if (!program.has_parent_path()) return "";
  return (program.parent_path() / RAVUZER_DATA_FROM_BIN).string();
}
