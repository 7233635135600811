/*
 * Turns the operands of a command into a list of files and reads each into a TagFileLines.
 * ExpandPaths settles which files are meant; ReadPath then reads one, from standard input or
 * through ReadLines, and for a name that is not *.TAG lets ReadAsRecords replace the lines with
 * records. Failures travel as error numbers until FileError puts them into words. PathsOfOperands
 * and ReadEveryFile wrap these steps for commands: they complain themselves, so a caller that gets
 * false has only to stop.
 */
#include "cli/sayings.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "cli/notices.h"
#include "cli/standard_input.h"
#include "files/files.h"
#include "sorting/sorting.h"
#include "taglist/fortune_text.h"
#include "taglist/tagfile.h"
#include "text/strings.h"

namespace {

// The *.TAG files of a directory (its path ending in "/"), as the file picker lists them.
std::vector<std::string> TagFilesIn(const std::string& directory) {
  const std::string pattern = directory + "*.TAG";
  const int count = FileCount(pattern);
  if (count <= 0) return {};
  // One entry more than there are files: entry 0 carries the pattern into FileList and is erased
  // before sorting, or it would be taken for a name.
  std::vector<std::string> names(static_cast<std::size_t>(count) + 1, std::string(12, ' '));
  names[0] = pattern;
  FileList(names, 0);
  names.erase(names.begin());
  SortStrings(names, static_cast<int64_t>(names.size()), 0);
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    // The entries start as blanks, so the padding is cut off, and an entry that is nothing but
    // blanks gives no path.
    const std::string trimmed = TrimRight(name);
    if (!trimmed.empty()) paths.push_back(directory + trimmed);
  }
  return paths;
}

// True when the path leads to a directory. Its "." is looked up as it stands, so that a name
// holding "*" or "?" is never taken for a pattern.
bool IsDirectory(const std::string& path) {
  // back() needs a path that is not empty; ExpandPaths turns an empty one away before it asks.
  return PathExists(path.back() == '/' ? path + "." : path + "/.") != 0;
}

// 0 when the file can be opened for reading, else the error number that says why not (a pipe or
// a directory included).
int ReadableFile(const std::string& file) {
  int handle = -1;
  FileOpenForReading(file, handle);
  // A handle still at -1 is the sign that the open failed; only then is the error code asked for.
  if (handle == -1) return DosErrorCode();
  FileClose(handle);
  return 0;
}

}  // namespace

std::size_t TagFileLines::Weight(std::size_t entry) const {
  // Entries count from 1 but countOf from 0: with countOf {3, 1}, entry 1 weighs 3. Without counts
  // each entry is one line.
  return countOf.empty() ? 1 : countOf[entry - 1];
}

// The result refers to the file rather than copying it, so the file must stay alive and in place
// as long as `line` may be called.
SayingLines LinesOf(const TagFileLines& file) {
  return {.lines = file.Entries(),
          .encoding = file.list.format.encoding,
          .line = [&file](std::size_t entry) { return file.list.Get(entry); }};
}

Repeats FindRepeats(const std::vector<const TagFileLines*>& files) {
  std::vector<SayingLines> lines;
  for (const TagFileLines* file : files) lines.push_back(LinesOf(*file));
  return FindRepeats(lines);
}

// A directory without tag files adds nothing and is no error, so true may come with an empty list.
// After false, `files` may still hold what was found before the failure.
bool ExpandPaths(const std::vector<std::string>& paths, std::vector<std::string>& files,
                 std::string& error) {
  files.clear();
  std::set<std::pair<uint64_t, uint64_t>> seen;
  auto add = [&](const std::string& file) {
    const int number = ReadableFile(file);
    const FileIdentity identity = FileIdentityOf(file);
    if (number != 0 || !identity.known) {
      error = FileError(file, number != 0 ? number : static_cast<int>(kErrOther));
      return false;
    }
    // Device and inode tell files apart, not their spelling: "A.TAG" and "./A.TAG" have the same
    // pair, so the second insert fails and only the first path is kept.
    if (seen.insert({identity.device, identity.inode}).second) files.push_back(file);
    return true;
  };
  bool standardInput = false;
  for (const std::string& path : paths) {
    // Only the exact operand "-" means standard input; "./-" goes on to be looked up as a file.
    if (path == kStandardInput) {
      if (!standardInput) files.push_back(path);
      standardInput = true;
      continue;
    }
    if (path.empty()) {
      error = FileError(path, kErrBadName);
      return false;
    }
    if (IsDirectory(path)) {
      const std::string directory = path.back() == '/' ? path : path + "/";
      for (const std::string& file : TagFilesIn(directory))
        if (!add(file)) return false;
    } else if (!add(path)) {
      return false;
    }
  }
  return true;
}

int ReadLines(const std::string& path, const std::optional<NamedEncoding>& forced,
              TagFileLines& file) {
  file.path = path;
  file.lines = 0;
  const TagFileRead tagRead = ReadTagFile(path, forced);
  const int64_t lines = tagRead.lines;
  if (DosErrorFlag()) {
    const int number = DosErrorCode();
    // Reaching the end of the file is not a failure here: the list is still made, with as many
    // lines as were found.
    if (number != kErrEndOfFile) return number;
  }
  file.list.Create(static_cast<std::size_t>(lines));
  FillTagList(file.list, tagRead);
  if (DosErrorFlag()) return DosErrorCode();
  // Set only once the list is filled, so that after an error the count is still 0 and no entry is
  // taken for a line.
  file.lines = static_cast<std::size_t>(lines);
  return 0;
}

std::string ShownPath(const std::string& path) {
  return ShownMessage(path, Charset::kUtf8);
}

std::string FileError(const std::string& path, int number) {
  // This number is this program's own, not one of the file services, so it must be caught before
  // DosErrorText is asked.
  if (number == kErrBinaryFile) return ShownPath(path) + ": a binary file (it holds NUL bytes)";
  // Standard input has no size to tell until it is all read, and then it is gone.
  if (number == kErrTooLarge && path == kStandardInput)
    return ShownPath(path) + ": too large: more than the " +
           GroupedNumber(static_cast<std::size_t>(TagFileByteLimit())) +
           " bytes a tag file may hold";
  if (number == kErrTooLarge)
    return ShownPath(path) + ": " + TooLargeText(FileIdentityOf(path).size);
  return ShownPath(path) + ": " + DosErrorText(number);
}

std::string TooLargeText(int64_t bytes) {
  return "too large: " + GroupedNumber(static_cast<std::size_t>(bytes)) + " bytes, more than the " +
         GroupedNumber(static_cast<std::size_t>(TagFileByteLimit())) + " a tag file may hold";
}

namespace {

// The whole line must be "%": "%%" or "% " is ordinary text.
bool IsSeparator(std::string_view line) {
  return line == "%";
}

}  // namespace

// The last record is the one being filled. Lines "a", "b", "%", "%", "c" give "a b" and "c": the
// second "%" finds an empty record and starts no other.
std::vector<std::string> RecordsOf(const TagList& list, std::size_t lines) {
  const Encoding encoding = list.format.encoding;
  std::vector<std::string> records(1);
  std::string clean;
  for (std::size_t line = 1; line <= lines; ++line) {
    std::string_view text = list.Get(line);
    if (IsSeparator(text)) {
      if (!records.back().empty()) records.emplace_back();
      continue;
    }
    // `text` may now point into `clean`, which holds only until the next line is cleaned, so it is
    // appended at once.
    if (CleanControls(text, encoding, clean)) text = clean;
    AppendRecordLine(records.back(), text);
  }
  // A separator at the end, or no lines at all, leaves an empty record behind, which is dropped.
  if (records.back().empty()) records.pop_back();
  return records;
}

// The lines must be held in order, entry k being line k, since RecordsOf reads the list by line
// number. The new list is complete before it replaces the old one, and `lines` changes with it.
void MakeRecords(TagFileLines& file) {
  const std::vector<std::string> records = RecordsOf(file.list, file.lines);
  TagList made;
  made.Create(records.size());
  made.format = file.list.format;
  for (std::size_t k = 0; k < records.size(); ++k) made.Set(k + 1, records[k]);
  file.list = std::move(made);
  file.lines = records.size();
  file.records = true;
}

int ReadAsRecords(TagFileLines& file) {
  // An index beside the file is enough: without a "%" line, all its lines become one record.
  bool fortune = HasStrfileIndex(file.path), binary = false;
  for (std::size_t line = 1; line <= file.lines; ++line) {
    const std::string_view text = file.list.Get(line);
    fortune = fortune || IsSeparator(text);
    binary = binary || std::memchr(text.data(), '\0', text.size()) != nullptr;
  }
  // Every line is looked at before this, so a NUL anywhere refuses the file, fortune or not, with
  // its lines left as they were read.
  if (binary) return kErrBinaryFile;
  if (fortune) MakeRecords(file);
  return 0;
}

int ReadPath(const CommandRun& run, const std::string& path, TagFileLines& file, InputHeld held) {
  if (path == kStandardInput) return ReadStandardInput(run, held, file);
  const int number = ReadLines(path, run.encoding, file);
  // In a *.TAG file a lone "%" stays a line like any other.
  if (number != 0 || IsTagFileName(path)) return number;
  return ReadAsRecords(file);
}

bool PathsOfOperands(const CommandRun& run, const std::vector<std::string>& operands,
                     std::vector<std::string>& paths) {
  std::string error;
  if (ExpandPaths(operands, paths, error)) return true;
  Complain(run, error);
  return false;
}

bool ReadEveryFile(const CommandRun& run, const std::vector<std::string>& paths,
                   std::vector<TagFileLines>& files, InputHeld held) {
  files.clear();
  // Sized at once so that files[f] belongs to paths[f]. Reading stops at the first failure, and
  // the files after it stay empty.
  files.resize(paths.size());
  for (std::size_t f = 0; f < paths.size(); ++f) {
    if (const int number = ReadPath(run, paths[f], files[f], held)) {
      Complain(run, FileError(paths[f], number));
      return false;
    }
  }
  return true;
}
