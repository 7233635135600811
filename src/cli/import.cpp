#include "cli/import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "cli/append.h"
#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/same_file.h"
#include "cli/sayings.h"
#include "cli/sayings_output.h"
#include "files/files.h"
#include "parallel/parallel.h"
#include "taglist/fortune_text.h"
#include "taglist/tagfile.h"
#include "text/charset.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-o", true}};
constexpr std::size_t kMostRefusalsShown = 10;
// Parts of a source are cut at line ends near multiples of this, to be read on every core.
constexpr std::size_t kPartBytes = std::size_t{1} << 20;
constexpr std::size_t kPageBytes = 4096;
// Standard input is gathered in room that grows by at least this much at a time.
constexpr std::size_t kInputRoom = std::size_t{1} << 16;

struct FreeBytes {
  void operator()(char* bytes) const { std::free(bytes); }
};
using Bytes = std::unique_ptr<char[], FreeBytes>;

Bytes AllocatedBytes(std::size_t size) {
  Bytes bytes(static_cast<char*>(std::malloc(std::max<std::size_t>(size, 1))));
  if (!bytes) throw std::bad_alloc();
  return bytes;
}

// The bytes of one source. Once its parts are read, each part's sayings are held at the start of
// the part's own bytes, one after another (what is cleaned or joined only ever gets shorter), in
// the source's encoding.
struct Source {
  std::string name;
  Bytes bytes;
  std::size_t size = 0;
  Encoding encoding = Encoding::kCp437;
  bool fortune = false;
  bool tagFile = false;    // a *.TAG: its control bytes are glyphs, kept as they are
  bool validUtf8 = false;  // UTF-8 text that is valid: a UTF-8 file holds it as it is

  std::string_view Text() const { return {bytes.get(), size}; }
};

// Memory for `size` bytes whose pages are had on every core at once: a hundred megabytes of new
// pages cost the kernel more to clear than they cost to read into.
Bytes NewPages(std::size_t size) {
  Bytes bytes = AllocatedBytes(size);
  const std::vector<PartRange> ranges =
      SplitRange(static_cast<int64_t>((size + kPageBytes - 1) / kPageBytes), 256, UsableCores());
  RunTasks(ranges.size(), [&](std::size_t p) {
    for (int64_t page = ranges[p].first; page < ranges[p].last; ++page)
      bytes[static_cast<std::size_t>(page) * kPageBytes] = 0;
  });
  return bytes;
}

// Standard input, gathered a part at a time in room that grows as it comes. 0 or the error
// number.
int ReadStandardInput(const CommandRun& run, Source& source) {
  std::size_t room = 0;
  for (std::string part;;) {
    if (!run.readInPart(part)) return kErrDeviceFault;
    if (part.empty()) return 0;
    if (source.size + part.size() > room) {
      room = std::max({source.size + part.size(), room + room / 2, kInputRoom});
      char* grown = static_cast<char*>(std::realloc(source.bytes.get(), room));
      if (!grown) throw std::bad_alloc();
      static_cast<void>(source.bytes.release());
      source.bytes.reset(grown);
    }
    std::memcpy(source.bytes.get() + source.size, part.data(), part.size());
    source.size += part.size();
  }
}

// The whole of a file, or of standard input for "-". 0 or the error number.
int ReadSource(const CommandRun& run, Source& source) {
  if (source.name == "-") return ReadStandardInput(run, source);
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
  source.bytes.reset();
  source.size = utf8.size();
  source.bytes = AllocatedBytes(utf8.size());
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

// What the text is as UTF-8, looked at on every core: each part starts at a byte that begins a
// character, so none is cut.
struct Utf8Look {
  bool valid = true;  // valid UTF-8
  bool wide = false;  // with a character of more than one byte
};
Utf8Look LookAtUtf8OnEveryCore(std::string_view text) {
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
  return {.valid = std::all_of(valid.begin(), valid.end(), [](uint8_t v) { return v != 0; }),
          .wide = std::any_of(wide.begin(), wide.end(), [](uint8_t w) { return w != 0; })};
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

// The lines of a text, whatever their ends: LF, CR LF or a CR alone. Only the bytes of the line
// handed to `take` and those before it may be changed by it.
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

// A part of a source read on a core of its own: whole lines and, in a fortune file, whole records
// (it ends after a line of a lone "%"), and then the sayings it holds.
struct Part {
  std::size_t source = 0;
  std::size_t begin = 0, end = 0;  // of the source's bytes
  std::size_t firstLine = 1;       // the line of the source it starts on
  std::size_t lines = 0;
  // Its sayings, held from begin on: where each starts (from begin); the last ends at heldEnd.
  std::vector<uint32_t> starts{};
  std::size_t heldEnd = 0;
  // The line of the part each starts on, as the lines from the one before (from line 0): a byte,
  // or kLongStep and the step next in longSteps.
  std::vector<uint8_t> lineSteps{};
  std::vector<uint32_t> longSteps{};
  std::vector<bool> cleaned{};  // its control characters were cleaned
  std::vector<bool> left{};     // not imported: the target cannot hold it, or it stands before

  std::size_t Sayings() const { return starts.size(); }
  std::string_view Held(const Source& from, std::size_t k) const {
    const std::size_t first = begin + starts[k];
    const std::size_t last = k + 1 < starts.size() ? begin + starts[k + 1] : heldEnd;
    return {from.bytes.get() + first, last - first};
  }
};

constexpr uint8_t kLongStep = UINT8_MAX;

// The lines of a part's sayings, read in order.
class LineWalk {
 public:
  explicit LineWalk(const Part& part) : part_(part) {}
  // The line of the source that saying k starts on; k goes up by one from 0.
  std::size_t Next(std::size_t k) {
    const uint8_t step = part_.lineSteps[k];
    line_ += step == kLongStep ? part_.longSteps[long_++] : step;
    return part_.firstLine + line_ - 1;
  }

 private:
  const Part& part_;
  std::size_t line_ = 0, long_ = 0;
};

// A part holds its sayings' places in 32 bits: a record so long that its part would pass that is
// cut at a line end.
constexpr std::size_t kMostPartBytes = UINT32_MAX;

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
        if (end - start > kMostPartBytes) end = AfterLine(text, start + kMostPartBytes / 2);
      }
      parts.push_back({.source = s, .begin = start, .end = end});
      start = end;
    }
  }
  return parts;
}

// Appends the line to the saying held in bytes[from, to) as AppendRecordLine does, where the line
// lies at or after `to` (or elsewhere): what is held never passes the end of the line read.
void HoldLine(char* bytes, std::size_t from, std::size_t& to, std::string_view line) {
  std::size_t first = 0, last = line.size();
  auto blank = [](char c) { return c == ' ' || c == '\0'; };
  while (first < last && blank(line[first])) ++first;
  while (last > first && blank(line[last - 1])) --last;
  if (first == last) return;
  if (to > from) bytes[to++] = ' ';
  const std::size_t size = last - first;
  std::memmove(bytes + to, line.data() + first, size);
  for (char* nul = bytes + to;
       (nul = static_cast<char*>(
            std::memchr(nul, '\0', static_cast<std::size_t>(bytes + to + size - nul))));)
    *nul = ' ';
  to += size;
}

// Reads the sayings of a part and holds them at its start: each line, or in a fortune file each
// record, its lines cleaned of control characters unless it is a tag file, joined with one blank.
void HoldSayings(Source& source, Part& part) {
  char* bytes = source.bytes.get() + part.begin;
  std::size_t from = 0, to = 0;  // the saying being read, held in bytes[from, to)
  std::size_t firstLine = 0, lastFirstLine = 0;
  bool cleaned = false;
  std::string clean;
  // Room for a saying a line, so that what is kept for each is had once.
  const std::string_view text(bytes, part.end - part.begin);
  std::size_t lf = 0, cr = 0;
  for (const char c : text) {
    lf += c == '\n';
    cr += c == '\r';
  }
  part.starts.reserve(std::max(lf, cr) + 1);
  part.lineSteps.reserve(std::max(lf, cr) + 1);
  part.cleaned.reserve(std::max(lf, cr) + 1);
  auto close = [&] {
    if (IsSaying({bytes + from, to - from})) {
      part.starts.push_back(static_cast<uint32_t>(from));
      const std::size_t step = firstLine - std::exchange(lastFirstLine, firstLine);
      part.lineSteps.push_back(step < kLongStep ? static_cast<uint8_t>(step) : kLongStep);
      if (step >= kLongStep) part.longSteps.push_back(static_cast<uint32_t>(step));
      part.cleaned.push_back(cleaned);
      from = to;
    }
    to = from;
    cleaned = false;
  };
  EachLine(text, [&](std::string_view line) {
    ++part.lines;
    if (source.fortune && line == "%") {
      if (to > from) close();
      return;
    }
    if (to == from) firstLine = part.lines;
    if (!source.tagFile && CleanControls(line, source.encoding, clean)) {
      line = clean;
      cleaned = true;
    }
    HoldLine(bytes, from, to, line);
    if (!source.fortune && to > from) close();
    if (to == from) cleaned = false;
  });
  if (to > from) close();
  part.heldEnd = part.begin + from;
}

// Reads the sayings of every part on every core, and numbers the parts' lines.
void HoldEverySaying(std::vector<Source>& sources, std::vector<Part>& parts) {
  RunTasks(parts.size(), [&](std::size_t p) { HoldSayings(sources[parts[p].source], parts[p]); });
  for (std::size_t p = 1; p < parts.size(); ++p)
    if (parts[p].source == parts[p - 1].source)
      parts[p].firstLine = parts[p - 1].firstLine + parts[p - 1].lines;
}

// The encoding the sayings are stored in, and the charset of the target when it names one.
struct Stored {
  Encoding encoding = Encoding::kUtf8;
  std::string charset{};
  // True when the source's sayings are held as they are stored.
  bool AsHeld(const Source& source) const {
    return source.encoding == encoding && (encoding == Encoding::kCp437 || source.validUtf8);
  }
};

// Saying k of the part as it is stored: as held, or converted into `scratch` (which holds it
// until the next call with it). The saying must be one the encoding holds.
std::string_view StoredSaying(const Stored& stored, const Source& source, const Part& part,
                              std::size_t k, std::string& scratch) {
  const std::string_view held = part.Held(source, k);
  if (stored.AsHeld(source)) return held;
  char32_t refused = 0;
  Transcode(held, source.encoding, stored.encoding, scratch, refused);
  return scratch;
}

// A saying the target cannot hold.
struct Refusal {
  std::size_t part = 0, line = 0;  // line: of the part's source
  char32_t refused = 0;
};

// What the sayings are in the encoding they are stored in: those it cannot hold (the first few,
// and how many), and how many of those it holds were cleaned.
struct Checked {
  std::vector<Refusal> refusals;
  std::size_t refused = 0;
  std::size_t cleaned = 0;
};

// Checks every saying against the stored encoding on every core; with `leaveRefused`, a saying it
// cannot hold is left out (part.left), else it is only counted. Every other mark is cleared.
Checked CheckSayings(const std::vector<Source>& sources, std::vector<Part>& parts,
                     const Stored& stored, bool leaveRefused) {
  std::vector<Checked> checked(parts.size());
  RunTasks(parts.size(), [&](std::size_t p) {
    Part& part = parts[p];
    const Source& source = sources[part.source];
    part.left.assign(part.Sayings(), false);
    const bool asHeld = stored.AsHeld(source);
    std::optional<CharsetWriter> writer;
    if (!stored.charset.empty()) writer.emplace(stored.charset);
    std::string scratch, inCharset;
    LineWalk lines(part);
    for (std::size_t k = 0; k < part.Sayings(); ++k) {
      const std::size_t line = lines.Next(k);
      char32_t refused = 0;
      bool holds = true;
      if (!asHeld || writer) {
        const std::string_view held = part.Held(source, k);
        std::string_view text = held;
        if (!asHeld) {
          holds = Transcode(held, source.encoding, stored.encoding, scratch, refused);
          text = scratch;
        }
        holds = holds && (!writer || writer->Convert(text, inCharset, refused));
      }
      if (holds) {
        checked[p].cleaned += part.cleaned[k];
        continue;
      }
      if (checked[p].refusals.size() < kMostRefusalsShown)
        checked[p].refusals.push_back({p, line, refused});
      ++checked[p].refused;
      if (leaveRefused) part.left[k] = true;
    }
  });
  Checked all;
  for (Checked& part : checked) {
    for (const Refusal& refusal : part.refusals)
      if (all.refusals.size() < kMostRefusalsShown) all.refusals.push_back(refusal);
    all.refused += part.refused;
    all.cleaned += part.cleaned;
  }
  return all;
}

// A source as a message names it.
std::string SourceName(const std::string& source) {
  return source == "-" ? "standard input" : ShownPath(source);
}

// "SOURCE:LINE" for a line of a part's source.
std::string PlaceOf(const std::vector<Source>& sources, const Part& part, std::size_t line) {
  return SourceName(sources[part.source].name) + ":" + std::to_string(line);
}

// Names the sayings that could not be stored, the first few and then a count.
void NameRefusals(const CommandRun& run, const std::vector<Source>& sources,
                  const std::vector<Part>& parts, const Checked& checked, const std::string& into,
                  const std::string& encodingName) {
  for (const Refusal& refusal : checked.refusals)
    Complain(run, PlaceOf(sources, parts[refusal.part], refusal.line) + ": " + into + " is " +
                      encodingName + ", which has no " + ShowChar(refusal.refused) + "; skipped");
  if (checked.refused > kMostRefusalsShown)
    Complain(run, "and " + std::to_string(checked.refused - kMostRefusalsShown) +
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
    const Utf8Look look = run.encoding && run.encoding->encoding == Encoding::kCp437
                              ? Utf8Look{.valid = false}
                              : LookAtUtf8OnEveryCore(source.Text());
    source.encoding = run.encoding              ? run.encoding->encoding
                      : look.valid && look.wide ? Encoding::kUtf8
                                                : Encoding::kCp437;
    source.validUtf8 = source.encoding == Encoding::kUtf8 && look.valid;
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

// Finds the encoding the sayings are stored in and leaves out those it cannot hold: the target's;
// for a new target the forced encoding, else CP437 when it holds every saying, else UTF-8.
// Standard output takes UTF-8, which holds every one, and is then written in the locale's
// charset. Says what the cleaning changed and what the target cannot hold.
Stored StoreSayings(const CommandRun& run, const std::vector<Source>& sources,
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
  const bool either = newTarget && !run.encoding;
  Checked checked = CheckSayings(sources, parts, stored, !either);
  if (either && checked.refused > 0) {
    stored.encoding = Encoding::kUtf8;
    checked = CheckSayings(sources, parts, stored, true);
  }
  if (checked.cleaned > 0)
    Complain(run, std::to_string(checked.cleaned) +
                      (checked.cleaned == 1 ? " saying held" : " sayings held") +
                      " control characters: overstrikes became their letters, tabs blanks, and "
                      "the others were dropped");
  // Only a tag file can refuse a saying: UTF-8 holds every character.
  if (checked.refused > 0 && target)
    NameRefusals(
        run, sources, parts, checked, ShownPath(target->path),
        stored.charset.empty() ? EncodingName(stored.encoding) : CharsetShownName(stored.charset));
  return stored;
}

// Leaves out each saying that stands before it (in the file, or earlier among those imported);
// returns how many are left to import.
std::size_t LeaveOutRepeats(const std::vector<Source>& sources, std::vector<Part>& parts,
                            const TagFileLines& existing, const Stored& stored) {
  std::vector<SayingLines> files{LinesOf(existing)};
  for (const Part& part : parts) {
    const Source& source = sources[part.source];
    files.push_back({.lines = part.Sayings(),
                     .encoding = stored.encoding,
                     .line = [&stored, &source, &part](std::size_t k) -> std::string_view {
                       // A saying left out is no saying to compare.
                       if (part.left[k - 1]) return {};
                       thread_local std::string scratch;
                       return StoredSaying(stored, source, part, k - 1, scratch);
                     }});
  }
  for (const auto& group : FindRepeats(files))
    for (std::size_t k = 1; k < group.size(); ++k)
      if (group[k].file > 0) parts[group[k].file - 1].left[group[k].line - 1] = true;
  std::size_t kept = 0;
  for (const Part& part : parts)
    kept += static_cast<std::size_t>(std::count(part.left.begin(), part.left.end(), false));
  return kept;
}

// Hands each saying to import to `take` (its part, the line of the source it starts on, its
// stored text), in order, until take returns non-zero; returns what it returned last.
template <class Take>
int EachKept(const std::vector<Source>& sources, const std::vector<Part>& parts,
             const Stored& stored, Take take) {
  std::string scratch;
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const Part& part = parts[p];
    LineWalk lines(part);
    for (std::size_t k = 0; k < part.Sayings(); ++k) {
      const std::size_t line = lines.Next(k);
      if (part.left[k]) continue;
      if (const int stop =
              take(part, line, StoredSaying(stored, sources[part.source], part, k, scratch)))
        return stop;
    }
  }
  return 0;
}

// Writes the sayings to standard output as the lines of a tag file in the locale's charset,
// each ending in LF: what `add -` and grep read. In a charset that may not hold every saying,
// nothing goes out until all are written.
int WriteSayings(const CommandRun& run, const std::vector<Source>& sources,
                 const std::vector<Part>& parts, const Stored& stored) {
  SayingsOutput output(run);
  EachKept(
      sources, parts, stored, [&](const Part& part, std::size_t line, std::string_view saying) {
        output.Add("", saying, stored.encoding, "\n", [&] { return PlaceOf(sources, part, line); });
        return 0;
      });
  return output.Finish(kCommandDone);
}

// Appends the sayings to the target and saves it with its backup, replacing only `version`.
ChangeOutcome SaveSayings(const CommandRun& run, Target& target, const std::vector<Source>& sources,
                          const std::vector<Part>& parts, const Stored& stored,
                          const FileIdentity& version) {
  if (target.exists && !version.known) {
    // Made since the lock was tried: the try is made again with the file locked.
    Complain(run, FileError(target.path, kErrChangedMeanwhile) + "; nothing was imported");
    return {kCommandFailed, true};
  }
  TagFileLines& file = target.existing;
  file.path = target.path;
  file.version = version;
  if (!target.exists)
    file.list.format = {
        .encoding = stored.encoding, .lineEnd = LineEnd::kCrLf, .charset = stored.charset};
  const auto lineEnd = static_cast<int64_t>(LineEndBytes(file.list.format).size());
  int64_t bytes = 0;
  EachKept(sources, parts, stored, [&](const Part&, std::size_t, std::string_view saying) {
    bytes += static_cast<int64_t>(saying.size()) + lineEnd;
    return 0;
  });
  const AddedLines added = [&](const std::function<int(std::string_view)>& put) {
    return EachKept(sources, parts, stored,
                    [&](const Part&, std::size_t, std::string_view saying) { return put(saying); });
  };
  const TagFileSave save = AppendLinesAndSave(file, target.exists, added, bytes);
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
  const Stored stored = StoreSayings(run, sources, parts, target);
  const TagFileLines noFile;
  if (LeaveOutRepeats(sources, parts, target ? target->existing : noFile, stored) == 0) {
    Complain(run, target ? "nothing new to import into " + ShownPath(target->path)
                         : "nothing to import");
    return {kNothingToDo};
  }
  if (!target) return {WriteSayings(run, sources, parts, stored)};
  return SaveSayings(run, *target, sources, parts, stored, version);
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
  HoldEverySaying(*sources, parts);

  if (!target) return ImportSayings(run, *sources, parts, target, {}).exitCode;
  return ChangeFilesLocked(
      run, {*target}, [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
        return ImportSayings(tryRun, *sources, parts, target, locks[0].identity);
      });
}
