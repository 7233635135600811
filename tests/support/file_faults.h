// Making file-system faults in a test: a child process to run a case in (so that dropped
// privileges, mounts and limits end with it), dropping root's powers so that permission bits
// bind, a private tmpfs that can be filled or made read-only, device nodes where a file should
// be, and a snapshot of a directory to show that nothing in it was lost or changed.
#pragma once

#include <functional>
#include <map>
#include <string>

// Runs body in a forked child and gives back its exit code; -1 when the child did not exit
// normally (a crash, a signal).
int RunInChild(const std::function<int()>& body);

// Becomes the user nobody for the rest of the process, so that permission bits bind even where
// the tests run as root. False when that cannot be done here.
bool DropToNobody();

// A tmpfs of `kilobytes` mounted on the directory `path`, seen only by this process (it moves
// into a mount namespace of its own; meant for a child of RunInChild). `mounted` is false where
// mounting is not allowed. Unmounted when the object goes.
class PrivateVolume {
 public:
  PrivateVolume(const std::string& path, int kilobytes);
  ~PrivateVolume();
  PrivateVolume(const PrivateVolume&) = delete;
  PrivateVolume& operator=(const PrivateVolume&) = delete;

  bool mounted() const { return mounted_; }
  // Remounts the volume read-only: writes fail with EROFS, for root as well.
  bool MakeReadOnly() const;
  // Writes a file `name` on the volume until it is full.
  void Fill(const std::string& name) const;

 private:
  std::string path_;
  bool mounted_ = false;
};

// Makes a character device node at path with the numbers of /dev/null, which takes what is
// written and keeps nothing. False where device nodes cannot be made (no privilege).
bool MakeNullDevice(const std::string& path);

// A block device over a scratch image of `bytes` bytes (a loop device), with a node for it at
// `nodePath`; detached when the object goes. `attached` is false where loop devices cannot be
// had (no privilege, none free). The image's bytes show whether anything was written to it.
class ScratchDisk {
 public:
  ScratchDisk(const std::string& imagePath, const std::string& nodePath, std::size_t bytes);
  ~ScratchDisk();
  ScratchDisk(const ScratchDisk&) = delete;
  ScratchDisk& operator=(const ScratchDisk&) = delete;

  bool attached() const { return device_ >= 0; }
  // The bytes of the image as the device holds them.
  std::string Bytes() const;

 private:
  std::string image_;
  int device_ = -1;
};

// Every entry of a directory, hidden ones included, by name: a regular file as its bytes, a
// directory as "<dir>", a named pipe as "<pipe>", a device as "<char device>" or
// "<block device>", a symbolic link as "-> " and its target.
std::map<std::string, std::string> Snapshot(const std::string& directory);
