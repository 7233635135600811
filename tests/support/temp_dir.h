// A temporary directory for a test, removed with everything in it at the end; optionally the
// working directory while it lives.
#pragma once

#include <string>

// The directory's files are read and written as any other file is.
#include "support/file_bytes.h"

class TempDir {
 public:
  explicit TempDir(bool enter = false);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's path, without a trailing "/".
  const std::string& Path() const { return path_; }
  // The path of a name inside the directory.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes bytes into a file of the directory (made or replaced).
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of a file of the directory ("" when it cannot be read).
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;  // the working directory to go back to, when entered
};
