// Whole files as bytes in tests: reading and writing a file at any path, its permission bits, and
// the names in a directory. Free of the test framework, so the fuzz targets build with it too.
#pragma once

#include <set>
#include <string>

// The bytes of a file ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
// Writes bytes into the file at path, made or replaced; false when that cannot be done.
[[nodiscard]] bool WriteFileBytes(const std::string& path, const std::string& bytes);
// The permission bits of a file (mode & 07777), following links; 0 when there is no such file.
unsigned FileMode(const std::string& path);
// The names of the entries of a directory, hidden ones included; none when it cannot be read.
std::set<std::string> DirectoryNames(const std::string& directory);
