// The index of a tag file's lines: where each line lies in the file's bytes, kept in the user's
// cache directory (a file for each tag file, named after its full path) so that pick reads a few
// pages of a large tag file instead of all of it. An index is used only for the version of the
// file it was made of (the same device, inode, size, and modification and change times to the
// nanosecond), and an index file that does not hold together is taken for none. A fortune file,
// whose records the reader makes of its lines, has no index: it is read whole every time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/sayings.h"
#include "files/files.h"
#include "taglist/taglist.h"

// Where a line lies in the file's bytes, its line end left out.
struct LineSpan {
  uint64_t offset = 0;
  uint64_t length = 0;
};

// An open index of one version of a file.
struct LineIndex {
  uint64_t lines = 0;
  TextFormat format;     // the encoding the file was found in (or forced) and its line ends
  bool onLf = false;     // its lines end at each LF (else: walked on CR)
  int handle = -1;       // the index file, open while the index is
  int64_t spansAt = 0;   // where its spans begin
  int64_t fileSize = 0;  // the size of the indexed file

  LineIndex() = default;
  ~LineIndex();
  LineIndex(LineIndex&& other) noexcept;
  LineIndex& operator=(LineIndex&& other) noexcept;
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;
};

// The name, within the cache directory, of the index of the file at this full path.
std::string LineIndexName(const std::string& fullPath);

// The index stored for exactly this version of the file at fullPath; nothing when there is none
// (missing, made of another version, or a file that is not an index). With `forced`, the index
// of a file read in any encoding serves, the lines being the same, and reads in the forced one.
std::optional<LineIndex> OpenLineIndex(const std::string& cacheDir, const std::string& fullPath,
                                       const FileIdentity& version, std::optional<Encoding> forced);

// Where line `line` (from 1) of the indexed file lies, as the index says; nothing when it cannot
// be read or points past the file. The caller checks that the bytes there are a whole line.
std::optional<LineSpan> IndexedLine(const LineIndex& index, uint64_t line);

// Stores, for this version of the file at fullPath, where each line the file was read into lies
// in its bytes (every line must be a view of the bytes the list took; a line the reader made up
// of other bytes stores nothing). `forced` is the encoding the file was read in, when it was
// forced. Quietly stores nothing when the cache cannot be written.
void StoreLineIndex(const std::string& cacheDir, const std::string& fullPath,
                    const FileIdentity& version, const TagFileLines& file,
                    std::optional<Encoding> forced);
