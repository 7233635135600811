/*
 * Derives the data directory from the running executable's path, by default /opt/bin/ravuzer to
 * /opt/bin/../share/ravuzer; the result is empty when that path cannot be read.
 */
#include "services/install_paths.h"

#include <unistd.h>

#include <climits>

#ifndef RAVUZER_DATA_FROM_BIN
#define RAVUZER_DATA_FROM_BIN "../share/ravuzer"
#endif

std::string InstalledDataDir() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string path(exe, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return path.substr(0, slash) + "/" + RAVUZER_DATA_FROM_BIN;
}
