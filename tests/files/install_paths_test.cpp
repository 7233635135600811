// The user's configuration directory as the XDG base directories define it.
#include "files/install_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

// Runs UserConfigDir() against a table of XDG_CONFIG_HOME and HOME values set in the real process
// environment, then puts both variables back as they were.
void SetOrUnset(const char* name, const std::optional<std::string>& value) {
  // Tests for presence, not content: "" is set as an empty variable, a different case from an
  // unset one.
  if (value)
    setenv(name, value->c_str(), 1);
  else
    unsetenv(name);
}

// Copies the value, since a later setenv or unsetenv may invalidate the pointer getenv returned.
std::optional<std::string> Get(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(UserConfigDir, IsXdgConfigHomeOrTheDotConfigOfHome) {
  struct Case {
    std::optional<std::string> xdg, home;
    std::string dir;
  } cases[] = {
      {"/x/conf", "/home/u", "/x/conf/ravuzer"},
      {std::nullopt, "/home/u", "/home/u/.config/ravuzer"},
      {"", "/home/u", "/home/u/.config/ravuzer"},
      {"relative/conf", "/home/u", "/home/u/.config/ravuzer"},  // only an absolute path counts
      {"/x/conf", std::nullopt, "/x/conf/ravuzer"},
      {std::nullopt, std::nullopt, ""},
      {std::nullopt, "home", ""},
  };
  const std::optional<std::string> xdg = Get("XDG_CONFIG_HOME"), home = Get("HOME");
  for (const Case& c : cases) {
    SetOrUnset("XDG_CONFIG_HOME", c.xdg);
    SetOrUnset("HOME", c.home);
    EXPECT_EQ(UserConfigDir(), c.dir) << c.xdg.value_or("(unset)") << " " << c.home.value_or("-");
  }
  // Reached even after a mismatch, as EXPECT_EQ does not end the test.
  SetOrUnset("XDG_CONFIG_HOME", xdg);
  SetOrUnset("HOME", home);
}

}  // namespace
