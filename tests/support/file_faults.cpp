/*
 * Sets up file-system faults with Linux system calls and reports through return values whether
 * each could be had. Changes that cannot be undone in the process, such as the dropped user or the
 * new mount namespace, belong in a body given to RunInChild, so they end with the child. The two
 * classes hold a mount and a loop device and release them in their destructors.
 */
#include "support/file_faults.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
  // _exit skips the exit handlers and stdio buffers copied from the parent, which would otherwise
  // run or be written twice. Only the low 8 bits reach the parent: 256 arrives as 0.
  if (pid == 0) _exit(body());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool DropToNobody() {
  if (geteuid() != 0) return true;
  // The groups go first, because after setuid the process may no longer change them. The access
  // check then confirms that permission bits really bind.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
         access("/", W_OK) != 0;
}

PrivateVolume::PrivateVolume(const std::string& path, int kilobytes) : path_(path) {
  const std::string options = "size=" + std::to_string(kilobytes) + "k";
  // The order matters: with its own namespace made first, marking every mount private affects only
  // this process and keeps the tmpfs from spreading back to the parent's mounts.
  mounted_ = unshare(CLONE_NEWNS) == 0 &&
             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

PrivateVolume::~PrivateVolume() {
  // A lazy unmount works even while files on the volume are still open.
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

bool MakeNullDevice(const std::string& path) {
  return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

ScratchDisk::ScratchDisk(const std::string& imagePath, const std::string& nodePath,
                         std::size_t bytes)
    : image_(imagePath) {
  int image = open(imagePath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (image < 0 || control < 0 || ftruncate(image, static_cast<off_t>(bytes)) != 0) {
    if (image >= 0) close(image);
    if (control >= 0) close(control);
    return;
  }
  // Another program may take the free device first: ask again then.
  for (int attempt = 0; attempt < 10 && device_ < 0; ++attempt) {
    // This only names a free device and does not reserve it, so LOOP_SET_FD below can still lose
    // it to another program; up to 10 tries are made.
    int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) break;
    const std::string name = "/dev/loop" + std::to_string(number);
    int device = open(name.c_str(), O_RDWR | O_CLOEXEC);
    if (device < 0) continue;
    if (ioctl(device, LOOP_SET_FD, image) != 0) {
      close(device);
      continue;
    }
    struct stat st;
    // The node gets the loop device's own number, so opening nodePath reaches the same disk. If
    // that fails, the image is detached again and device_ stays -1.
    if (fstat(device, &st) != 0 || mknod(nodePath.c_str(), S_IFBLK | 0666, st.st_rdev) != 0) {
      ioctl(device, LOOP_CLR_FD, 0);
      close(device);
      break;
    }
    device_ = device;
  }
  // The attached loop device keeps its own reference to the image, so this descriptor can go.
  close(image);
  close(control);
}

ScratchDisk::~ScratchDisk() {
  if (device_ < 0) return;
  ioctl(device_, LOOP_CLR_FD, 0);
  close(device_);
}

std::string ScratchDisk::Bytes() const {
  if (device_ >= 0) fsync(device_);  // what went through the device reaches the image
  return ReadFileBytes(image_);
}

std::map<std::string, std::string> Snapshot(const std::string& directory) {
  std::map<std::string, std::string> entries;
  std::error_code ignored;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, ignored)) {
    const std::string name = entry.path().filename().string();
    // Links are tested first because the other tests follow them: a link to a directory would show
    // as "<dir>".
    if (entry.is_symlink(ignored)) {
      entries[name] = "-> " + fs::read_symlink(entry.path(), ignored).string();
    } else if (entry.is_directory(ignored)) {
      entries[name] = "<dir>";
    } else if (entry.is_fifo(ignored)) {
      entries[name] = "<pipe>";
    } else if (entry.is_character_file(ignored)) {
      entries[name] = "<char device>";
    } else if (entry.is_block_file(ignored)) {
      entries[name] = "<block device>";
    } else {
      entries[name] = ReadFileBytes(entry.path().string());
    }
  }
  return entries;
}
