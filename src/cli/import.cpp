#include "cli/import.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "cli/append.h"
#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/same_file.h"
#include "cli/saying_keys.h"
#include "cli/sayings.h"
#include "cli/sayings_output.h"
#include "files/files.h"
#include "parallel/parallel.h"
#include "taglist/fortune_text.h"
#include "taglist/tagfile.h"
#include "text/charset.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-o", true}};
constexpr int kMostRefusalsShown = 10;
// Parts of a source are cut at line ends near multiples of this, to be read on every core.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kPageBytes = 4096;

// The bytes of one source.
struct Source {
  std::string name;
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  Encoding encoding = Encoding::kCp437;
  bool fortune = false;
  bool tagFile = false;  // a *.TAG: its control bytes are glyphs, kept as they are
  bool binary = false;   // NUL bytes inside its text: not imported

  std::string_view Text() const { return {bytes.get(), size}; }
};

// Memory for `size` bytes whose pages are had on every core at once: a hundred megabytes of new
// pages cost the kernel more to clear than they cost to read into.
std::unique_ptr<char[]> NewPages(std::size_t size) {
  auto bytes = std::make_unique_for_overwrite<char[]>(size);
  const std::vector<PartRange> ranges =
      SplitRange(static_cast<int64_t>((size + kPageBytes - 1) / kPageBytes), 256, UsableCores());
  RunTasks(ranges.size(), [&](std::size_t p) {
    for (int64_t page = ranges[p].first; page < ranges[p].last; ++page)
      bytes[static_cast<std::size_t>(page) * kPageBytes] = 0;
  });
  return bytes;
}

// The whole of a file, or of standard input for "-". 0 or the error number.
int ReadSource(const CommandRun& run, Source& source) {
  if (source.name == "-") {
    std::string input, part;
    do {
      if (!run.readInPart(part)) return kErrDeviceFault;
      input += part;
    } while (!part.empty());
    source.size = input.size();
    source.bytes = std::make_unique_for_overwrite<char[]>(input.size());
    std::memcpy(source.bytes.get(), input.data(), input.size());
    return 0;
  }
  int handle = -1;
  FileOpenForReading(source.name, handle);
  if (handle == -1) return DosErrorCode();
  const int64_t size = FileSize(handle);
  int number = size < 0 ? DosErrorCode() : 0;
  if (number == 0 && size > 0) {
    source.size = static_cast<std::size_t>(size);
    source.bytes = NewPages(source.size);
    FileReadBlock(handle, source.bytes.get(), source.size);
    number = DosErrorCode();
  }
  FileClose(handle);
  return number;
}

// The source's text, in the charset, made UTF-8; false when it is no text there.
bool ToUtf8(Source& source, const std::string& charset) {
  std::string utf8;
  std::size_t badAt = 0;
  if (!CharsetToUtf8(source.Text(), charset, utf8, badAt)) return false;
  source.size = utf8.size();
  source.bytes = std::make_unique_for_overwrite<char[]>(utf8.size());
  std::memcpy(source.bytes.get(), utf8.data(), utf8.size());
  return true;
}

// Drops the NULs at the end of the source's text, as the tag file reader does; true when NULs
// are left inside it: a binary file, not text.
bool HoldsNul(Source& source) {
  while (source.size > 0 && source.bytes[source.size - 1] == '\0') --source.size;
  // An empty source may have no bytes at all to look at.
  return source.size > 0 && std::memchr(source.bytes.get(), '\0', source.size) != nullptr;
}

// True when the text is valid UTF-8 with a character of more than one byte, looked at on every
// core: each part starts at a byte that begins a character, so none is cut.
bool LooksLikeUtf8OnEveryCore(std::string_view text) {
  std::vector<std::size_t> cuts{0};
  for (std::size_t at = kPartBytes; at < text.size(); at += kPartBytes) {
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    if (at > cuts.back() && at < text.size()) cuts.push_back(at);
  }
  cuts.push_back(text.size());
  std::vector<uint8_t> valid(cuts.size() - 1), wide(cuts.size() - 1);
  RunTasks(cuts.size() - 1, [&](std::size_t p) {
    const std::string_view part = text.substr(cuts[p], cuts[p + 1] - cuts[p]);
    wide[p] = std::any_of(part.begin(), part.end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    valid[p] = !wide[p] || IsValidUtf8(part);
  });
  return std::all_of(valid.begin(), valid.end(), [](uint8_t v) { return v != 0; }) &&
         std::any_of(wide.begin(), wide.end(), [](uint8_t w) { return w != 0; });
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

// Where the line that holds text[at] ends, its line end included.
std::size_t AfterLine(std::string_view text, std::size_t at) {
  while (at < text.size() && !IsLineEnd(text[at])) ++at;
  if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
  return std::min(at + 1, text.size());
}

// The offset of the next line at or after `from` that holds a lone "%", or npos.
std::size_t NextSeparator(std::string_view text, std::size_t from) {
  for (std::size_t at = from; (at = text.find('%', at)) != std::string_view::npos; ++at) {
    const bool starts = at == 0 || IsLineEnd(text[at - 1]);
    const bool ends = at + 1 == text.size() || IsLineEnd(text[at + 1]);
    if (starts && ends) return at;
  }
  return std::string_view::npos;
}

// The lines of a text, whatever their ends: LF, CR LF or a CR alone.
template <class Take>
void EachLine(std::string_view text, Take take) {
  // The next CR and the next LF, each found with memchr and looked for again only once passed.
  auto next = [&](char c, std::size_t from) {
    const void* found = std::memchr(text.data() + from, c, text.size() - from);
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
                 : text.size();
  };
  std::size_t nextCr = next('\r', 0), nextLf = next('\n', 0);
  for (std::size_t start = 0; start < text.size();) {
    if (nextCr < start) nextCr = next('\r', start);
    if (nextLf < start) nextLf = next('\n', start);
    std::size_t end = std::min(nextCr, nextLf);
    take(text.substr(start, end - start));
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
      ++end;
    start = end + 1;
  }
}

// A part of a source to convert on a core of its own: whole lines and, in a fortune file, whole
// records (it ends after a line of a lone "%").
struct Part {
  std::size_t source = 0;
  std::string_view text;
  std::size_t firstLine = 1;  // the line of the source it starts on
};

std::vector<Part> CutIntoParts(const std::vector<Source>& sources) {
  std::size_t total = 0;
  for (const Source& source : sources) total += source.size;
  // A few parts a core: enough to even out, few enough that starting them costs nothing.
  const std::size_t partBytes =
      std::max(kPartBytes, total / static_cast<std::size_t>(UsableCores() * 2));
  std::vector<Part> parts;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const std::string_view text = sources[s].Text();
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = std::min(start + partBytes, text.size());
      if (end < text.size()) {
        const std::size_t separator = sources[s].fortune ? NextSeparator(text, end) : end;
        end = separator == std::string_view::npos ? text.size() : AfterLine(text, separator);
      }
      parts.push_back({s, text.substr(start, end - start), 1});
      start = end;
    }
  }
  return parts;
}

// The sayings of the parts in one encoding, made on every core.
struct Converted {
  struct Refusal {
    std::size_t part = 0, line = 0;  // line: of the part's source
    char32_t refused = 0;
  };
  struct PartSayings {
    std::string bytes;  // the part's sayings, one after another
    std::vector<std::pair<std::size_t, std::size_t>> sayings;  // where each is in bytes
    std::vector<std::size_t> firstLines;  // where each starts: the line of the part's source
    std::vector<Refusal> refusals;
    std::size_t lines = 0;
    std::size_t cleaned = 0;  // sayings whose control characters were cleaned
  };
  std::vector<PartSayings> parts;
  std::size_t refusals = 0;
  std::size_t cleaned = 0;
};

// `charset`: the one the tag file is written in, when it names one; a saying it cannot hold is
// refused as one the encoding cannot hold.
Converted Convert(const std::vector<Source>& sources, std::vector<Part>& parts, Encoding encoding,
                  const std::string& charset) {
  Converted converted;
  converted.parts.resize(parts.size());
  RunTasks(parts.size(), [&](std::size_t p) {
    const Source& source = sources[parts[p].source];
    Converted::PartSayings& out = converted.parts[p];
    out.bytes.reserve(parts[p].text.size());
    std::string saying, bytes, clean, inCharset;
    std::size_t recordLine = 0;
    bool cleaned = false;
    std::optional<CharsetWriter> writer;
    if (!charset.empty()) writer.emplace(charset);
    auto close = [&] {
      char32_t refused = 0;
      if (!Transcode(saying, source.encoding, encoding, bytes, refused) ||
          (writer && !writer->Convert(bytes, inCharset, refused))) {
        out.refusals.push_back({p, recordLine, refused});
      } else if (IsSaying(bytes)) {
        out.sayings.emplace_back(out.bytes.size(), bytes.size());
        out.firstLines.push_back(recordLine);
        out.bytes += bytes;
        out.cleaned += cleaned;
      }
      saying.clear();
      cleaned = false;
    };
    EachLine(parts[p].text, [&](std::string_view line) {
      ++out.lines;
      if (source.fortune && line == "%") {
        if (!saying.empty()) close();
        return;
      }
      if (saying.empty()) recordLine = out.lines;
      if (!source.tagFile && CleanControls(line, source.encoding, clean)) {
        line = clean;
        cleaned = true;
      }
      AppendRecordLine(saying, line);
      if (!source.fortune && !saying.empty()) close();
      if (saying.empty()) cleaned = false;
    });
    if (!saying.empty()) close();
  });
  // The line numbers of the refusals, now that each part knows where it starts.
  for (std::size_t p = 1; p < parts.size(); ++p)
    if (parts[p].source == parts[p - 1].source)
      parts[p].firstLine = parts[p - 1].firstLine + converted.parts[p - 1].lines;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    Converted::PartSayings& part = converted.parts[p];
    for (Converted::Refusal& refusal : part.refusals)
      refusal.line += parts[refusal.part].firstLine - 1;
    for (std::size_t& line : part.firstLines) line += parts[p].firstLine - 1;
    converted.refusals += part.refusals.size();
    converted.cleaned += part.cleaned;
  }
  return converted;
}

// A source as a message names it.
std::string SourceName(const std::string& source) {
  return source == "-" ? "standard input" : ShownPath(source);
}

// Names the sayings that could not be stored, the first few and then a count.
void NameRefusals(const CommandRun& run, const std::vector<Source>& sources,
                  const std::vector<Part>& parts, const Converted& converted,
                  const std::string& into, const std::string& encodingName) {
  int shown = 0;
  for (const Converted::PartSayings& part : converted.parts) {
    for (const Converted::Refusal& refusal : part.refusals) {
      if (shown++ == kMostRefusalsShown) break;
      Complain(run, SourceName(sources[parts[refusal.part].source].name) + ":" +
                        std::to_string(refusal.line) + ": " + into + " is " + encodingName +
                        ", which has no " + ShowChar(refusal.refused) + "; skipped");
    }
  }
  if (converted.refusals > kMostRefusalsShown)
    Complain(run, "and " + std::to_string(converted.refusals - kMostRefusalsShown) +
                      " more sayings skipped");
}

// Reads the sources named on the command line whole and finds what each is: a tag file, a
// fortune file or lines of text, and its encoding (the forced one, else UTF-8 when the bytes are
// valid UTF-8 with a character of more than one byte, else CP437). A binary file is left empty,
// after saying so. Nothing (after saying why) when one cannot be read.
std::optional<std::vector<Source>> ReadSources(const CommandRun& run,
                                               const std::vector<std::string>& names) {
  std::vector<Source> sources(names.size());
  for (std::size_t s = 0; s < sources.size(); ++s) {
    Source& source = sources[s];
    source.name = names[s];
    if (const int number = ReadSource(run, source)) {
      Complain(run, FileError(SourceName(source.name), number));
      return std::nullopt;
    }
    source.tagFile = IsTagFileName(source.name);
    // A source in a charset the user named is read as UTF-8.
    if (run.encoding && !run.encoding->charset.empty() && !ToUtf8(source, run.encoding->charset)) {
      Complain(run, SourceName(source.name) + ": " + DosErrorText(kErrNotTextInCharset) + " (" +
                        CharsetShownName(run.encoding->charset) + ")");
      return std::nullopt;
    }
    // A tag file may hold NULs anywhere, as blanks; any other text with one is no text.
    if (!source.tagFile && HoldsNul(source)) {
      Complain(run, SourceName(source.name) + ": a binary file (it holds NUL bytes), skipped");
      source.size = 0;
      continue;
    }
    source.encoding = run.encoding                              ? run.encoding->encoding
                      : LooksLikeUtf8OnEveryCore(source.Text()) ? Encoding::kUtf8
                                                                : Encoding::kCp437;
    source.fortune =
        !source.tagFile &&
        (NextSeparator(source.Text(), 0) != std::string_view::npos || HasStrfileIndex(source.name));
  }
  return sources;
}

// The file the sayings go into, as it is now.
struct Target {
  std::string path{};
  TagFileLines existing{};  // its sayings; none for a file not there yet
  bool exists = false;
};

// Reads the target: any file of lines will do, whatever its name, as its backup is made beside
// it by the save. Nothing (after saying why) when it is there but cannot be read.
std::optional<Target> ReadTarget(const CommandRun& run, const std::string& path) {
  Target target{.path = path};
  const int read = ReadLines(path, run.encoding, target.existing);
  target.exists = read != kErrNotFound;
  if (target.exists && read != 0) {
    Complain(run, FileError(path, read));
    return std::nullopt;
  }
  return target;
}

// The sayings in the encoding they are stored in.
struct Stored {
  Converted converted;
  Encoding encoding = Encoding::kUtf8;
  std::string charset{};  // the target's, when it is in a charset the user named
};

// Converts the sayings: into the target's encoding; for a new target the forced encoding, else
// CP437 when it holds every saying, else UTF-8. Standard output takes UTF-8, which holds every
// one, and is then written in the locale's charset.
Stored ConvertSayings(const CommandRun& run, const std::vector<Source>& sources,
                      std::vector<Part>& parts, const std::optional<Target>& target) {
  Stored stored;
  if (target) {
    stored.encoding = target->existing.list.format.encoding;
    stored.charset = target->existing.list.format.charset;
  }
  const bool newTarget = target && !target->exists;
  if (newTarget && run.encoding) {
    stored.encoding = run.encoding->encoding;
    stored.charset = run.encoding->charset;
  }
  stored.converted = Convert(sources, parts, stored.encoding, stored.charset);
  if (newTarget && !run.encoding && stored.converted.refusals > 0) {
    stored.encoding = Encoding::kUtf8;
    stored.converted = Convert(sources, parts, stored.encoding, stored.charset);
  }
  return stored;
}

// Says what the conversion changed and what it could not store.
void ReportConversion(const CommandRun& run, const std::vector<Source>& sources,
                      const std::vector<Part>& parts, const Stored& stored,
                      const std::optional<Target>& target) {
  const std::size_t cleaned = stored.converted.cleaned;
  if (cleaned > 0)
    Complain(run, std::to_string(cleaned) + (cleaned == 1 ? " saying held" : " sayings held") +
                      " control characters: overstrikes became their letters, tabs blanks, and "
                      "the others were dropped");
  // Only a tag file can refuse a saying: UTF-8 holds every character.
  if (stored.converted.refusals > 0 && target)
    NameRefusals(
        run, sources, parts, stored.converted, ShownPath(target->path),
        stored.charset.empty() ? EncodingName(stored.encoding) : CharsetShownName(stored.charset));
}

// Where an imported saying came from, for a message: "SOURCE:LINE".
struct Imported {
  std::string_view saying;
  std::size_t part = 0;
  std::size_t line = 0;
};

// Every converted saying, in order, with where it came from.
std::vector<Imported> ImportedSayings(const Converted& converted) {
  std::size_t count = 0;
  for (const Converted::PartSayings& part : converted.parts) count += part.sayings.size();
  std::vector<Imported> sayings;
  sayings.reserve(count);
  for (std::size_t p = 0; p < converted.parts.size(); ++p) {
    const Converted::PartSayings& part = converted.parts[p];
    for (std::size_t k = 0; k < part.sayings.size(); ++k)
      sayings.push_back(
          {std::string_view(part.bytes).substr(part.sayings[k].first, part.sayings[k].second), p,
           part.firstLines[k]});
  }
  return sayings;
}

// The places in `sayings` of those to import: each one that stands before it (in the file, or
// earlier among those imported) is left out.
std::vector<std::size_t> NewSayings(const std::vector<Imported>& sayings,
                                    const TagFileLines& existing, Encoding encoding) {
  const SayingLines imported{.lines = sayings.size(),
                             .encoding = encoding,
                             .line = [&](std::size_t line) { return sayings[line - 1].saying; }};
  std::vector<bool> left(sayings.size() + 1, false);
  for (const auto& group : FindRepeats({LinesOf(existing), imported}))
    for (std::size_t k = 1; k < group.size(); ++k)
      if (group[k].file == 1) left[group[k].line] = true;
  std::vector<std::size_t> kept;
  kept.reserve(sayings.size());
  for (std::size_t i = 1; i <= sayings.size(); ++i)
    if (!left[i]) kept.push_back(i - 1);
  return kept;
}

// Writes the sayings to standard output as the lines of a tag file in the locale's charset,
// each ending in LF: what `add -` and grep read. In a charset that may not hold every saying,
// nothing goes out until all are written.
int WriteSayings(const CommandRun& run, const std::vector<Source>& sources,
                 const std::vector<Part>& parts, const std::vector<Imported>& sayings,
                 const std::vector<std::size_t>& kept, Encoding encoding) {
  SayingsOutput output(run);
  for (const std::size_t k : kept) {
    output.Add("", sayings[k].saying, encoding, "\n", [&] {
      return SourceName(sources[parts[sayings[k].part].source].name) + ":" +
             std::to_string(sayings[k].line);
    });
  }
  return output.Finish(kCommandDone);
}

// Appends the sayings to the target and saves it with its backup, replacing only `version`.
ChangeOutcome SaveSayings(const CommandRun& run, Target& target,
                          const std::vector<Imported>& sayings,
                          const std::vector<std::size_t>& kept, const Stored& stored,
                          const FileIdentity& version) {
  if (target.exists && !version.known) {
    // Made since the lock was tried: the try is made again with the file locked.
    Complain(run, FileError(target.path, kErrChangedMeanwhile) + "; nothing was imported");
    return {kCommandFailed, true};
  }
  std::vector<std::string_view> added;
  added.reserve(kept.size());
  for (const std::size_t k : kept) added.push_back(sayings[k].saying);
  TagFileLines& file = target.existing;
  file.path = target.path;
  file.version = version;
  if (!target.exists)
    file.list.format = {
        .encoding = stored.encoding, .lineEnd = LineEnd::kCrLf, .charset = stored.charset};
  const TagFileSave save = AppendAndSave(file, target.exists, added);
  if (save.number != 0) {
    Complain(run, SaveError(target.path, save) + "; nothing was imported");
    return {kCommandFailed, ChangedMeanwhile(save.number)};
  }
  if (const std::string notice = BackupNotice(target.path, save); !notice.empty())
    Complain(run, notice);
  return {kCommandDone};
}

// The sayings of the sources, without those that stand before them, into the target (read as it
// is now, `version` the one locked) or to standard output.
ChangeOutcome ImportSayings(const CommandRun& run, const std::vector<Source>& sources,
                            std::vector<Part>& parts, const std::optional<std::string>& path,
                            const FileIdentity& version) {
  std::optional<Target> target;
  if (path) {
    target = ReadTarget(run, *path);
    if (!target) return {kCommandFailed};
  }
  const Stored stored = ConvertSayings(run, sources, parts, target);
  ReportConversion(run, sources, parts, stored, target);

  const std::vector<Imported> sayings = ImportedSayings(stored.converted);
  const TagFileLines noFile;
  const std::vector<std::size_t> kept =
      NewSayings(sayings, target ? target->existing : noFile, stored.encoding);
  if (kept.empty()) {
    Complain(run, target ? "nothing new to import into " + ShownPath(target->path)
                         : "nothing to import");
    return {kNothingToDo};
  }
  if (!target) return {WriteSayings(run, sources, parts, sayings, kept, stored.encoding)};
  return SaveSayings(run, *target, sayings, kept, stored, version);
}

}  // namespace

int RunImport(const CommandRun& run) {
  const ParsedArguments parsed = ParseArguments(run.args, kOptions);
  if (!parsed.error.empty()) return UsageError(run, parsed.error, kImportUsage);
  if (parsed.help) return ShowCommandHelp(run, kImportUsage);
  if (parsed.operands.empty()) return UsageError(run, "no SOURCE given", kImportUsage);
  const std::optional<std::string> target = parsed.Value("-o");

  if (target) {
    if (const auto source = InputThatIsOutput(*target, parsed.operands))
      return UsageError(run,
                        "-o " + ShownPath(*target) + " is also the SOURCE " + SourceName(*source) +
                            "; nothing was read or written",
                        kImportUsage);
  }
  std::optional<std::vector<Source>> sources = ReadSources(run, parsed.operands);
  if (!sources) return kCommandFailed;
  std::vector<Part> parts = CutIntoParts(*sources);

  if (!target) return ImportSayings(run, *sources, parts, target, {}).exitCode;
  return ChangeFilesLocked(
      run, {*target}, [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
        return ImportSayings(tryRun, *sources, parts, target, locks[0].identity);
      });
}
