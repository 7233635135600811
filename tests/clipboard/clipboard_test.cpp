#include "clipboard/clipboard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

// Sets a variable for the scope of a test and puts it back after.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

// Stand-ins for the desktop's tools on a private PATH: each writes its arguments and what it
// read to a file of its own, so no test ever reaches a real clipboard.
void StandIn(const std::string& dir, const std::string& name, int exitCode) {
  const std::string path = dir + "/" + name;
  ASSERT_TRUE(WriteFileBytes(path, "#!/bin/sh\necho \"$@\" > '" + dir + "/" + name +
                                       ".args'\ncat > '" + dir + "/" + name + ".text'\nexit " +
                                       std::to_string(exitCode) + "\n"));
  chmod(path.c_str(), 0700);
}

// Each tool takes the text only where its display is set, and only one that ends with 0 counts.
TEST(CopyWithTools, GivesTheTextToTheToolOfEachDisplaySet) {
  struct Case {
    const char* name;
    std::string wayland, display;
    int xclipExit;
    std::vector<std::string> took;
  };
  const std::vector<Case> cases = {
      {"no display", "", "", 0, {}},          {"Wayland", "wayland-0", "", 0, {"wl-copy"}},
      {"X", "", ":0", 0, {"xclip"}},          {"both", "wayland-0", ":0", 0, {"wl-copy", "xclip"}},
      {"a tool that fails", "", ":0", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    StandIn(dir.Path(), "wl-copy", 0);
    StandIn(dir.Path(), "xclip", c.xclipExit);
    ScopedVariable path("PATH", dir.Path() + ":/usr/bin:/bin");
    ScopedVariable wayland("WAYLAND_DISPLAY", c.wayland);
    ScopedVariable display("DISPLAY", c.display);
    const std::string text = "caf\xC3\xA9 au lait";
    EXPECT_EQ(CopyWithTools(text), c.took);
    for (const std::string& tool : c.took)
      EXPECT_EQ(ReadFileBytes(dir.Path() + "/" + tool + ".text"), text);
    if (!c.display.empty()) {
      EXPECT_EQ(ReadFileBytes(dir.Path() + "/xclip.args"), "-selection clipboard\n");
    }
    if (c.wayland.empty()) {
      EXPECT_EQ(ReadFileBytes(dir.Path() + "/wl-copy.text"), "");
    }
  }
}

TEST(CopiedWhere, NamesEveryPlace) {
  EXPECT_EQ(CopiedWhere(false, {}), "");
  EXPECT_EQ(CopiedWhere(true, {}), "the terminal (OSC 52)");
  EXPECT_EQ(CopiedWhere(false, {"xclip"}), "xclip");
  EXPECT_EQ(CopiedWhere(true, {"wl-copy", "xclip"}), "the terminal (OSC 52), wl-copy and xclip");
}

}  // namespace
