// What the commands refuse before anything is written, each with its message and exit code, the
// files left byte for byte as they were, backups included.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/command_fixture.h"
#include "support/file_faults.h"

namespace {

namespace fs = std::filesystem;

// Standard input read from a file for as long as it lives.
class InputFrom {
 public:
  explicit InputFrom(const std::string& path) {
    saved_ = dup(STDIN_FILENO);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    dup2(fd, STDIN_FILENO);
    close(fd);
  }
  ~InputFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
};

TEST_F(CommandTest, AnOutputThatIsOneOfTheInputsIsRefusedBeforeAnythingIsWritten) {
  const std::string funny = File({"Funny one", "Funny two"});
  fs::create_directory("tags");
  dir.Write("tags/FUNNY.TAG", funny);
  dir.Write("tags/FUNNY.BAK", "the backup\r\n");
  fs::create_symlink("tags/FUNNY.TAG", "LINK");
  fs::create_hard_link("tags/FUNNY.TAG", "HARD");
  struct Case {
    std::vector<std::string> words;
    bool fromStdin = false;  // standard input is the tag file
    std::string said;
  } cases[] = {
      {{"pick", "-o", "tags/FUNNY.TAG", "tags/"},
       false,
       "ravuzer pick: -o tags/FUNNY.TAG is also the file tags/FUNNY.TAG it picks from; nothing "
       "was written\n"},
      {{"pick", "-o", "LINK", "tags/FUNNY.TAG"},
       false,
       "ravuzer pick: -o LINK is also the file tags/FUNNY.TAG it picks from; nothing was "
       "written\n"},
      {{"pick", "-o", "HARD", "tags"},
       false,
       "ravuzer pick: -o HARD is also the file tags/FUNNY.TAG it picks from; nothing was "
       "written\n"},
      {{"import", "-o", "tags/FUNNY.TAG", "HARD"},
       false,
       "ravuzer import: -o tags/FUNNY.TAG is also the SOURCE HARD; nothing was read or "
       "written\n"},
      {{"import", "-o", "LINK", "-"},
       true,
       "ravuzer import: -o LINK is also the SOURCE standard input; nothing was read or "
       "written\n"},
  };
  const std::map<std::string, std::string> before = Snapshot(dir.Path() + "/tags");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[2]);
    CommandResult result;
    if (c.fromStdin) {
      InputFrom input(dir / "tags/FUNNY.TAG");
      result = RunWords(c.words);
    } else {
      result = RunWords(c.words);
    }
    EXPECT_EQ(result.exitCode, kUsageError);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), c.said);
    EXPECT_EQ(Snapshot(dir.Path() + "/tags"), before);
    EXPECT_EQ(dir.Read("LINK"), funny);
  }
  // Another file is written as asked.
  EXPECT_EQ(RunWords({"pick", "-o", "SIG", "tags/"}).exitCode, kCommandDone);
  EXPECT_EQ(RunWords({"import", "-o", "NEW.TAG", "HARD"}).exitCode, kCommandDone);
}

}  // namespace
