#include "support/test_environment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Whatever the program, its set-up scripts or the tools the tests start look at.
constexpr const char* kClearedNames[] = {
    "LANG",
    "LANGUAGE",
    "LC_ALL",
    "LC_CTYPE",
    "LC_COLLATE",
    "LC_MESSAGES",
    "LC_NUMERIC",
    "LC_TIME",
    "LC_MONETARY",
    "TERM",
    "TERMINFO",
    "TERMINFO_DIRS",
    "COLUMNS",
    "LINES",
    "ESCDELAY",
    "NO_COLOR",
    "TMUX",
    "TMUX_PANE",
    "STY",
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME",
    "XDG_DATA_HOME",
    "XDG_STATE_HOME",
    "XDG_RUNTIME_DIR",
    "XDG_CONFIG_DIRS",
    "XDG_DATA_DIRS",
    "RAVUZER_NO_INSTALL",
    "RAVUZER_HEADER_ROOT",
    "EDITOR",
    "VISUAL",
};

std::string gHome;
pid_t gHomeOwner = 0;

void RemoveHome() {
  // A child a test forked may end through exit(); only the process that made the home removes it.
  if (gHomeOwner != getpid() || gHome.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(gHome, ignored);
}

}  // namespace

void IsolateTestEnvironment() {
  for (const char* name : kClearedNames) unsetenv(name);
  if (!gHome.empty()) return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/rz-test-home-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  gHome = pattern;
  gHomeOwner = getpid();
  setenv("HOME", gHome.c_str(), 1);
  std::atexit(RemoveHome);
}
