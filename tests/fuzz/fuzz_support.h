// What the fuzz targets share: a check that ends the run with a message (libFuzzer and the replay
// program both count that as a failure, and the message says which property broke), bytes shown
// readably in those messages, and scratch directories that are removed with all they hold. Files
// are read and written with the tests' own helpers (support/file_bytes.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/file_bytes.h"

// Prints where and what failed, then aborts.
[[noreturn]] void FuzzFail(const char* file, int line, const std::string& what);

#define FUZZ_CHECK(condition, detail)                                                          \
  do {                                                                                         \
    if (!(condition)) FuzzFail(__FILE__, __LINE__, std::string(#condition) + ": " + (detail)); \
  } while (0)

// Bytes with everything outside printable ASCII as \xNN, cut after `limit` bytes.
std::string Shown(std::string_view bytes, std::size_t limit = 200);

// A fresh directory under the system's temporary directory; removed with everything in it (also
// read-only parts) when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The absolute path, without a trailing "/".
  const std::string& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes bytes into the file name of the directory (made, or replacing whatever has the name);
  // aborts when it cannot.
  void Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};
