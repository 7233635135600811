#include "shell/options.h"

#include <gtest/gtest.h>

namespace {

TEST(Options, HelpVersionAndUnknownOptions) {
  struct Case {
    std::vector<std::string> args;
    bool handled;
    int exitCode;
    std::string outStart;
    std::string errStart;
  } cases[] = {
      {{"--help"}, true, 0, "Usage: ravuzer [/43 | /50] [DIRECTORY/]", ""},
      {{"sigs/", "-h"}, true, 0, "Usage:", ""},
      {{"--version"}, true, 0, "ravuzer ", ""},
      {{"--frobnicate"}, true, 2, "", "ravuzer: unknown option '--frobnicate'"},
      {{"-x", "--help"}, true, 2, "", "ravuzer: unknown option '-x'"},
      {{"/50", "sigs/"}, false, 0, "", ""},
      {{}, false, 0, "", ""},
  };
  for (const Case& c : cases) {
    OptionsResult r = HandleOptions(c.args);
    std::string label = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.handled, c.handled) << label;
    EXPECT_EQ(r.exitCode, c.exitCode) << label;
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << label;
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << label;
    if (c.handled) {
      EXPECT_NE(r.out.empty(), r.err.empty()) << label;
    }
  }
}

}  // namespace
