/*
 * Collects sayings from text sources and adds the new ones to a tag file, or writes them to the
 * run's output when no target is named. Each source is read whole and split into records that
 * share one byte buffer; the records are then converted to a single encoding and compared with the
 * target's lines and with each other. The save is the last step, so an error in reading or
 * converting ends the run before the target is changed.
 */
#include "shell/commands/import.h"

#include <sys/stat.h>

#include <cerrno>

#include "services/files.h"
#include "shell/commands/append.h"
#include "shell/commands/arguments.h"
#include "shell/commands/file_output.h"
#include "shell/commands/saying_keys.h"
#include "shell/commands/sayings.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-o", true}};
constexpr int kMostRefusalsShown = 10;

// The sayings read from the sources, in order, in their sources' encodings.
struct Records {
  std::string bytes;  // every record's text, one after another
  struct Record {
    // Offsets, not views, because bytes may move in memory as later text is appended.
    std::size_t at = 0, size = 0;
    std::size_t source = 0;  // index among the sources
    std::size_t line = 0;    // where it starts in its source (from 1)
  };
  std::vector<Record> records;
  std::vector<Encoding> encodings;  // of each source

  std::string_view Text(const Record& record) const {
    return std::string_view(bytes).substr(record.at, record.size);
  }
};

// The whole of a file, or of standard input for "-". 0 or the error number.
int ReadSource(const CommandRun& run, const std::string& source, std::string& bytes) {
  if (source == "-") return run.readIn(bytes) ? 0 : kErrDeviceFault;
  struct stat st {};
  // A directory is refused before the open; when stat itself fails, the open below reports the
  // error.
  if (stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kErrAccess;
  int handle = -1;
  FileOpenForReading(source, handle);
  if (handle == -1) return DosErrorCode();
  const int64_t size = FileSize(handle);
  int number = size < 0 ? DosErrorCode() : 0;
  if (number == 0 && size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    FileReadBlock(handle, bytes.data(), bytes.size());
    // Kept in number before FileClose, so the close has no say in which error is returned.
    number = DosErrorCode();
  }
  FileClose(handle);
  return number;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\0';
}

// The lines of a text, whatever their ends: LF, CR LF or a CR alone.
template <class Take>
void EachLine(std::string_view text, Take take) {
  std::size_t number = 1;
  for (std::size_t start = 0; start < text.size(); ++number) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    take(text.substr(start, end - start), number);
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

// One line that is exactly "%" makes the whole source a fortune file, whose records may span
// lines; otherwise each line is a record of its own.
bool IsFortuneFile(std::string_view text) {
  bool found = false;
  EachLine(text, [&](std::string_view line, std::size_t) { found = found || line == "%"; });
  return found;
}

// Appends the line without blanks at its ends, its tabs and NULs as blanks, after one blank when
// the record already holds text.
void AppendCleanLine(std::string& out, std::size_t recordStart, std::string_view line) {
  std::size_t first = 0, last = line.size();
  while (first < last && IsSpace(line[first])) ++first;
  while (last > first && IsSpace(line[last - 1])) --last;
  // A blank line leaves the record untouched, without even the joining blank.
  if (first == last) return;
  if (out.size() > recordStart) out += ' ';
  // Inner blanks are replaced one for one, not merged: after "Not", the line "\tto\tbe " makes the
  // record "Not to be".
  for (std::size_t i = first; i < last; ++i) out += IsSpace(line[i]) ? ' ' : line[i];
}

// The sayings of one source's text.
void SplitRecords(std::string_view text, std::size_t source, Records& records) {
  const bool fortune = IsFortuneFile(text);
  std::size_t start = records.bytes.size(), startLine = 1;
  // Ends the record that began at start: it is either listed or cut off the buffer again, and the
  // next one begins where the buffer then ends.
  auto close = [&] {
    const std::size_t size = records.bytes.size() - start;
    if (IsSaying(std::string_view(records.bytes).substr(start, size))) {
      records.records.push_back({start, size, source, startLine});
    } else {
      records.bytes.resize(start);
    }
    start = records.bytes.size();
  };
  EachLine(text, [&](std::string_view line, std::size_t number) {
    if (fortune && line == "%") {
      close();
      startLine = number + 1;
      return;
    }
    if (records.bytes.size() == start) startLine = number;
    AppendCleanLine(records.bytes, start, line);
    if (!fortune) close();
  });
  // The last fortune needs no "%" after it.
  close();
}

std::string SourceName(const std::string& source) {
  return source == "-" ? "standard input" : source;
}

}  // namespace

int RunImport(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kImportUsage);
  if (parsed.operands.empty()) return UsageError(run, "no SOURCE given", kImportUsage);
  const std::optional<std::string> target = parsed.Value("-o");
  if (target && !IsTagFileName(*target))
    return UsageError(run, *target + ": not a tag file name (NAME.TAG, whose backup is NAME.BAK)",
                      kImportUsage);
  const std::vector<std::string>& sources = parsed.operands;

  Records records;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    std::string bytes;
    if (const int number = ReadSource(run, sources[s], bytes)) {
      Complain(run, FileError(SourceName(sources[s]), number));
      return kCommandFailed;
    }
    // Without an encoding given for the run, each source is judged by itself, so one import can
    // mix both encodings.
    records.encodings.push_back(run.encoding           ? *run.encoding
                                : LooksLikeUtf8(bytes) ? Encoding::kUtf8
                                                       : Encoding::kCp437);
    SplitRecords(bytes, s, records);
  }

  // The file the sayings go into, when there is one already.
  TagFileLines existing;
  bool exists = false;
  if (target) {
    struct stat st {};
    exists = stat(target->c_str(), &st) == 0;
    // Only ENOENT means a new file; after another error the target may well exist, so the run
    // stops.
    if (!exists && errno != ENOENT) {
      Complain(run, FileError(*target, ErrorNumberFromErrno(errno, *target)));
      return kCommandFailed;
    }
    if (exists) {
      if (const int number = ReadLines(*target, run.encoding, existing)) {
        Complain(run, FileError(*target, number));
        return kCommandFailed;
      }
    }
  }
  Encoding encoding = existing.list.format.encoding;
  if (!exists) {
    // New output is CP437 only if every saying fits it; the first that does not ends the loop and
    // makes the whole output UTF-8. An existing file keeps its own encoding instead.
    bool allCp437 = !run.encoding || *run.encoding == Encoding::kCp437;
    std::string bytes;
    char32_t refused = 0;
    for (std::size_t i = 0; i < records.records.size() && allCp437; ++i) {
      const auto& record = records.records[i];
      allCp437 = records.encodings[record.source] == Encoding::kCp437 ||
                 Transcode(records.Text(record), Encoding::kUtf8, Encoding::kCp437, bytes, refused);
    }
    encoding = allCp437 ? Encoding::kCp437 : Encoding::kUtf8;
  }

  // Every saying in the encoding it will be written in; a character it cannot hold stops all.
  TagFileLines imported;
  imported.list.Create(records.records.size());
  imported.list.format = {.encoding = encoding, .lineEnd = LineEnd::kCrLf};
  imported.lines = records.records.size();
  int refusals = 0;
  std::string bytes;
  for (std::size_t i = 0; i < records.records.size(); ++i) {
    const auto& record = records.records[i];
    char32_t refused = 0;
    if (Transcode(records.Text(record), records.encodings[record.source], encoding, bytes,
                  refused)) {
      imported.list.Set(i + 1, bytes);
      continue;
    }
    // All refusals are counted but only the first ten are shown: with 12, the last message speaks
    // of 2 more.
    if (++refusals <= kMostRefusalsShown)
      Complain(run, SourceName(sources[record.source]) + ":" + std::to_string(record.line) + ": " +
                        EncodingName(encoding) + " has no " + ShowChar(refused, run.charset));
  }
  if (refusals > 0) {
    if (refusals > kMostRefusalsShown)
      Complain(run, "and " + std::to_string(refusals - kMostRefusalsShown) + " more such sayings");
    Complain(run, "nothing was imported");
    return kCommandFailed;
  }

  // A saying stays out when it stands before: in the file, or earlier among those imported.
  std::vector<const TagFileLines*> searched{&existing, &imported};
  // Lines count from 1, so the extra element lets a line number be the index.
  std::vector<bool> left(imported.lines + 1, false);
  // The first of each group stays, which relies on groups listing the existing file before the
  // imported list and lines in order. File 1 is imported; repeats within the existing file are
  // left alone.
  for (const auto& group : FindRepeats(searched))
    for (std::size_t k = 1; k < group.size(); ++k)
      if (group[k].file == 1) left[group[k].line] = true;
  // These views point into imported.list, which must stay unchanged until the output or the save
  // is done.
  std::vector<std::string_view> kept;
  for (std::size_t i = 1; i <= imported.lines; ++i)
    if (!left[i]) kept.push_back(imported.list.Get(i));
  if (kept.empty()) {
    Complain(run, target ? "nothing new to import into " + *target : "nothing to import");
    return kNothingToDo;
  }

  if (!target) {
    OutputBuffer output(run);
    for (const std::string_view saying : kept) {
      output.Text() += saying;
      output.Text() += "\r\n";
      output.MaybeFlush();
    }
    return FinishOutput(run, output, kCommandDone);
  }
  existing.path = *target;
  // A new file takes the chosen encoding and CR LF ends; an existing one keeps its own format.
  if (!exists) existing.list.format = imported.list.format;
  const int number = AppendAndSave(existing, exists, kept);
  if (number != 0) {
    Complain(run, FileError(*target, number) + "; nothing was imported");
    return kCommandFailed;
  }
  return kCommandDone;
}
