#include "shell/commands/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>

#include "services/files.h"
#include "taglist/tagfile.h"

namespace {

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// A hidden name beside path for its next version: ".NAME.new-" and six random characters.
std::string TemporaryName(const std::string& path) {
  static std::mt19937_64 random{std::random_device{}()};
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::size_t slash = path.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(0, start) + "." + path.substr(start) + ".new-";
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

int WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

int SyncDirectory(const std::string& path) {
  const int fd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  return err;
}

// A new temporary file beside path, written by `fill` (errno or 0), given `mode` when it is set
// (else 0666 less the umask, as for any new file) and synced. errno or 0, with its name in temp;
// nothing is left behind on failure.
int WriteTemporary(const std::string& path, const std::function<int(int fd)>& fill,
                   const mode_t* mode, std::string& temp) {
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = TemporaryName(path);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int err = errno;
    temp.clear();
    return err;
  }
  int err = fill(fd);
  if (err == 0 && mode != nullptr && fchmod(fd, *mode & 07777) != 0) err = errno;
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    unlink(temp.c_str());
    temp.clear();
  }
  return err;
}

int Finish(int err, const std::string& path) {
  const int number = err == 0 ? 0 : ErrorNumberFromErrno(err, path);
  SetDosErrorCode(number);
  return number;
}

// The file a symbolic link leads to, or path itself when it is no link.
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

bool IsTagFileName(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  for (char& c : end) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  const std::size_t slash = path.rfind('/');
  const std::size_t nameSize = slash == std::string::npos ? path.size() : path.size() - slash - 1;
  return end == ".TAG" && nameSize > 4;
}

int ReplaceFileWith(const std::string& linkOrPath, std::string_view bytes) {
  const std::string path = ResolveLink(linkOrPath);
  struct stat old {};
  const bool exists = stat(path.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return Finish(errno, path);
  if (exists && !S_ISREG(old.st_mode)) return Finish(EACCES, path);
  std::string temp;
  int err = WriteTemporary(
      path,
      [&](int fd) {
        // Keeping the owner needs privilege; a user's own file keeps it anyway.
        if (exists) {
          [[maybe_unused]] const int owner = fchown(fd, old.st_uid, old.st_gid);
        }
        return WriteAll(fd, bytes.data(), bytes.size());
      },
      exists ? &old.st_mode : nullptr, temp);
  if (err == 0 && rename(temp.c_str(), path.c_str()) != 0) {
    err = errno;
    unlink(temp.c_str());
  }
  if (err == 0) err = SyncDirectory(path);
  return Finish(err, path);
}

int CreateTagFileWith(const std::string& path, const TagList& list) {
  std::string temp;
  int err = WriteTemporary(
      path,
      [&](int fd) {
        return WriteTagLines(list, list.Capacity(), [fd](const char* bytes, std::size_t size) {
          return WriteAll(fd, bytes, size);
        });
      },
      nullptr, temp);
  if (err == 0) {
    // A link, unlike a rename, never replaces a file that appeared meanwhile. Where the file
    // system has no links, a rename onto a name that is still free is the nearest.
    if (link(temp.c_str(), path.c_str()) != 0) err = errno;
    struct stat st {};
    if ((err == EPERM || err == EOPNOTSUPP || err == ENOSYS) && lstat(path.c_str(), &st) != 0 &&
        errno == ENOENT)
      err = rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
    unlink(temp.c_str());
  }
  if (err == 0) err = SyncDirectory(path);
  return Finish(err, path);
}
