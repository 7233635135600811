// The tag files a command works on, and which of their lines are sayings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "files/files.h"
#include "taglist/saying_keys.h"
#include "taglist/taglist.h"
#include "text/text.h"

// The operand that stands for standard input, read as a tag file.
inline constexpr std::string_view kStandardInput = "-";

// The files that paths name, in order ("-", standard input, as it stands, once): a file as it is, a
// directory as its *.TAG files matched and sorted as the file picker lists them. A file reached
// twice (named again, or through a link or another path) comes once, at its first place. False,
// with "PATH: reason" in error, when a path names nothing or a file that cannot be opened for
// reading (a named pipe among them).
bool ExpandPaths(const std::vector<std::string>& paths, std::vector<std::string>& files,
                 std::string& error);

// A tag file as the editor reads it: every line, from entry 1 of the list. For a fortune file
// read by ReadPath, its records instead (a line each).
struct TagFileLines {
  std::string path;
  TagList list;
  std::size_t lines = 0;
  bool records = false;  // a fortune file: entry k is record k, which is never saved back
  // The version of the file the lines were read from, when a command is to change it: a save
  // replaces only that version (unknown: a new file is made, never over one).
  FileIdentity version{};
  // For a text held as its distinct lines (standard input), one of: the entry (from 0) each line
  // is, by line (from 0); how many lines each entry is, by entry (from 0), their order not kept.
  // Both empty when entry k is line k.
  std::vector<uint32_t> entryOf{};
  std::vector<uint32_t> countOf{};

  // Line `line` (from 1); not for a text held counted.
  std::string_view Line(std::size_t line) const {
    return list.Get(entryOf.empty() ? line : std::size_t{entryOf[line - 1]} + 1);
  }
  // The entries, each a distinct line when the text is held as its distinct lines.
  std::size_t Entries() const {
    return entryOf.empty() && countOf.empty() ? lines : list.Capacity();
  }
  // How many lines entry `entry` (from 1) is; not for a text held in order as its distinct lines.
  std::size_t Weight(std::size_t entry) const;
};

// What a command keeps of standard input's lines: every line in its place (`entryOf`), or, where
// their order matters not, how many times each distinct one stands (`countOf`).
enum class InputHeld { kInOrder, kCounted };

// The records of a fortune file's lines (entries 1 to `lines` of the list): each record its
// lines with their control characters cleaned (CleanControls) joined with one blank, the lines
// of a lone "%" between them.
std::vector<std::string> RecordsOf(const TagList& list, std::size_t lines);
// The file's lines made its records (RecordsOf).
void MakeRecords(TagFileLines& file);
// The file's lines made its records when they hold a line of a lone "%" or a strfile
// index lies beside the file. 0, or kErrBinaryFile when a line holds a NUL byte.
int ReadAsRecords(TagFileLines& file);

// The file's entries, to look for repeats in: its lines, or its distinct lines when it is held as
// those (the places FindRepeats gives are then entries, not lines).
SayingLines LinesOf(const TagFileLines& file);
// FindRepeats over the files' entries.
Repeats FindRepeats(const std::vector<const TagFileLines*>& files);

// Reads the file whole with the tag file reader, in the forced encoding when given. An empty
// file has no lines. 0, or the error number of the reader.
int ReadLines(const std::string& path, const std::optional<NamedEncoding>& forced,
              TagFileLines& file);

// The path for a message, in UTF-8: a name read from a directory may hold any byte but "/", so
// its control characters (C1 included) and the bytes that are no UTF-8 are shown as \xNN, and
// none acts on the terminal.
std::string ShownPath(const std::string& path);
// The error of a file that is not text: NUL bytes inside it (ReadPath).
inline constexpr int kErrBinaryFile = -2;
// "PATH: reason" for an error number of the file services or kErrBinaryFile, the path as
// ShownPath shows it; a file too large (92) says its size.
std::string FileError(const std::string& path, int number);
// "too large: N bytes, more than the M a tag file may hold".
std::string TooLargeText(int64_t bytes);

// For a command: the file at path read (ReadLines in the run's forced encoding), or standard
// input read as a tag file for "-". A file that is not named *.TAG but has a line of a lone "%",
// or a strfile index beside it, is a fortune file: its records, each its lines with their
// control characters cleaned (CleanControls) joined with one blank, take the place of its lines.
// Such a file, or any other not named *.TAG, with NUL bytes inside its text is binary
// (kErrBinaryFile); a tag file never is.
// 0 or the error number.
// Standard input is held as its distinct lines (ReadStandardInput), as `held` says.
int ReadPath(const CommandRun& run, const std::string& path, TagFileLines& file,
             InputHeld held = InputHeld::kInOrder);

// For a command: the files of its PATH operands (ExpandPaths), or false after saying why.
bool PathsOfOperands(const CommandRun& run, const std::vector<std::string>& operands,
                     std::vector<std::string>& paths);
// For a command: every file read (ReadPath), or false after saying which could not be and why.
bool ReadEveryFile(const CommandRun& run, const std::vector<std::string>& paths,
                   std::vector<TagFileLines>& files, InputHeld held = InputHeld::kInOrder);
