/*
 * Moves whole files in and out of strings and reports failure through plain return values instead
 * of exceptions.
 */
#include "support/file_bytes.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  // In pieces rather than a character at a time: some tests read files of tens of megabytes.
  char piece[1 << 16];
  // A short last read fails but still leaves a count: 70000 bytes come as 65536, then 4464 with
  // the stream failed, then 0 ends the loop.
  while (in.read(piece, sizeof piece) || in.gcount() > 0)
    bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing first brings write errors held back by buffering into the result.
  return static_cast<bool>(out.flush());
}

unsigned FileMode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::set<std::string> DirectoryNames(const std::string& directory) {
  std::set<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error))
    names.insert(it->path().filename().string());
  return names;
}
