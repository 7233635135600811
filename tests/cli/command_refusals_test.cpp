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
#include "taglist/tagfile.h"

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

TEST_F(CommandTest, NoCommandWritesATagFilePastTheLargestOne) {
  // A file over the limit is refused as it is read, before a byte of it is.
  dir.Write("HUGE.TAG", "");
  fs::resize_file("HUGE.TAG", static_cast<std::uintmax_t>(kMaxTagFileBytes) + 1);
  CommandResult result = RunWords({"add", "HUGE.TAG", "One more"});
  EXPECT_EQ(result.exitCode, kCommandFailed);
  EXPECT_EQ(result.err,
            "ravuzer add: HUGE.TAG: too large: 4,294,967,296 bytes, more than the 4,294,967,295 a "
            "tag file may hold\n");
  EXPECT_EQ(fs::file_size("HUGE.TAG"), static_cast<std::uintmax_t>(kMaxTagFileBytes) + 1);
  fs::remove("HUGE.TAG");

  // A change that would take a file past it is refused before anything is written: here the
  // limit is lowered, so that the file need not be gigabytes.
  const std::string before = File({"Twelve bytes", "Twelve again", "twelve again"});  // 42 bytes
  dir.Write("T.TAG", before);
  dir.Write("T.BAK", "the backup\r\n");
  dir.Write("SRC", "Eleven more\n");
  struct Limit {
    Limit() { SetTagFileByteLimit(50); }
    ~Limit() { SetTagFileByteLimit(0); }
  } limit;
  struct Case {
    std::vector<std::string> words;
    std::string said;
  } cases[] = {
      {{"add", "T.TAG", "Eleven more"},
       "ravuzer add: T.TAG: too large: 55 bytes, more than the 50 a tag file may hold; nothing was "
       "added\n"},
      {{"import", "-o", "T.TAG", "SRC"},
       "ravuzer import: T.TAG: too large: 55 bytes, more than the 50 a tag file may hold; nothing "
       "was imported\n"},
  };
  const std::map<std::string, std::string> files = Snapshot(dir.Path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    result = RunWords(c.words);
    EXPECT_EQ(result.exitCode, kCommandFailed);
    EXPECT_EQ(result.err, c.said);
    EXPECT_EQ(Snapshot(dir.Path()), files);
  }
  // Up to the limit is written; a smaller version always is.
  EXPECT_EQ(RunWords({"add", "T.TAG", "Six!"}).exitCode, kCommandDone);  // 48 bytes
  EXPECT_EQ(RunWords({"dups", "--delete", "T.TAG"}).exitCode, kCommandDone);
  EXPECT_EQ(dir.Read("T.TAG"), File({"Twelve bytes", "Twelve again", "Six!"}));
}

}  // namespace
