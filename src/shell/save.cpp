#include "shell/save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <random>
#include <vector>

#include "services/console.h"
#include "services/files.h"
#include "services/timing.h"
#include "shell/dialogs.h"
#include "shell/main_screen.h"
#include "taglist/tagfile.h"

namespace {

constexpr int kInfoTicks = 18;

std::function<int(SaveStep)>& StepHook() {
  static std::function<int(SaveStep)> hook;
  return hook;
}

// The errno the test seam asks this step to fail with, 0 to go on.
int Injected(SaveStep step) {
  return StepHook() ? StepHook()(step) : 0;
}

// The file services have no temporary files, links, fsync or permission copying: these small
// POSIX helpers fill the gap for the save alone.

// A name beside `prefix` that no file has yet: prefix + six random letters or digits.
std::string RandomName(const std::string& prefix) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = prefix;
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// fsync of an open file or directory; errno or 0. The descriptor is closed either way.
int SyncAndClose(int fd) {
  int err = fsync(fd) == 0 ? 0 : errno;
  if (close(fd) != 0 && err == 0) err = errno;
  return err;
}

// Copies the bytes and permission bits of `from` into the new file `to` (which must not exist)
// and syncs it; errno or 0. A failed copy removes `to`.
int CopyFileSynced(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  int err = fstat(in, &st) == 0 ? 0 : errno;
  int out = err ? -1 : open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (!err && out < 0) err = errno;
  std::vector<char> buffer(1 << 20);
  while (!err) {
    ssize_t got = read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) err = errno;
      break;
    }
    for (ssize_t done = 0; done < got && !err;) {
      ssize_t put = write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno != EINTR) err = errno;
      if (put == 0) err = ENOSPC;
      if (put > 0) done += put;
    }
  }
  close(in);
  if (out >= 0) {
    if (!err && fchmod(out, st.st_mode & 07777) != 0) err = errno;
    int synced = SyncAndClose(out);
    if (!err) err = synced;
    if (err) unlink(to.c_str());
  }
  return err;
}

// Makes the file `from` also reachable under a new name beginning with prefix: a hard link, or a
// synced copy where the file system has no hard links (or refuses one to this user). The name
// made goes to `made`; errno or 0.
int KeepUnderNewName(const std::string& from, const std::string& prefix, SaveStep step,
                     std::string& made) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    made = RandomName(prefix);
    int err = Injected(step);
    if (err == 0 && link(from.c_str(), made.c_str()) != 0) err = errno;
    if (err == 0) return 0;
    if (err == EEXIST) continue;
    if (err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS) {
      err = CopyFileSynced(from, made);
      if (err == EEXIST) continue;
    }
    if (err != 0) made.clear();
    return err;
  }
  made.clear();
  return EEXIST;
}

// The entries a save keeps: the list without the placeholders at its end.
std::size_t KeptEntries(const TagList& list) {
  std::size_t kept = list.Capacity();
  while (kept > 0 && list.Get(kept) == kPlaceholder) --kept;
  return kept;
}

// A list of nothing but placeholders (its first entry empty once they are dropped) is saved as
// the banner line alone.
bool SavedAsBanner(std::size_t kept, const TagList& list) {
  return kept == 0 || (kept == 1 && list.Get(1).empty());
}

// Writes the new contents into the existing, empty file `name`; DosError holds the outcome. The
// placeholders at the end of the list are not written.
void WriteContents(const std::string& name, const TagList& list, const std::string& banner) {
  std::size_t kept = KeptEntries(list);
  if (SavedAsBanner(kept, list)) {
    int handle = -1;
    FileOpen(name, handle);
    if (handle == -1) return;
    FileWriteString(handle, banner + std::string(LineEndBytes(list.format)));
    int written = DosErrorCode();
    FileClose(handle);
    if (written != 0) SetDosErrorCode(written);
    return;
  }
  WriteTagFile(name, list, kept);
}

// One save in progress: the names it made and how far it got, so that a failure can be undone.
struct Replacement {
  std::string path, backup, directory, prefix;
  std::string temp, previous, oldBackup;
  bool installedNew = false, installedBackup = false;

  // Puts the tag file and the backup back as they were and removes what the save made.
  void Undo() {
    if (installedBackup) {
      // The backup holds the previous file now; the older one comes back only behind it, so
      // that no version is lost when a rename fails here too.
      if (rename(backup.c_str(), path.c_str()) == 0 && !oldBackup.empty() &&
          rename(oldBackup.c_str(), backup.c_str()) == 0)
        oldBackup.clear();
    } else if (installedNew) {
      if (rename(previous.c_str(), path.c_str()) == 0) previous.clear();
    } else if (!previous.empty()) {
      unlink(previous.c_str());
    }
    if (!oldBackup.empty() && !installedBackup) unlink(oldBackup.c_str());
    if (!temp.empty() && !installedNew) unlink(temp.c_str());
    SyncDirectory();
  }

  int SyncDirectory() const {
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd < 0 ? errno : SyncAndClose(fd);
  }

  // The error number of an errno value met on the way.
  int Number(int err) const { return ErrorNumberFromErrno(err, path); }

  // The error number of the first failing step, or 0.
  int Run(const TagList& list, const std::string& banner) {
    struct stat old {};
    if (stat(path.c_str(), &old) != 0) return Number(errno);

    if (int err = Injected(SaveStep::kCreateTemp)) return Number(err);
    std::string pattern = prefix + ".new-XXXXXX";
    int fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return Number(errno);
    temp = pattern;
    close(fd);

    if (int err = Injected(SaveStep::kWriteTemp)) return Number(err);
    WriteContents(temp, list, banner);
    if (DosErrorFlag()) return DosErrorCode();

    if (int err = Injected(SaveStep::kSyncTemp)) return Number(err);
    fd = open(temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Number(errno);
    // Keeping the owner needs privilege (a user saving their own file keeps it anyway), so a
    // refusal is no failure; the permission bits are kept always, after it, as a chown clears
    // the set-id bits.
    [[maybe_unused]] int owner = fchown(fd, old.st_uid, old.st_gid);
    if (fchmod(fd, old.st_mode & 07777) != 0) {
      int err = errno;
      close(fd);
      return Number(err);
    }
    if (int err = SyncAndClose(fd)) return Number(err);

    if (int err = KeepUnderNewName(path, prefix + ".bak-", SaveStep::kKeepPrevious, previous))
      return Number(err);
    struct stat existing {};
    if (lstat(backup.c_str(), &existing) == 0) {
      if (int err = KeepUnderNewName(backup, BackupPrefix(), SaveStep::kKeepOldBackup, oldBackup))
        return Number(err);
    }

    if (int err = Injected(SaveStep::kInstallNew)) return Number(err);
    if (rename(temp.c_str(), path.c_str()) != 0) return Number(errno);
    installedNew = true;

    if (int err = Injected(SaveStep::kInstallBackup)) return Number(err);
    if (rename(previous.c_str(), backup.c_str()) != 0) return Number(errno);
    installedBackup = true;

    if (int err = Injected(SaveStep::kSyncDirectory)) return Number(err);
    if (int err = SyncDirectory()) return Number(err);

    if (!oldBackup.empty()) unlink(oldBackup.c_str());
    return 0;
  }

  // Temporary names of the older backup: beside it, hidden, after its own name.
  std::string BackupPrefix() const {
    std::size_t slash = backup.rfind('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return backup.substr(0, start) + "." + backup.substr(start) + ".old-";
  }
};

ShellState::FileIdentity IdentityOf(const std::string& path) {
  ShellState::FileIdentity identity;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return identity;
  identity.known = true;
  identity.device = st.st_dev;
  identity.inode = st.st_ino;
  identity.size = st.st_size;
  identity.modifiedSeconds = st.st_mtim.tv_sec;
  identity.modifiedNanoseconds = st.st_mtim.tv_nsec;
  return identity;
}

// True when the tag file is there but is no longer the file that was loaded or saved. A file
// that has gone is left to the save, which reports it.
bool ChangedOnDisk(const ShellState& state) {
  if (!state.tagFileIdentity.known) return false;
  ShellState::FileIdentity now = IdentityOf(state.tagFilePath);
  return now.known && now != state.tagFileIdentity;
}

// The question before overwriting a file changed on disk; a long name is cut so that the question
// itself always shows whole.
std::string ChangedQuestion(const std::string& name) {
  static const std::string kQuestion = " changed on disk.  Overwrite it (Y/N)?";
  constexpr std::size_t kMaxText = 74;
  std::size_t room = kMaxText - kQuestion.size();
  return (name.size() <= room ? name : name.substr(0, room - 3) + "...") + kQuestion;
}

// Writes all bytes to fd; errno or 0.
int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

// Writes the list into fd as the save writes a tag file: the kept entries up to the last one
// that is not empty, each followed by the file's line end, or the banner line alone; errno or 0.
int WriteListTo(int fd, const TagList& list, const std::string& banner) {
  std::size_t kept = KeptEntries(list);
  if (SavedAsBanner(kept, list)) {
    std::string line = banner + std::string(LineEndBytes(list.format));
    return WriteAll(fd, line.data(), line.size());
  }
  return WriteTagLines(list, kept,
                       [fd](const char* bytes, std::size_t size) { return WriteAll(fd, bytes, size); });
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

constexpr int kRescueAttempts = 1000;
constexpr int kErrNoMemory = 7;

// The file a symbolic link leads to, or path itself when it is no link (or a broken one).
std::string ResolveLink(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

}  // namespace

std::string BackupName(const std::string& path) {
  return path.substr(0, path.size() < 3 ? 0 : path.size() - 3) + "BAK";
}

void SetSaveStepHook(std::function<int(SaveStep)> hook) {
  StepHook() = std::move(hook);
}

int ReplaceTagFile(const std::string& linkOrPath, const TagList& list, const std::string& banner) {
  // A tag file reached through a symbolic link is saved where the link points, with its backup
  // beside it; the link stays a link.
  const std::string path = ResolveLink(linkOrPath);
  Replacement save;
  save.path = path;
  save.backup = BackupName(path);
  std::size_t slash = path.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  save.directory = slash == std::string::npos ? "." : path.substr(0, start);
  // Temporary names are hidden files beside the tag file, so they share its file system.
  save.prefix = path.substr(0, start) + "." + path.substr(start);

  int number = save.Run(list, banner);
  if (number != 0) save.Undo();
  SetDosErrorCode(number);
  return number;
}

void RememberTagFileIdentity(ShellState& state) {
  state.tagFileIdentity = IdentityOf(state.tagFilePath);
}

std::string RescueName(const std::string& path, int attempt) {
  std::size_t slash = path.rfind('/');
  std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  std::string stem = dot != std::string::npos && dot > start ? path.substr(0, dot) : path;
  if (attempt > 0) stem += "-" + std::to_string(attempt);
  return stem + ".SAV";
}

int WriteRescueFile(const std::string& path, const TagList& list, const std::string& banner,
                    std::string& made) {
  made.clear();
  int err = EEXIST;
  for (int attempt = 0; attempt < kRescueAttempts && err == EEXIST; ++attempt) {
    std::string name = RescueName(path, attempt);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      err = errno;
      continue;
    }
    // Exactly 0600, whatever the umask took away.
    err = fchmod(fd, 0600) == 0 ? 0 : errno;
    if (!err) err = WriteListTo(fd, list, banner);
    int synced = SyncAndClose(fd);
    if (!err) err = synced;
    if (err) {
      unlink(name.c_str());  // a rescue file is whole or not there
      break;
    }
    int dir = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) SyncAndClose(dir);
    made = name;
  }
  int number = err == 0 ? 0 : ErrorNumberFromErrno(err, RescueName(path, 0));
  SetDosErrorCode(number);
  return number;
}

std::string KeepUnsavedChanges(const ShellState& state) {
  if (!state.listChanged) return "";
  const std::string what = "the unsaved changes to " + state.tagFileName;
  int error = 0;
  std::string made;
  try {
    error = WriteRescueFile(state.tagFilePath, state.tagList, state.banner, made);
  } catch (const std::exception&) {
    error = kErrNoMemory;
  }
  if (error == 0) return what + " are in " + made;
  return what + " are lost: cannot write " + RescueName(state.tagFilePath, 0) + ": " +
         DosErrorText(error);
}

bool SaveTagFile(ShellState& state) {
  if (ChangedOnDisk(state) &&
      AskConfirm(state, ChangedQuestion(state.tagFileName), "File Changed", "YN") != "Y")
    return false;
  SaveWholeScreen(state);
  ShowInfo(state, "Saving " + state.tagFileName + " File", "File Save");
  PresentScreen();  // the box shows while a long save runs
  int error = ReplaceTagFile(state.tagFilePath, state.tagList, state.banner);
  if (error != 0) {
    RestoreWholeScreen(state);
    ShowMessage(state, state.tagFileName + " was not saved: " + DosErrorText(error), "Error");
    return false;
  }
  RememberTagFileIdentity(state);
  WaitTicks(kInfoTicks);
  state.listChanged = false;
  RestoreWholeScreen(state);
  RedrawMainScreen(state);
  return true;
}
