// The lines pick draws from: every line of every file, each read when it is drawn. A file whose
// line index in the cache is valid is read through it, a few pages of it; any other is read
// whole, as the editor reads it, and its index stored for the next time. A line read through an
// index is used only when its bytes are a whole line of the file as it is now, so that a file
// rewritten within one tick of the clock (the same size and times) never gives half a saying.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/line_index.h"
#include "cli/sayings.h"

// One file to pick from.
struct PickFile {
  std::string path;
  std::size_t lines = 0;
  TextFormat format;
  std::unique_ptr<TagFileLines> whole;  // the file read whole, when it was
  std::optional<LineIndex> index;       // else: its index
  int handle = -1;                      // the file, open, to read a line through the index
  FileIdentity version;                 // the version open on handle

  PickFile() = default;
  ~PickFile();
  PickFile(PickFile&& other) noexcept;
  PickFile& operator=(PickFile&& other) = delete;
};

struct PickLines {
  std::vector<PickFile> files;
  std::string buffer;  // the bytes around the last line read through an index
};

// Opens the files (ExpandPaths' list) for drawing lines: through their indexes in run.cacheDir
// where valid, else each read whole. False after saying which file could not be read and why.
bool OpenPickLines(const CommandRun& run, const std::vector<std::string>& paths, PickLines& lines);

// Line `line` (from 1) of file f, in its format; nothing when the file's index proved not to
// match the file as it is now: the caller then reads every file whole (ReadPickLinesWhole).
// The view lasts until the next call.
std::optional<std::string_view> PickLineText(PickLines& lines, std::size_t f, std::size_t line);

// How reading every file whole went.
enum class WholeRead {
  kSame,     // every file has the lines and the format its index gave, or was read whole before
  kChanged,  // a file read whole differs from what its index gave: its line numbers changed
  kFailed,   // a file could not be read (said on standard error)
};
// Reads whole every file that is not yet, storing its index anew.
WholeRead ReadPickLinesWhole(const CommandRun& run, PickLines& lines);
