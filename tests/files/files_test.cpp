/*
 * Checks the calls declared in files/files.h against real files, links, pipes and devices made in
 * scratch directories. Calls such as FileOpen and FileCopy leave their outcome in one error number
 * shared by the threads, so a test reads DosErrorCode before another call can replace it;
 * FileReadAt returns its number instead. FilesTest supplies the directory and small helpers, and
 * the listing and copying fixtures build on it. Cases that need lost rights or a size limit run in
 * a child process and hand back a single number. The parent compares that number and then looks at
 * the directory itself to see what was changed.
 */
#include "files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace {

// Kept apart from the 249 to 252 that the copy test returns for its own mismatches, so a child
// that could not drop its rights is told from one whose check failed.
constexpr int kCannotDrop = 255;

// GoogleTest builds a new fixture object for every test, so each test starts with its own
// directory and no files from another.
class FilesTest : public ::testing::Test {
 protected:
  TempDir dir;

  // Handles 0 to 4 count as the standard ones, so 5 is the lowest a good open may give. The check
  // is an EXPECT because the fatal ASSERT macros need a void function; after a failed open the
  // test therefore runs on with the handle it got.
  int OpenOrDie(const std::string& name) {
    int handle = -1;
    FileOpen(dir / name, handle);
    EXPECT_GE(handle, 5) << name << ": " << DosErrorCode();
    return handle;
  }
  // Follows links, as stat does. If the name cannot be examined the failure is recorded and the
  // zeroed structure comes back.
  struct stat Stat(const std::string& name) {
    struct stat st {};
    EXPECT_EQ(stat((dir / name).c_str(), &st), 0) << name;
    return st;
  }
  // The two entries are the access time and the modification time, in that order. A failed ASSERT
  // here leaves only this helper, not the test that called it.
  void SetMtime(const std::string& name, time_t seconds, long nanos) {
    const struct timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), times, 0), 0);
  }
};

// Runs body in a child process with permission bits binding there (root becomes nobody); the
// code is kCannotDrop when root's powers cannot be given up here.
int RunAsNobody(const std::function<int()>& body) {
  // The body works on the child's copy of memory, so variables it captures by reference stay
  // unchanged in the parent; whatever the test needs to know must be in the returned number.
  return RunInChild([&] { return DropToNobody() ? body() : kCannotDrop; });
}

TEST_F(FilesTest, FailuresMapOntoTheErrorNumbers) {
  dir.Write("plain", "x");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    std::string name;
    int expected;
  };
  // A missing last part gives "not found", while a missing or unusable directory before it gives
  // "path not found". In the last entry the zero byte would end the C string after "plain", an
  // existing file, so the open would succeed if the name were passed on unchecked.
  const Case cases[] = {
      {dir / "missing", kErrNotFound},
      {dir / "nodir/missing", kErrPathNotFound},
      {dir / "nodir/deeper/missing", kErrPathNotFound},
      {dir / "plain/missing", kErrPathNotFound},  // a file where a directory should be
      {dir / "sub", kErrIsDirectory},             // a directory cannot be opened as a file
      {"", kErrBadName},
      {std::string(PATH_MAX + 1, 'a'), kErrBadName},
      {dir / std::string(300, 'n'), kErrBadName},  // longer than a name may be on disk
      {(dir / "plain") + std::string(1, '\0') + "x", kErrBadName},  // would name another file
  };
  for (const Case& c : cases) {
    // Starts at a value that is neither -1 nor a likely handle, so the check below shows that a
    // failed open overwrites it.
    int handle = 12345;
    FileOpen(c.name, handle);
    // Only the first 80 characters are printed, since one of the names is longer than PATH_MAX.
    EXPECT_EQ(handle, -1) << c.name.substr(0, 80);
    EXPECT_EQ(DosErrorCode(), c.expected) << c.name.substr(0, 80);
    // The flag is -1 while an error number is set and 0 after a success, whatever the number was.
    EXPECT_EQ(DosErrorFlag(), -1);
  }
  int handle = OpenOrDie("plain");  // a success clears the number again
  EXPECT_EQ(DosErrorFlag(), 0);
  FileClose(handle);
}

TEST_F(FilesTest, ErrnoValuesMapAsDocumented) {
  // Several errno values share one number: EACCES and EPERM both give 75, ENOSPC and EDQUOT both
  // give 61. EINVAL gives 127, the number that has no text of its own in the next test.
  const std::pair<int, int> cases[] = {
      {0, 0},       {EACCES, 75}, {EPERM, 75},   {EEXIST, 58}, {ENOSPC, 61},
      {EDQUOT, 61}, {EMFILE, 78}, {ENFILE, 78},  {EROFS, 70},  {ENAMETOOLONG, 64},
      {EXDEV, 74},  {EIO, 57},    {ENOTDIR, 76}, {EBADF, 52},  {EINVAL, 127},
      {ELOOP, 90},  {EISDIR, 88}, {ENXIO, 89},   {ENOMEM, 7},
  };
  for (auto [err, number] : cases) EXPECT_EQ(ErrorNumberFromErrno(err, "x"), number) << err;
  // ENOENT alone does not say which part of the path is missing, so the path decides: if the
  // parent directory exists the file is missing, otherwise the path is. For "none/" the missing
  // part is "none" itself and its parent exists, hence "not found"; for "/x" the parent is the
  // root.
  EXPECT_EQ(ErrorNumberFromErrno(ENOENT, dir / "x"), kErrNotFound);
  EXPECT_EQ(ErrorNumberFromErrno(ENOENT, dir / "none/x"), kErrPathNotFound);
  EXPECT_EQ(ErrorNumberFromErrno(ENOENT, dir / "none/"), kErrNotFound);
  EXPECT_EQ(ErrorNumberFromErrno(ENOENT, "/x"), kErrNotFound);
}

TEST_F(FilesTest, EveryNumberHasAText) {
  EXPECT_EQ(DosErrorText(kErrNotFound), "file not found");
  EXPECT_EQ(DosErrorText(kErrPathNotFound), "path not found");
  EXPECT_EQ(DosErrorText(kErrAccess), "access denied");
  EXPECT_EQ(DosErrorText(kErrDiskFull), "disk full");
  const int numbers[] = {7,  14, 52, 53, 57, 58, 61, 62, 64, 67, 70, 74, 75,
                         76, 77, 78, 83, 85, 86, 87, 88, 89, 90, 91, 100};
  // With position 0, rfind can match only at the very start, so npos means the text does not begin
  // with the "error " used for a number without a text, as for 127 below.
  for (int number : numbers)
    EXPECT_EQ(DosErrorText(number).rfind("error ", 0), std::string::npos) << number;
  EXPECT_EQ(DosErrorText(127), "error 127");
}

TEST_F(FilesTest, PermissionDenialsSayWhatWasDeniedAndChangeNothing) {
  // Opens the scratch directory to everyone; otherwise the child running as nobody could be
  // refused at the directory itself, and the cases would not test the modes set below.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
  dir.Write("locked", "keep");
  dir.Write("source", "data");
  chmod((dir / "locked").c_str(), 0444);
  std::filesystem::create_directory(dir / "closed");
  dir.Write("closed/inside.tag", "x");
  // The mode is taken away only after the file is inside, because without root's powers nothing
  // could be written there afterwards. The same order holds for "fixed".
  chmod((dir / "closed").c_str(), 0);
  std::filesystem::create_directory(dir / "fixed");
  dir.Write("fixed/stays", "x");
  chmod((dir / "fixed").c_str(), 0555);

  struct Case {
    const char* what;
    std::function<int()> op;
    int expected;
  };
  // Each op runs in the child and returns the error number, or 0 when a second condition fails,
  // such as the handle not being -1 or the progress not being 2. As 0 is not an expected value
  // here, either kind of mismatch fails the comparison.
  const Case cases[] = {
      {"open read-only",
       [&] {
         int handle = 0;
         FileOpen(dir / "locked", handle);
         return handle == -1 ? DosErrorCode() : 0;
       },
       kErrAccess},
      {"create over read-only",
       [&] {
         FileCreate(dir / "locked");
         return DosErrorCode();
       },
       kErrReadOnlyFile},
      {"copy onto read-only",
       [&] {
         std::string buffer(4096, ' ');
         int progress = 0;
         // Progress 2 places the refusal at the target, so the source must have been opened before
         // it.
         FileCopy(dir / "source", dir / "locked", buffer, progress);
         return progress == 2 ? DosErrorCode() : 0;
       },
       kErrReadOnlyFile},
      {"create in read-only directory",
       [&] {
         FileCreate(dir / "fixed/new");
         return DosErrorCode();
       },
       kErrAccess},
      {"list unreadable directory",
       [&] { return FileExists(dir / "closed/*.tag") == 0 ? DosErrorCode() : 0; }, kErrAccess},
      {"delete in read-only directory",
       [&] {
         // Deleting and renaming need write permission on the directory, not on the file, so mode
         // 0555 on "fixed" is what refuses both.
         FileDelete(dir / "fixed/stays");
         return DosErrorCode();
       },
       kErrAccess},
      {"rename in read-only directory",
       [&] {
         FileRename(dir / "fixed/stays", dir / "fixed/moved");
         return DosErrorCode();
       },
       kErrAccess},
  };
  for (const Case& c : cases) {
    int code = RunAsNobody(c.op);
    // GTEST_SKIP returns from the test, so the remaining cases and the checks after the loop are
    // not run either.
    if (code == kCannotDrop) GTEST_SKIP() << "root here cannot give up its access rights";
    EXPECT_EQ(code, c.expected) << c.what;
  }
  // Opened for reading only, the same read-only file opens and reads.
  int readable = RunAsNobody([&] {
    int handle = -1;
    FileOpenForReading(dir / "locked", handle);
    if (handle == -1) return DosErrorCode();
    char bytes[4] = {};
    FileReadBlock(handle, bytes, sizeof bytes);
    // Taken before FileClose, which sets the error number anew. The result is the read's own error
    // if there was one, 1 for wrong bytes and 0 for "keep".
    int code = DosErrorCode() != 0 ? DosErrorCode() : std::string(bytes, 4) == "keep" ? 0 : 1;
    FileClose(handle);
    return code;
  });
  EXPECT_EQ(readable, 0);
  // Checked in the parent, after the children have finished, so this is what is really on disk and
  // not what a child reported.
  EXPECT_EQ(dir.Read("locked"), "keep");
  EXPECT_TRUE(dir.Exists("fixed/stays"));
  EXPECT_FALSE(dir.Exists("fixed/moved"));
  EXPECT_FALSE(dir.Exists("fixed/new"));
}

// Whatever writes, creates or truncates takes a regular file only: a device, pipe or directory
// under the name (or where a link leads) is refused with its reason and nothing reaches it, even
// through the opened descriptor. Reading takes a device too, never a pipe or a directory.
TEST_F(FilesTest, OnlyRegularFilesAreWrittenWhateverStandsUnderTheName) {
  // A known pattern over the whole block device, so that a write that changes any byte shows when
  // the device is read back.
  const std::string disk(64 * 1024, 'D');
  // Lives outside the table because one entry's make function fills it, while the loop below has
  // to release it and read its bytes.
  std::unique_ptr<ScratchDisk> scratch;
  struct Kind {
    const char* what;
    std::function<bool()> make;  // makes NODE; false where it cannot be made here
    int write, read;             // the numbers for writing and for reading
  };
  const Kind kinds[] = {
      {"a character device", [&] { return MakeNullDevice(dir / "NODE"); }, kErrNotRegularFile, 0},
      {"a block device",
       [&] {
         // The device is backed by disk.img in the same directory and appears as NODE; its size
         // equals the pattern's, so the pattern fills it completely.
         scratch = std::make_unique<ScratchDisk>(dir / "disk.img", dir / "NODE", disk.size());
         if (!scratch->attached()) return false;
         int fd = open((dir / "NODE").c_str(), O_WRONLY | O_CLOEXEC);
         // The fsync pushes the pattern out to the device before the later comparison; a short
         // write or a failed sync makes the entry count as one that cannot be made here.
         bool filled = fd >= 0 &&
                       write(fd, disk.data(), disk.size()) == static_cast<ssize_t>(disk.size()) &&
                       fsync(fd) == 0;
         if (fd >= 0) close(fd);
         return filled;
       },
       kErrNotRegularFile, 0},
      {"a link to a device",
       [&] {
         // The link may dangle for a moment: its relative target "null" is looked up beside the
         // link when used, and the device is made on the next line.
         std::filesystem::create_symlink("null", dir / "NODE");
         return MakeNullDevice(dir / "null");
       },
       kErrNotRegularFile, 0},
      {"a named pipe", [&] { return mkfifo((dir / "NODE").c_str(), 0644) == 0; },
       kErrNotRegularFile, kErrNotRegularFile},
      {"a directory", [&] { return std::filesystem::create_directory(dir / "NODE"); },
       kErrIsDirectory, kErrIsDirectory},
      {"a link to a directory",
       [&] {
         // Points at the scratch directory itself, so the name leads to a directory without a
         // second one being made.
         std::filesystem::create_symlink(".", dir / "NODE");
         return true;
       },
       kErrIsDirectory, kErrIsDirectory},
      {"links in a loop",
       [&] {
         // A link to its own name can never be resolved, which the system reports as ELOOP.
         std::filesystem::create_symlink("NODE", dir / "NODE");
         return true;
       },
       kErrLinkLoop, kErrLinkLoop},
  };
  // The flag picks which of a kind's two numbers is expected: the writing one for true, the
  // reading one for false.
  struct Op {
    const char* what;
    std::function<int()> run;  // the error number
    bool writes;
  };
  const Op ops[] = {
      {"FileCreate",
       [&] {
         FileCreate(dir / "NODE");
         return DosErrorCode();
       },
       true},
      {"FileOpen",
       [&] {
         int handle = -1;
         FileOpen(dir / "NODE", handle);
         // Saved at once because the write and the close below set the error number again.
         int number = DosErrorCode();
         // Runs only if the open was wrongly granted; it then tries to put bytes into the node, so
         // the later comparisons can show whether they arrived.
         if (handle != -1) FileWriteString(handle, "written into the node");
         if (handle != -1) FileClose(handle);
         return number;
       },
       true},
      {"FileCopy onto it",
       [&] {
         std::string buffer(4096, ' ');
         int progress = 0;
         FileCopy(dir / "source.tag", dir / "NODE", buffer, progress);
         return DosErrorCode();
       },
       true},
      {"FileOpenForReading",
       [&] {
         int handle = -1;
         FileOpenForReading(dir / "NODE", handle);
         int number = DosErrorCode();
         if (handle != -1) FileClose(handle);
         return number;
       },
       false},
  };
  for (const Kind& kind : kinds) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(kind.what) + ", " + op.what);
      // The order matters: the device is released before its backing file is deleted with the rest
      // of the directory. Every pair of kind and operation then starts from a freshly made
      // directory, so one operation's effects cannot reach the next.
      scratch.reset();
      std::filesystem::remove_all(dir.Path());
      std::filesystem::create_directory(dir.Path());
      dir.Write("source.tag", "Copied\r\n");
      if (!kind.make()) {
        std::cout << "skipped: " << kind.what << " cannot be made here\n";
        // Leaves only the inner loop: the other operations on this kind are skipped and the next
        // kind is still tried.
        break;
      }
      // Taken after the node is made, so the node belongs to the expected state and its loss or
      // replacement would count as a change.
      const auto before = Snapshot(dir.Path());
      EXPECT_EQ(op.run(), op.writes ? kind.write : kind.read);
      EXPECT_EQ(Snapshot(dir.Path()), before);
      // Set only for the block device, where a write could alter the contents without changing the
      // directory around it.
      if (scratch) {
        EXPECT_TRUE(scratch->Bytes() == disk) << "the device was written";
      }
    }
  }
  scratch.reset();
}

TEST_F(FilesTest, HandlesAreNeverTheStandardOnes) {
  dir.Write("f", "abc");
  // Standard input is put aside so that it can be restored. With descriptor 0 closed, a plain open
  // would return 0, and FileOpen has to come back with a handle of 5 or more all the same.
  int saved = dup(0);
  ASSERT_GE(saved, 0);
  close(0);  // the lowest free descriptor is now 0
  int handle = -1;
  FileOpen(dir / "f", handle);
  // Restored before any check runs, so a failing one does not leave the test program without its
  // standard input.
  dup2(saved, 0);
  close(saved);
  EXPECT_GE(handle, 5);
  EXPECT_EQ(DosErrorCode(), 0);
  FileClose(handle);
  EXPECT_EQ(DosErrorCode(), 0);

  for (int standard = 0; standard <= 4; ++standard) {
    // Descriptors such as 3 and 4 may or may not be open when the test starts, so the state before
    // and after is compared instead of assuming either.
    bool wasOpen = fcntl(standard, F_GETFD) != -1;
    int h = standard;
    FileClose(h);
    EXPECT_EQ(DosErrorCode(), kErrBadHandle) << standard;
    EXPECT_EQ(fcntl(standard, F_GETFD) != -1, wasOpen) << standard;
  }
  EXPECT_NE(fcntl(2, F_GETFD), -1);
  // The number may have been given to another file by now in a larger program, so closing twice
  // has to be reported and not pass quietly.
  FileClose(handle);  // already closed
  EXPECT_EQ(DosErrorCode(), kErrBadHandle);
  int negative = -1;
  FileClose(negative);
  EXPECT_EQ(DosErrorCode(), kErrBadHandle);
}

TEST_F(FilesTest, ReadLineFollowsTheLineRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t bufferSize;
    // The calls are made one after another on the same handle, so an entry also shows where the
    // previous call stopped reading.
    std::vector<std::pair<std::string, int>> calls;  // line and error number of each call
  };
  const std::string longLine(2048, 'L');
  // 62 is the end of the file and 83 a line that did not fit. A CR ends the line and the byte
  // after it is consumed unseen: "AB\rCD\r\n" gives "AB", loses the C and goes on with "D". With a
  // buffer of 4, "ABC\rXD" has its CR as the fourth byte and still loses the X. A Ctrl-Z at the
  // end of a line or of the file is dropped. A line that is too long is handed out in pieces, the
  // first with 83.
  const Case cases[] = {
      {"two lines, last without end", "AB\r\nCD", 10, {{"AB", 0}, {"CD", 0}, {"", 62}}},
      {"line as long as the buffer",
       longLine + "rest\r\nX",
       2048,
       {{longLine, 83}, {"rest", 0}, {"X", 0}, {"", 62}}},
      {"final Ctrl-Z", "A\x1A", 10, {{"A", 0}, {"", 62}}},
      {"Ctrl-Z before the line end", "A\x1A\r\nB", 10, {{"A", 0}, {"B", 0}, {"", 62}}},
      {"CR alone swallows a byte", "AB\rCD\r\n", 10, {{"AB", 0}, {"D", 0}, {"", 62}}},
      {"LF alone is text", "A\nB\r\n", 10, {{"A\nB", 0}, {"", 62}}},
      {"empty lines", "\r\n\r\nZ\r\n", 10, {{"", 0}, {"", 0}, {"Z", 0}, {"", 62}}},
      {"line of buffer length - 1", "ABC\r\nD", 4, {{"ABC", 0}, {"D", 0}, {"", 62}}},
      {"CR as the last byte read", "ABC\rXD", 4, {{"ABC", 0}, {"D", 0}, {"", 62}}},
      {"empty file", "", 10, {{"", 62}}},
      {"empty buffer", "AB\r\n", 0, {{"", 83}, {"", 83}}},
  };
  for (const Case& c : cases) {
    dir.Write("lines", c.bytes);
    int handle = OpenOrDie("lines");
    // Only the size matters: it is the limit on how much one call may return. A size of 0 gives 83
    // on every call and makes no progress.
    std::string buffer(c.bufferSize, ' ');
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(FileReadLine(handle, buffer), c.calls[i].first) << c.what << ", call " << i;
      EXPECT_EQ(DosErrorCode(), c.calls[i].second) << c.what << ", call " << i;
    }
    FileClose(handle);
  }
}

TEST_F(FilesTest, ReadBlockReadsExactlyOrReportsTheEnd) {
  dir.Write("f", "0123456789");
  int handle = OpenOrDie("f");
  char buffer[16] = {};
  FileReadBlock(handle, buffer, 4);
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // A count of zero is refused and moves nothing: the next read still begins at byte 4.
  FileReadBlock(handle, buffer, 0);
  EXPECT_EQ(DosErrorCode(), kErrBadCount);
  // Ten bytes are asked for and six are left, so the call reports the end of the file although it
  // delivered something.
  FileReadBlock(handle, buffer, 10);
  EXPECT_EQ(DosErrorCode(), kErrEndOfFile);
  EXPECT_EQ(std::string(buffer, 6), "456789");  // what came stays in the buffer
  FileClose(handle);
  FileReadBlock(handle, buffer, 1);
  EXPECT_EQ(DosErrorCode(), kErrBadHandle);
}

// Threads of the tag file reader share one handle: each read takes its bytes from its own offset
// whatever the others do, the handle's position never moves, and DosError, which is no thread's
// own, is left alone by successes and failures alike.
TEST_F(FilesTest, ReadAtServesManyThreadsOnOneHandleAndLeavesDosErrorAlone) {
  std::string text(1 << 20, '\0');
  // As 7 and 26 share no factor, the text runs through all 26 letters before repeating, and a
  // slice read from a slightly wrong offset differs from the expected one.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i * 7 % 26);
  dir.Write("f", text);
  int handle = -1;
  FileOpenForReading(dir / "f", handle);
  ASSERT_GE(handle, 5);
  // Planted before the threads start; the check after they have joined would see any read that set
  // or cleared it.
  SetDosErrorCode(kErrDiskFull);

  std::vector<std::thread> threads;
  // One counter per thread in a vector that is not resized, so the threads write to separate
  // elements and need no lock.
  std::vector<int> wrong(8, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    // The index is captured by value, since the loop changes its own while the threads are
    // running.
    threads.emplace_back([&, t] {
      std::vector<char> buffer(70000);
      for (std::size_t i = 0; i < 200; ++i) {
        // Slices all over the file, some running past its end.
        const std::size_t offset = (t * 131071 + i * 524287) % (text.size() + 5000);
        // Counts run from 1 to 70000, so the zero count, which is an error, does not occur here.
        // For thread 1 and round 0 the offset is 131071 and the count 978.
        const std::size_t count = 1 + (t * 977 + i * 7919) % buffer.size();
        std::size_t got = 0;
        const int number =
            FileReadAt(handle, buffer.data(), count, static_cast<int64_t>(offset), got);
        // A read cut short by the end of the file is a success with fewer bytes, unlike in
        // FileReadBlock. At offset 1048000 only 576 of the 1048576 bytes are left, so a count of
        // 1000 yields 576; from the end onwards it yields 0.
        const std::size_t expected =
            offset >= text.size() ? 0 : std::min(count, text.size() - offset);
        // The offset is capped at the text's size because substr throws when it starts beyond the
        // end.
        if (number != 0 || got != expected ||
            std::string_view(buffer.data(), got) !=
                std::string_view(text).substr(std::min(offset, text.size()), expected))
          ++wrong[t];
      }
    });
  }
  // Joining first makes the counters complete and readable here without a race.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong, std::vector<int>(wrong.size(), 0));
  EXPECT_EQ(DosErrorCode(), kErrDiskFull);

  char start[4];
  FileReadBlock(handle, start, sizeof start);
  EXPECT_EQ(std::string(start, 4), text.substr(0, 4));  // the position stayed at the start
  // Planted again because FileReadBlock has just set the shared number; the same is done after
  // FileClose below.
  SetDosErrorCode(kErrDiskFull);
  // Begins at 99 to show that a refused call still sets the byte count to 0.
  std::size_t got = 99;
  EXPECT_EQ(FileReadAt(handle, start, 0, 0, got), kErrBadCount);
  EXPECT_EQ(got, 0u);
  FileClose(handle);
  SetDosErrorCode(kErrDiskFull);
  EXPECT_EQ(FileReadAt(handle, start, 4, 0, got), kErrBadHandle);
  // Opened with the plain system call, because FileOpenForReading refuses directories and would
  // give no descriptor to test with.
  const int directory = open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  EXPECT_EQ(FileReadAt(directory, start, 4, 0, got), kErrIsDirectory);
  close(directory);
  EXPECT_EQ(DosErrorCode(), kErrDiskFull);
}

TEST_F(FilesTest, WritesAreWholeOrReported) {
  dir.Write("f", "old contents");
  // Creating empties an existing file and hands back no handle, so it is opened separately
  // afterwards.
  FileCreate(dir / "f");
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(dir.Read("f"), "");
  int handle = OpenOrDie("f");
  FileWriteString(handle, "Hello\r\n");
  EXPECT_EQ(DosErrorCode(), 0);
  // An empty string is a write of zero bytes and is refused just like the zero-length block below.
  FileWriteString(handle, "");
  EXPECT_EQ(DosErrorCode(), kErrBadCount);
  const std::string block(100000, 'b');
  FileWriteBlock(handle, block.data(), block.size());
  EXPECT_EQ(DosErrorCode(), 0);
  FileWriteBlock(handle, block.data(), 0);
  EXPECT_EQ(DosErrorCode(), kErrBadCount);
  // 7 bytes of "Hello\r\n" and 100000 of the block: the two refused writes added nothing.
  EXPECT_EQ(FileSize(handle), 100007);
  FileClose(handle);
  EXPECT_EQ(dir.Read("f"), "Hello\r\n" + block);

  FileCreate(dir / "new");
  EXPECT_EQ(DosErrorCode(), 0);
  // The mask can be read only by setting it, so it is set to 0 and put back at once. With a mask
  // of 022 the new file must have mode 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(Stat("new").st_mode & 0777, 0666 & ~mask);
  FileCreate(dir / "nodir/new");
  EXPECT_EQ(DosErrorCode(), kErrPathNotFound);

  // Writes to this device fail as on a full disk. It is opened directly because FileOpen takes
  // regular files only.
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full to fill";
  FileWriteString(full, "no room");
  EXPECT_EQ(DosErrorCode(), kErrDiskFull);
  close(full);
}

TEST_F(FilesTest, FileSizeKeepsThePosition) {
  dir.Write("f", "0123456789");
  int handle = OpenOrDie("f");
  char two[2];
  FileReadBlock(handle, two, 2);
  // Asked between two reads: the second must go on with "23", which it would not if finding the
  // size had left the position at the end.
  EXPECT_EQ(FileSize(handle), 10);
  FileReadBlock(handle, two, 2);
  EXPECT_EQ(std::string(two, 2), "23");
  FileClose(handle);
  EXPECT_EQ(FileSize(handle), -1);
  EXPECT_EQ(DosErrorCode(), kErrBadHandle);
}

TEST_F(FilesTest, ExistenceOfFilesAndDirectories) {
  dir.Write("FUNNY.TAG", "x");
  std::filesystem::create_directory(dir / "sub");
  std::filesystem::create_directory(dir / "only.TAG");
  // Planted so that the check after the next call shows a success clearing an old number.
  SetDosErrorCode(99);
  // True is -1 and false is 0. The match comes from FUNNY.TAG alone, as the directory only.TAG
  // does not count for FileExists.
  EXPECT_EQ(FileExists(dir / "*.TAG"), -1);
  EXPECT_EQ(DosErrorCode(), 0);
  // Case is ignored only where the name holds wildcards; here "funny.tag" misses the file although
  // "*.tag" would find it.
  EXPECT_EQ(FileExists(dir / "funny.tag"), 0);  // a plain name is looked up as given
  EXPECT_EQ(FileExists(dir / "FUNNY.TAG"), -1);
  EXPECT_EQ(FileExists(dir / "sub"), 0);
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(PathExists(dir / "sub"), -1);
  EXPECT_EQ(PathExists(dir / "sub/"), -1);
  EXPECT_EQ(PathExists(dir.Path() + "/"), -1);
  EXPECT_EQ(PathExists("/"), -1);
  // The same pattern finds the directory through PathExists and nothing through FileExists, so
  // wildcards follow the same split between files and directories as plain names.
  EXPECT_EQ(PathExists(dir / "s?b"), -1);
  EXPECT_EQ(FileExists(dir / "s?b"), 0);
  EXPECT_EQ(PathExists(dir / "gone"), 0);
  EXPECT_EQ(DosErrorCode(), 0);  // no match is no error
  EXPECT_EQ(FileExists(dir / "*.KBS"), 0);
  EXPECT_EQ(DosErrorCode(), 0);
  // Finding nothing in an existing directory is a plain 0 without an error, but a missing
  // directory also sets an error number.
  EXPECT_EQ(FileExists(dir / "gone/*.TAG"), 0);
  EXPECT_EQ(DosErrorCode(), kErrPathNotFound);
  EXPECT_EQ(PathExists(dir / "gone/sub"), 0);
  EXPECT_EQ(DosErrorCode(), kErrPathNotFound);
  EXPECT_EQ(FileExists(""), 0);
  EXPECT_EQ(DosErrorCode(), kErrBadName);
}

// Fills the directory with names that test the matching and with entries that look like matches
// but are no files.
class FileListTest : public FilesTest {
 protected:
  void SetUp() override {
    // The set mixes cases, extensions that only begin with or contain "tag", names with no dot, a
    // trailing dot or two dots, and one longer than the 12 characters of a list element.
    for (const char* name : {"a.tag", "FUNNY.TAG", "b.TaG", "x.tagx", "tag", "notag.", "c.TAG.bak",
                             "two.dots.tag", "a-rather-long-name.Tag", ".TAG", "a.kbs"})
      dir.Write(name, "x");
    std::filesystem::create_directory(dir / "x.TAG");  // directories never count
    // Of the three links only this one leads to a file, and it is the only one the listings are
    // expected to show; the dangling link, the link to a directory and the pipe stay out.
    std::filesystem::create_symlink("a.tag", dir / "link.tag");
    std::filesystem::create_symlink("nowhere", dir / "dangling.tag");
    std::filesystem::create_symlink("x.TAG", dir / "dirlink.tag");
    ASSERT_EQ(mkfifo((dir / "pipe.tag").c_str(), 0600), 0);
  }
  // Shows the intended order of calls: FileCount gives the number of elements to provide, then
  // FileList fills them. Element 0 carries the pattern, hence the one extra, and is left out of
  // the result.
  std::vector<std::string> List(const std::string& pattern, int& count) {
    count = FileCount(pattern);
    std::vector<std::string> elements(static_cast<std::size_t>(count) + 1, std::string(12, ' '));
    elements[0] = pattern;
    FileList(elements, 0);
    return std::vector<std::string>(elements.begin() + 1, elements.end());
  }
};

TEST_F(FileListTest, PatternsMatchDosStyleWithoutRegardToCase) {
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  // Names are padded with blanks to 12 characters, and a longer one comes whole. They are sorted
  // by byte value, so capitals precede small letters and "a-" precedes "a.". A "?" takes exactly
  // one character, which keeps ".TAG" out of "?.TAG". A ".*" also matches names without a dot:
  // "*.*" and "TAG.*" both find "tag".
  const Case cases[] = {
      {"*.TAG",
       {".TAG        ", "FUNNY.TAG   ", "a-rather-long-name.Tag", "a.tag       ", "b.TaG       ",
        "link.tag    ", "two.dots.tag"}},
      {"?.TAG", {"a.tag       ", "b.TaG       "}},
      {"*.TA?",
       {".TAG        ", "FUNNY.TAG   ", "a-rather-long-name.Tag", "a.tag       ", "b.TaG       ",
        "link.tag    ", "two.dots.tag"}},
      {"*.KBS", {"a.kbs       "}},
      {"T*", {"tag         ", "two.dots.tag"}},
      {"*.*",
       {".TAG        ", "FUNNY.TAG   ", "a-rather-long-name.Tag", "a.kbs       ", "a.tag       ",
        "b.TaG       ", "c.TAG.bak   ", "link.tag    ", "notag.      ", "tag         ",
        "two.dots.tag", "x.tagx      "}},
      {"NOTAG.*", {"notag.      "}},
      {"TAG.*", {"tag         "}},
      {"FUNNY.TAG", {"FUNNY.TAG   "}},
  };
  for (const Case& c : cases) {
    int count = 0;
    std::vector<std::string> names = List(dir / c.pattern, count);
    EXPECT_EQ(count, static_cast<int>(c.names.size())) << c.pattern;
    EXPECT_EQ(DosErrorCode(), 0) << c.pattern;
    EXPECT_EQ(names, c.names) << c.pattern;
  }
}

TEST_F(FileListTest, ARelativePatternSearchesTheWorkingDirectory) {
  // With true the new directory becomes the working directory, so a pattern without a path finds
  // Local.Tag and none of the files the fixture made elsewhere.
  TempDir here(true);
  here.Write("Local.Tag", "x");
  int count = 0;
  EXPECT_EQ(List("*.TAG", count), std::vector<std::string>{"Local.Tag   "});
  EXPECT_EQ(FileExists("*.tag"), -1);
}

TEST_F(FileListTest, ListingStopsAtAShortElementOrWithoutMatches) {
  // The third element has 11 characters, one too few for a name's field. The listing fills the one
  // before it, stops there with an error and leaves the last element alone although it would be
  // long enough.
  std::vector<std::string> elements = {dir / "*.TAG", std::string(12, '-'), std::string(11, ' '),
                                       std::string(12, ' ')};
  FileList(elements, 0);
  EXPECT_EQ(DosErrorCode(), kErrBadCount);
  EXPECT_EQ(elements[1], ".TAG        ");
  EXPECT_EQ(elements[2], std::string(11, ' '));
  EXPECT_EQ(elements[3], std::string(12, ' '));

  elements = {dir / "*.MSS", std::string(12, '-')};
  EXPECT_EQ(FileCount(elements[0]), 0);
  EXPECT_EQ(DosErrorCode(), 0);
  // FileCount treats no match as a plain 0, while FileList reports it as an error and leaves the
  // elements untouched.
  FileList(elements, 0);
  EXPECT_EQ(DosErrorCode(), kErrNotFound);
  EXPECT_EQ(elements[1], std::string(12, '-'));

  // A file that appeared after counting finds no element and ends the listing.
  elements = {dir / "?.TAG", std::string(12, ' ')};
  // The pattern matches a.tag and b.TaG but only one element is provided: the first name is
  // delivered and the error tells that the list is incomplete.
  FileList(elements, 0);
  EXPECT_EQ(DosErrorCode(), kErrBadCount);
  EXPECT_EQ(elements[1], "a.tag       ");

  // Elements longer than 12 keep what follows the name's field.
  elements = {dir / "FUNNY.TAG", "0123456789ABCDEF"};
  // The nine characters of the name and three blanks replace "0123456789AB"; the last four of the
  // sixteen remain.
  FileList(elements, 0);
  EXPECT_EQ(elements[1], "FUNNY.TAG   CDEF");
  EXPECT_EQ(FileCount(dir / "gone/*.TAG"), 0);
  EXPECT_EQ(DosErrorCode(), kErrPathNotFound);
}

class FileCopyTest : public FilesTest {
 protected:
  // Given to FileCopy as its working space; the tests vary its length because a size below the
  // minimum is refused.
  std::string buffer = std::string(4096, ' ');
  // Starts at -1, which is no stage, so a copy that failed to report one would be noticed.
  int progress = -1;
};

TEST_F(FileCopyTest, CopiesBytesTimeAndPermissions) {
  std::string bytes;
  // The factor 7 is odd, so the cast runs through all 256 byte values, among them zero, CR and
  // Ctrl-Z, which a copy that treated the data as text would damage. At 10000 bytes the file is
  // larger than the buffer.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
  dir.Write("source.tag", bytes);
  chmod((dir / "source.tag").c_str(), 0640);
  // The nanoseconds are not zero, so a copy that kept only whole seconds would be caught.
  SetMtime("source.tag", 946684800, 123456789);
  FileCopy(dir / "source.tag", dir / "clone.tag", buffer, progress);
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(progress, 2);
  EXPECT_EQ(dir.Read("clone.tag"), bytes);
  struct stat st = Stat("clone.tag");
  EXPECT_EQ(st.st_mtim.tv_sec, 946684800);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  dir.Write("longer.tag", std::string(20000, 'z'));
  // 65 is the smallest size accepted; the failure table below has 64 refused. The old target is
  // twice as long as the source, so leftover bytes would show in the comparison.
  std::string smallest(65, ' ');
  FileCopy(dir / "source.tag", dir / "longer.tag", smallest, progress);  // truncates the old
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(dir.Read("longer.tag"), bytes);
}

// Each way a copy can fail, with the stage it reports and the directory afterwards: nothing made,
// nothing lost, no partial target.
TEST(FileCopy, FailuresReportTheirStageAndLeaveTheDirectoryAsItWas) {
  // Says under which restriction the copy runs: none, without root's rights, or with a small limit
  // on file size. The last two run in a child, so the restriction ends with it.
  enum class Limit { kNone, kAsNobody, kSmallFiles };
  using SetUp = std::function<bool(const TempDir&)>;  // false: the fault cannot be made here
  struct Case {
    const char* what;
    SetUp setUp;
    std::string source, target;
    std::size_t bufferSize;
    Limit limit;
    int number, progress;
  };
  const SetUp none = [](const TempDir&) { return true; };
  const SetUp subdirectory = [](const TempDir& d) {
    return std::filesystem::create_directory(d / "sub");
  };
  const SetUp pipe = [](const TempDir& d) { return mkfifo((d / "pipe").c_str(), 0644) == 0; };
  const SetUp nullDevice = [](const TempDir& d) { return MakeNullDevice(d / "null"); };
  // The last column is the stage reached: 0 when the buffer is refused before anything is opened,
  // 1 when the source fails and 2 when the target or the writing fails. A target that is the
  // source under another path, a symbolic link or a hard link must be detected before it is
  // truncated, or the source's contents would be lost.
  const Case cases[] = {
      {"a buffer of 64 bytes", none, "source.tag", "t", 64, Limit::kNone, kErrBadCount, 0},
      {"no source", none, "missing.tag", "t", 4096, Limit::kNone, kErrNotFound, 1},
      {"a directory as source", subdirectory, "sub", "t", 4096, Limit::kNone, kErrIsDirectory, 1},
      {"a pipe as source", pipe, "pipe", "t", 4096, Limit::kNone, kErrNotRegularFile, 1},
      {"a device as source", nullDevice, "null", "t", 4096, Limit::kNone, kErrNotRegularFile, 1},
      {"no directory for the target", none, "source.tag", "nodir/t", 4096, Limit::kNone,
       kErrPathNotFound, 2},
      {"a directory as target", subdirectory, "source.tag", "sub", 4096, Limit::kNone,
       kErrIsDirectory, 2},
      {"a pipe as target", pipe, "source.tag", "pipe", 4096, Limit::kNone, kErrNotRegularFile, 2},
      {"a device as target", nullDevice, "source.tag", "null", 4096, Limit::kNone,
       kErrNotRegularFile, 2},
      {"a link to a device as target",
       [](const TempDir& d) {
         std::filesystem::create_symlink("/dev/full", d / "full");
         return true;
       },
       "source.tag", "full", 4096, Limit::kNone, kErrNotRegularFile, 2},
      {"the source itself", none, "source.tag", "source.tag", 4096, Limit::kNone, kErrExists, 2},
      {"the source by another path", none, "source.tag", "./source.tag", 4096, Limit::kNone,
       kErrExists, 2},
      {"a link to the source",
       [](const TempDir& d) {
         std::filesystem::create_symlink("source.tag", d / "alias.tag");
         return true;
       },
       "source.tag", "alias.tag", 4096, Limit::kNone, kErrExists, 2},
      {"a hard link of the source",
       [](const TempDir& d) {
         return link((d / "source.tag").c_str(), (d / "hard.tag").c_str()) == 0;
       },
       "source.tag", "hard.tag", 4096, Limit::kNone, kErrExists, 2},
      {"a read-only target",
       [](const TempDir& d) {
         d.Write("locked", "keep");
         return chmod((d / "locked").c_str(), 0444) == 0;
       },
       "source.tag", "locked", 4096, Limit::kAsNobody, kErrReadOnlyFile, 2},
      // The file size limit makes the file system refuse bytes as a full disk would.
      {"a full disk", none, "source.tag", "t", 4096, Limit::kSmallFiles, kErrDiskFull, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new directory for each case, so one fault cannot influence the next; this is why the test
    // does not use the fixture.
    TempDir dir;
    std::filesystem::permissions(dir.Path(), std::filesystem::perms::all);
    // 10000 bytes need several fills of the 4096 byte buffer and exceed the 3000 byte limit of the
    // full disk case.
    dir.Write("source.tag", std::string(10000, 's'));
    if (!c.setUp(dir)) {
      // The failure is recorded and the loop goes on, so one fault that cannot be made does not
      // hide the results of the others.
      ADD_FAILURE() << "cannot make the fault";
      continue;
    }
    const auto before = Snapshot(dir.Path());
    auto copy = [&] {
      std::string buffer(c.bufferSize, ' ');
      int stage = -1;
      FileCopy(dir / c.source, dir / c.target, buffer, stage);
      // Folds two checks into the one number a child can return: with the right stage the error
      // number, otherwise 250 plus the stage. A stage of 1 where 2 was expected gives 251.
      return stage == c.progress ? DosErrorCode() : 250 + stage;
    };
    int number = 0;
    switch (c.limit) {
      case Limit::kNone:
        number = copy();
        break;
      case Limit::kAsNobody:
        number = RunAsNobody(copy);
        if (number == kCannotDrop) continue;  // root here keeps its access rights
        break;
      case Limit::kSmallFiles:
        number = RunInChild([&] {
          // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
          // ignored the write fails with an error instead, and FileCopy gets the chance to report
          // it and clean up.
          signal(SIGXFSZ, SIG_IGN);
          // Part of the 10000 bytes can be written before the limit bites, so the comparison with
          // the earlier snapshot also shows that the partial target was removed.
          const struct rlimit limit = {3000, 3000};
          return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? copy() : 249;
        });
        break;
    }
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(Snapshot(dir.Path()), before);
  }
}

TEST_F(FilesTest, RenameNeverReplaces) {
  dir.Write("old.tag", "old");
  dir.Write("other.tag", "other");
  dir.Write("CASE.TAG", "case");
  std::filesystem::create_directory(dir / "sub");
  struct Case {
    std::string from, to;
    int expected;
  };
  // A target is taken if any entry there has the name, whether a file or a directory and whatever
  // its case, and also if it is the source's own unchanged name. The failures leave old.tag where
  // it was, so later cases can use it again.
  const Case cases[] = {
      {"old.tag", "other.tag", kErrExists},
      {"old.tag", "OTHER.TAG", kErrExists},  // differs only in case from another file
      {"old.tag", "case.tag", kErrExists},
      {"old.tag", "old.tag", kErrExists},
      {"old.tag", "sub", kErrExists},
      {"missing.tag", "new.tag", kErrNotFound},
      {"nodir/old.tag", "new.tag", kErrPathNotFound},
      {"old.tag", "nodir/new.tag", kErrPathNotFound},
  };
  for (const Case& c : cases) {
    FileRename(dir / c.from, dir / c.to);
    EXPECT_EQ(DosErrorCode(), c.expected) << c.from << " -> " << c.to;
  }
  EXPECT_EQ(dir.Read("old.tag"), "old");
  EXPECT_EQ(dir.Read("other.tag"), "other");
  EXPECT_EQ(dir.Read("CASE.TAG"), "case");

  FileRename(dir / "old.tag", dir / "OLD.TAG");  // its own name in other case is free
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_FALSE(dir.Exists("old.tag"));
  // Moving into another directory goes through the same call, as long as both are on one file
  // system.
  FileRename(dir / "OLD.TAG", dir / "sub/moved.tag");
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_EQ(dir.Read("sub/moved.tag"), "old");
}

TEST_F(FilesTest, RenameToAnotherFileSystemGives74) {
  std::string shm = "/dev/shm/ravuzer-test-XXXXXX";
  // The device numbers of the two directories tell whether they lie on different file systems,
  // without which the rename would simply succeed.
  struct stat here = Stat(".");
  struct stat there {};
  // The order of the conditions matters: mkdtemp comes last, so no directory is made when the test
  // is skipped for another reason. It replaces the X characters in the string itself, which then
  // holds the real path.
  if (stat("/dev/shm", &there) != 0 || there.st_dev == here.st_dev || !mkdtemp(shm.data()))
    GTEST_SKIP() << "no second file system at /dev/shm";
  dir.Write("a.tag", "a");
  FileRename(dir / "a.tag", shm + "/a.tag");
  EXPECT_EQ(DosErrorCode(), kErrCrossDevice);
  // The source must survive the refusal, as nothing has been copied to the other side.
  EXPECT_EQ(dir.Read("a.tag"), "a");
  // Lies outside the fixture's directory and so has to be removed here.
  std::filesystem::remove_all(shm);
}

TEST_F(FilesTest, DeleteRemovesFilesOnly) {
  dir.Write("gone.tag", "x");
  FileDelete(dir / "gone.tag");
  EXPECT_EQ(DosErrorCode(), 0);
  EXPECT_FALSE(dir.Exists("gone.tag"));
  // Deleting a file that is already gone is reported as an error, not taken as done.
  FileDelete(dir / "gone.tag");
  EXPECT_EQ(DosErrorCode(), kErrNotFound);
  std::filesystem::create_directory(dir / "sub");
  FileDelete(dir / "sub");
  EXPECT_EQ(DosErrorCode(), kErrIsDirectory);
  EXPECT_TRUE(dir.Exists("sub"));
}

TEST_F(FilesTest, CurrentDirIsTheWorkingDirectoryAndThereAreNoDrives) {
  {
    TempDir here(true);
    SetDosErrorCode(99);
    // The working directory is reported with links resolved, so the expected path has to be made
    // canonical too, in case the temporary directory is reached through a link.
    EXPECT_EQ(CurrentDir(""), std::filesystem::canonical(here.Path()).string());
    EXPECT_EQ(DosErrorCode(), 0);
    std::filesystem::create_directory(here / "MixedCase");
    std::filesystem::current_path(here / "MixedCase");
    // "/MixedCase" has 10 characters; comparing the end of the path shows that the case of the
    // name is kept.
    EXPECT_EQ(CurrentDir("").substr(CurrentDir("").size() - 10), "/MixedCase");
    std::filesystem::current_path("/");
    EXPECT_EQ(CurrentDir(""), "/");
  }
  // Naming a drive is an error for CurrentDir and gives an empty string, whereas DriveValid below
  // answers 0 and clears the error number.
  EXPECT_EQ(CurrentDir("C:"), "");
  EXPECT_EQ(DosErrorCode(), kErrInvalidDrive);
  SetDosErrorCode(99);
  EXPECT_EQ(DriveValid(""), 0);
  EXPECT_EQ(DriveValid("C:"), 0);
  EXPECT_EQ(DosErrorCode(), 0);
}

}  // namespace
