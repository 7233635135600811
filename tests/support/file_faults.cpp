#include "support/file_faults.h"

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

int RunInChild(const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool DropToNobody() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
         access("/", W_OK) != 0;
}

PrivateVolume::PrivateVolume(const std::string& path, int kilobytes) : path_(path) {
  const std::string options = "size=" + std::to_string(kilobytes) + "k";
  mounted_ = unshare(CLONE_NEWNS) == 0 &&
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

PrivateVolume::~PrivateVolume() {
  if (mounted_) umount2(path_.c_str(), MNT_DETACH);
}

bool PrivateVolume::MakeReadOnly() const {
  return mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void PrivateVolume::Fill(const std::string& name) const {
  int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  for (;;) {
    ssize_t put = write(fd, block.data(), block.size());
    if (put <= 0 && errno != EINTR) break;
  }
  // Whatever part of a page is left takes single bytes.
  while (write(fd, "f", 1) == 1) {
  }
  close(fd);
}

std::map<std::string, std::string> Snapshot(const std::string& directory) {
  std::map<std::string, std::string> entries;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink(ignored)) {
      entries[name] = "-> " + fs::read_symlink(entry.path(), ignored).string();
    } else if (entry.is_directory(ignored)) {
      entries[name] = "<dir>";
    } else if (entry.is_fifo(ignored)) {
      entries[name] = "<pipe>";
    } else {
      entries[name] = ReadFileBytes(entry.path().string());
    }
  }
  return entries;
}
