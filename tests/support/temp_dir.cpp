/*
 * Gives a test a directory of its own, optionally as the working directory, and removes it with
 * its contents at the end.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

TempDir::TempDir(bool enter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravuzer-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (enter) {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // An empty previous_ means the directory was never entered. Going back comes before the removal,
  // so the process is not left in a deleted directory.
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  // Tests may leave read-only directories behind; open them up so they can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The iterator descends only on increment, so a directory is opened up before its entries are
    // read.
    if (it->is_directory(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  if (!WriteFileBytes(*this / name, bytes)) throw std::runtime_error("cannot write " + name);
}

std::string TempDir::Read(const std::string& name) const {
  return ReadFileBytes(*this / name);
}

bool TempDir::Exists(const std::string& name) const {
  std::error_code ignored;
  // The link itself is looked at, so a dangling link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(*this / name, ignored));
}
