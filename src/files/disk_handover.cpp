#include "files/disk_handover.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

// What is handed over at once: enough for the disk to write in long runs, and early enough that
// it writes while the rest is made.
constexpr off_t kHandOverBytes = off_t{32} << 20;
// How often the thread looks at the file's size: a writer fills a few megabytes meanwhile.
constexpr std::chrono::milliseconds kLookEvery{2};

}  // namespace

int WriteHandingOver(const HandedOverWrite& file, const std::function<int(int fd)>& write) {
  std::mutex lock;
  std::condition_variable finished;
  bool done = false;
  auto follow = [&] {
    if (file.releaseFd >= 0) posix_fadvise(file.releaseFd, 0, 0, POSIX_FADV_DONTNEED);
    off_t handed = 0;
    std::unique_lock guard(lock);
    while (!finished.wait_for(guard, kLookEvery, [&] { return done; })) {
      guard.unlock();
      struct stat st;
      if (fstat(file.fd, &st) == 0 && st.st_size - handed >= kHandOverBytes) {
        sync_file_range(file.fd, handed, st.st_size - handed, SYNC_FILE_RANGE_WRITE);
        handed = st.st_size;
      }
      guard.lock();
    }
  };
  std::thread follower;
  try {
    follower = std::thread(follow);
  } catch (const std::system_error&) {
    return write(file.fd);
  }
  auto stop = [&] {
    {
      std::lock_guard guard(lock);
      done = true;
    }
    finished.notify_one();
    follower.join();
  };
  int result = 0;
  try {
    result = write(file.fd);
  } catch (...) {
    stop();
    throw;
  }
  stop();
  return result;
}
