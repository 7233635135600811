// Writing a large new file so that the disk keeps pace with it: while the file is written, a
// thread of its own hands what has been written so far to the disk, so that the fsync which
// ends the write has only the last part left to wait for.
#pragma once

#include <functional>

struct HandedOverWrite {
  int fd = -1;  // the new file, written from its start and synced afterwards
  // A file about to be removed (the backup a save replaces), or -1: its cached pages are let go
  // meanwhile, so that the new file's pages take their memory and removing it later costs less.
  int releaseFd = -1;
};

// Runs write(fd) while the thread follows the file as it grows: each time some tens of
// megabytes more have been written, it starts their writing to the disk without waiting for it
// (sync_file_range). Nothing the writer writes changes; errors of the disk are left to the
// fsync that follows. When no thread can be had, write runs alone. Returns what write returned;
// an exception from write is thrown again once the thread has ended.
int WriteHandingOver(const HandedOverWrite& file, const std::function<int(int fd)>& write);
