#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The tests' main has cleared what the user set: a test that needs a variable sets it itself.
TEST(TestEnvironment, NoneOfTheUsersSettingsReachATest) {
  for (const char* name :
       {"LANG", "LC_ALL", "TERM", "NO_COLOR", "ESCDELAY", "COLUMNS", "LINES", "DISPLAY",
        "WAYLAND_DISPLAY", "TMUX", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "RAVUZER_NO_INSTALL"})
    EXPECT_EQ(std::getenv(name), nullptr) << name;
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(std::string(home).find("rz-test-home-"), std::string::npos) << home;
  EXPECT_TRUE(std::filesystem::is_directory(home));
}
