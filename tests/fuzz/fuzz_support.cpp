#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "support/test_environment.h"

namespace fs = std::filesystem;

void FuzzFail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

std::string Shown(std::string_view bytes, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, as \x5C, so the four characters \x1B in the input cannot pass
    // for an Esc byte.
    if (byte >= 32 && byte < 127 && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  if (bytes.size() > limit) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "ravuzer-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so pattern then holds the real path.
  if (mkdtemp(pattern.data()) == nullptr) FuzzFail(__FILE__, __LINE__, "mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A run may leave read-only directories behind: open them up so they can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // is_directory follows links, so without the symlink test a link's target outside the scratch
    // directory would have its permissions changed.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void ScratchDir::Write(std::string_view name, std::string_view bytes) const {
  // Whatever else a run left under the name goes first: a pipe would hold the write for a reader.
  std::error_code ignored;
  // The link itself is examined, not its target: a symlink is removed below rather than written
  // through.
  const fs::file_status status = fs::symlink_status(*this / name, ignored);
  if (fs::exists(status) && !fs::is_regular_file(status)) fs::remove_all(*this / name, ignored);
  if (!WriteFileBytes(*this / name, std::string(bytes)))
    FuzzFail(__FILE__, __LINE__, "cannot write " + std::string(name));
}

// libFuzzer calls this once before the first input; the replay program does the same. The
// targets run the program, so they start in the same known environment as the tests.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  IsolateTestEnvironment();
  return 0;
}
