#include "cli/import.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

#include "cli/append.h"
#include "cli/arguments.h"
#include "cli/command_help.h"
#include "cli/locked_change.h"
#include "cli/same_file.h"
#include "cli/sayings.h"
#include "cli/sayings_output.h"
#include "files/files.h"
#include "parallel/in_order.h"
#include "parallel/parallel.h"
#include "taglist/fortune_text.h"
#include "taglist/source_text.h"
#include "taglist/tagfile.h"
#include "text/charset.h"

namespace {

constexpr OptionSpec kOptions[] = {{"-o", true}};
constexpr std::size_t kMostRefusalsShown = 10;
static_assert(kMostRefusalsShown <= SourcePart::kRepeatLinesKept);
// The lines of the sayings imported are made in pieces of about this size, on every core.
constexpr std::size_t kPieceBytes = std::size_t{1} << 17;

// The spool standard input is read back from, and what was seen of it as it came.
struct Spooled {
  int handle = -1;
  TextLookout look{};
  Spooled() = default;
  Spooled(const Spooled&) = delete;
  Spooled& operator=(const Spooled&) = delete;
  ~Spooled() {
    if (handle != -1) close(handle);
  }
};

// The bytes given to the spool so far, back into the source's text (`room` bytes of it).
int ReadBackSpool(const Spooled& spooled, SourceText& source, std::size_t& room) {
  std::string bytes(kInputPartBytes, '\0');
  for (std::size_t at = 0; at < spooled.look.Given();) {
    std::size_t got = 0;
    const std::size_t want = std::min(bytes.size(), spooled.look.Given() - at);
    int number = FileReadAt(spooled.handle, bytes.data(), want, static_cast<int64_t>(at), got);
    if (number == 0 && got == 0) number = kErrEndOfFile;
    if (number != 0) return number;
    AppendToText(source, std::string_view(bytes).substr(0, got), room);
    at += got;
  }
  return 0;
}

// Standard input, a part at a time: to a spool, what is needed of the whole looked at as it comes,
// so that only the sayings kept of it are held; else (no spool can be made, or its disk is full)
// gathered in room that grows as it comes. A text in a named charset is made UTF-8 whole, so it is
// gathered too. 0 or the error number.
int ReadStandardInput(const CommandRun& run, SourceText& source, Spooled& spooled) {
  if (!run.encoding || run.encoding->charset.empty()) spooled.handle = MakeSpool();
  std::size_t room = 0;
  for (std::string part;;) {
    if (!run.readInPart(part)) return kErrDeviceFault;
    if (part.empty()) return 0;
    if (spooled.handle != -1) {
      if (WriteAllBytes(spooled.handle, part.data(), part.size()) == 0) {
        spooled.look.Add(part);
        continue;
      }
      if (const int number = ReadBackSpool(spooled, source, room)) return number;
      close(spooled.handle);
      spooled.handle = -1;
    }
    AppendToText(source, part, room);
  }
}

// The whole of a file, or of standard input for "-". 0 or the error number.
int ReadSource(const CommandRun& run, SourceText& source, Spooled& spooled) {
  if (source.name == "-") return ReadStandardInput(run, source, spooled);
  int handle = -1;
  FileOpenForReading(source.name, handle);
  if (handle == -1) return DosErrorCode();
  const int64_t size = FileSize(handle);
  int number = size < 0 ? DosErrorCode() : 0;
  if (number == 0 && size > 0)
    number = ReadFileText(handle, static_cast<std::size_t>(size), source);
  FileClose(handle);
  return number;
}

// The encoding the sayings are stored in, and the charset of the target when it names one.
struct Stored {
  Encoding encoding = Encoding::kUtf8;
  std::string charset{};
  // True when the source's sayings are held as they are stored.
  bool AsHeld(const SourceText& source) const {
    return source.encoding == encoding && (encoding == Encoding::kCp437 || source.validUtf8);
  }
};

// True for text of printable ASCII alone, which every encoding and charset stores as it is.
bool IsPrintableAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
}

// Saying k of the part as it is stored: as held, or converted into `scratch` (which holds it
// until the next call with it). The saying must be one the encoding holds.
std::string_view StoredSaying(const Stored& stored, const SourceText& source,
                              const SourcePart& part, std::size_t k, std::string& scratch) {
  const std::string_view held = part.Held(source, k);
  if (stored.AsHeld(source) || IsPrintableAscii(held)) return held;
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
Checked CheckSayings(const std::vector<SourceText>& sources, std::vector<SourcePart>& parts,
                     const Stored& stored, bool leaveRefused) {
  std::vector<Checked> checked(parts.size());
  RunTasks(parts.size(), [&](std::size_t p) {
    SourcePart& part = parts[p];
    const SourceText& source = sources[part.source];
    part.left.assign(part.Sayings(), false);
    const bool asHeld = stored.AsHeld(source);
    std::optional<CharsetWriter> writer;
    if (!stored.charset.empty()) writer.emplace(stored.charset);
    std::string scratch, inCharset;
    LineWalk lines(part);
    std::size_t nextRepeats = 0, ownRefused = 0;
    for (std::size_t k = 0; k < part.Sayings(); ++k) {
      const std::size_t line = lines.Next(k);
      // The sayings given again byte for byte and not held fare as this one does.
      const SourcePart::Repeats* repeats = nullptr;
      if (nextRepeats < part.repeats.size() && part.repeats[nextRepeats].k == k)
        repeats = &part.repeats[nextRepeats++];
      char32_t refused = 0;
      bool holds = true;
      if (!asHeld || writer) {
        const std::string_view held = part.Held(source, k);
        std::string_view text = held;
        if (!asHeld && !IsPrintableAscii(held)) {
          holds = Transcode(held, source.encoding, stored.encoding, scratch, refused);
          text = scratch;
        }
        holds = holds && (!writer || writer->Convert(text, inCharset, refused));
      }
      if (holds) {
        checked[p].cleaned += part.cleaned[k] + (repeats ? repeats->cleaned : 0);
        continue;
      }
      // Those shown are among the part's first few and their repeats.
      if (ownRefused++ < kMostRefusalsShown) {
        checked[p].refusals.push_back({p, line, refused});
        if (repeats)
          for (const std::size_t again : repeats->lines)
            checked[p].refusals.push_back({p, again, refused});
      }
      checked[p].refused += 1 + (repeats ? repeats->count : 0);
      if (leaveRefused) part.left[k] = true;
    }
  });
  Checked all;
  for (Checked& part : checked) {
    all.refusals.insert(all.refusals.end(), part.refusals.begin(), part.refusals.end());
    all.refused += part.refused;
    all.cleaned += part.cleaned;
  }
  std::stable_sort(all.refusals.begin(), all.refusals.end(),
                   [&](const Refusal& a, const Refusal& b) {
                     const std::size_t from = parts[a.part].source, to = parts[b.part].source;
                     return from != to ? from < to : a.line < b.line;
                   });
  if (all.refusals.size() > kMostRefusalsShown) all.refusals.resize(kMostRefusalsShown);
  return all;
}

// A source as a message names it.
std::string SourceName(const std::string& source) {
  return source == "-" ? "standard input" : ShownPath(source);
}

// "SOURCE:LINE" for a line of a part's source.
std::string PlaceOf(const std::vector<SourceText>& sources, const SourcePart& part,
                    std::size_t line) {
  return SourceName(sources[part.source].name) + ":" + std::to_string(line);
}

// Names the sayings that could not be stored, the first few and then a count.
void NameRefusals(const CommandRun& run, const std::vector<SourceText>& sources,
                  const std::vector<SourcePart>& parts, const Checked& checked,
                  const std::string& into, const std::string& encodingName) {
  for (const Refusal& refusal : checked.refusals)
    Complain(run, PlaceOf(sources, parts[refusal.part], refusal.line) + ": " + into + " is " +
                      encodingName + ", which has no " + ShowChar(refusal.refused) + "; skipped");
  if (checked.refused > kMostRefusalsShown)
    Complain(run, "and " + std::to_string(checked.refused - kMostRefusalsShown) +
                      " more sayings skipped");
}

// The sources read, and the parts of those already held (standard input read from its spool).
struct ReadText {
  std::vector<SourceText> sources;
  std::vector<SourcePart> held;
};

// Reads the sources named on the command line whole and finds what each is: a tag file, a
// fortune file or lines of text, and its encoding (the forced one, else UTF-8 when the bytes are
// valid UTF-8 with a character of more than one byte, else CP437). A binary file is left empty,
// after saying so. Nothing (after saying why) when one cannot be read.
std::optional<ReadText> ReadSources(const CommandRun& run, const std::vector<std::string>& names) {
  ReadText read{.sources = std::vector<SourceText>(names.size()), .held = {}};
  for (std::size_t s = 0; s < read.sources.size(); ++s) {
    SourceText& source = read.sources[s];
    source.name = names[s];
    Spooled spooled;
    if (const int number = ReadSource(run, source, spooled)) {
      Complain(run, FileError(SourceName(source.name), number));
      return std::nullopt;
    }
    const bool fromSpool = spooled.handle != -1;
    source.tagFile = IsTagFileName(source.name);
    // A source in a charset the user named is read as UTF-8.
    if (!fromSpool && run.encoding && !run.encoding->charset.empty() &&
        !TextToUtf8(source, run.encoding->charset)) {
      Complain(run, SourceName(source.name) + ": " + DosErrorText(kErrNotTextInCharset) + " (" +
                        CharsetShownName(run.encoding->charset) + ")");
      return std::nullopt;
    }
    // A tag file may hold NULs anywhere, as blanks; any other text with one inside is no text.
    if (!source.tagFile && !fromSpool) DropEndNuls(source);
    const TextLook look = fromSpool ? spooled.look.Look() : LookAtText(source.Text());
    if (!source.tagFile && look.nul) {
      Complain(run, SourceName(source.name) + ": a binary file (it holds NUL bytes), skipped");
      source.size = 0;
      continue;
    }
    source.encoding = run.encoding              ? run.encoding->encoding
                      : look.valid && look.wide ? Encoding::kUtf8
                                                : Encoding::kCp437;
    source.validUtf8 = source.encoding == Encoding::kUtf8 && look.valid;
    const bool separator = fromSpool ? spooled.look.Separator() : HasSeparatorLine(source.Text());
    source.fortune = !source.tagFile && (separator || HasStrfileIndex(source.name));
    if (fromSpool) {
      if (const int number =
              HoldSpooledSayings(spooled.handle, spooled.look.Size(), s, source, read.held)) {
        Complain(run, FileError(SourceName(source.name), number));
        return std::nullopt;
      }
    }
  }
  return read;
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
Stored StoreSayings(const CommandRun& run, const std::vector<SourceText>& sources,
                    std::vector<SourcePart>& parts, const std::optional<Target>& target) {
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
std::size_t LeaveOutRepeats(const std::vector<SourceText>& sources, std::vector<SourcePart>& parts,
                            const TagFileLines& existing, const Stored& stored) {
  std::vector<SayingLines> files{LinesOf(existing)};
  for (const SourcePart& part : parts) {
    const SourceText& source = sources[part.source];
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
  for (const SourcePart& part : parts)
    kept += static_cast<std::size_t>(std::count(part.left.begin(), part.left.end(), false));
  return kept;
}

// Hands each saying to import to `take` (its part, the line of the source it starts on, its
// stored text), in order.
template <class Take>
void EachKept(const std::vector<SourceText>& sources, const std::vector<SourcePart>& parts,
              const Stored& stored, Take take) {
  std::string scratch;
  for (const SourcePart& part : parts) {
    LineWalk lines(part);
    for (std::size_t k = 0; k < part.Sayings(); ++k) {
      const std::size_t line = lines.Next(k);
      if (!part.left[k])
        take(part, line, StoredSaying(stored, sources[part.source], part, k, scratch));
    }
  }
}

// The text of the sayings to import, made in pieces on threads of their own, a few ahead of the
// one handed on: append(text, stored saying) adds a saying's line to a piece, and take(piece) is
// handed each piece in order on the calling thread, until it returns non-zero; returns what it
// returned last.
template <class Append, class Take>
int EachKeptPiece(const std::vector<SourceText>& sources, const std::vector<SourcePart>& parts,
                  const Stored& stored, Append append, Take take) {
  struct Piece {
    const SourcePart* part;
    PartRange sayings;
  };
  std::vector<Piece> pieces;
  for (const SourcePart& part : parts) {
    const auto wanted = static_cast<int>((part.heldEnd - part.begin) / kPieceBytes + 1);
    for (const PartRange& range : SplitRange(static_cast<int64_t>(part.Sayings()), 1, wanted))
      pieces.push_back({&part, range});
  }
  if (pieces.empty()) return 0;
  const auto makers = static_cast<std::size_t>(
      std::clamp<int64_t>(UsableCores() - 1, 1, static_cast<int64_t>(pieces.size())));
  struct Slot {
    std::string text;
    std::string scratch;
  };
  std::vector<Slot> slots(InOrderSlots(makers));
  return MakeInOrder(
      pieces.size(), makers,
      [&](std::size_t p, std::size_t s) {
        const SourcePart& part = *pieces[p].part;
        Slot& slot = slots[s];
        slot.text.clear();
        for (auto k = static_cast<std::size_t>(pieces[p].sayings.first);
             k < static_cast<std::size_t>(pieces[p].sayings.last); ++k)
          if (!part.left[k])
            append(slot.text, StoredSaying(stored, sources[part.source], part, k, slot.scratch));
      },
      [&](std::size_t s) { return take(slots[s].text); });
}

// The sayings' lines in UTF-8, which writes every one.
int WriteUtf8Sayings(const CommandRun& run, const std::vector<SourceText>& sources,
                     const std::vector<SourcePart>& parts, const Stored& stored) {
  OutputBuffer output(run);
  EachKeptPiece(
      sources, parts, stored,
      [&](std::string& text, std::string_view saying) {
        AppendShown(text, saying, stored.encoding, Charset::kUtf8);
        text += '\n';
      },
      [&](const std::string& piece) {
        output.Text() += piece;
        output.MaybeFlush();
        return output.Error();
      });
  return FinishOutput(run, output, kCommandDone);
}

// Writes the sayings to standard output as the lines of a tag file in the locale's charset,
// each ending in LF: what `add -` and grep read. In a charset that may not hold every saying,
// nothing goes out until all are written.
int WriteSayings(const CommandRun& run, const std::vector<SourceText>& sources,
                 const std::vector<SourcePart>& parts, const Stored& stored) {
  if (run.charset == Charset::kUtf8) return WriteUtf8Sayings(run, sources, parts, stored);
  SayingsOutput output(run);
  EachKept(sources, parts, stored,
           [&](const SourcePart& part, std::size_t line, std::string_view saying) {
             output.Add("", saying, stored.encoding, "\n",
                        [&] { return PlaceOf(sources, part, line); });
             return 0;
           });
  return output.Finish(kCommandDone);
}

// The bytes of the sayings to import as they are stored, each with the line end after it.
int64_t KeptBytes(const std::vector<SourceText>& sources, const std::vector<SourcePart>& parts,
                  const Stored& stored, std::string_view lineEnd) {
  std::vector<int64_t> bytes(parts.size(), 0);
  RunTasks(parts.size(), [&](std::size_t p) {
    const SourcePart& part = parts[p];
    std::string scratch;
    for (std::size_t k = 0; k < part.Sayings(); ++k)
      if (!part.left[k])
        bytes[p] += static_cast<int64_t>(
            StoredSaying(stored, sources[part.source], part, k, scratch).size() + lineEnd.size());
  });
  return std::accumulate(bytes.begin(), bytes.end(), int64_t{0});
}

// Appends the sayings to the target and saves it with its backup, replacing only `version`.
ChangeOutcome SaveSayings(const CommandRun& run, Target& target,
                          const std::vector<SourceText>& sources,
                          const std::vector<SourcePart>& parts, const Stored& stored,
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
  const std::string_view lineEnd = LineEndBytes(file.list.format);
  const AddedText added = [&](const std::function<int(std::string_view)>& write) {
    return EachKeptPiece(
        sources, parts, stored,
        [&](std::string& text, std::string_view saying) { text.append(saying).append(lineEnd); },
        [&](const std::string& piece) { return write(piece); });
  };
  const TagFileSave save =
      AppendTextAndSave(file, target.exists, added, KeptBytes(sources, parts, stored, lineEnd));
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
ChangeOutcome ImportSayings(const CommandRun& run, const std::vector<SourceText>& sources,
                            std::vector<SourcePart>& parts, const std::optional<std::string>& path,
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
  std::optional<ReadText> read = ReadSources(run, parsed.operands);
  if (!read) return kCommandFailed;
  std::vector<SourceText>& sources = read->sources;
  std::vector<SourcePart> parts = HoldSayings(sources, std::move(read->held));

  if (!target) return ImportSayings(run, sources, parts, target, {}).exitCode;
  return ChangeFilesLocked(
      run, {*target}, [&](const CommandRun& tryRun, const std::vector<FileLock>& locks) {
        return ImportSayings(tryRun, sources, parts, target, locks[0].identity);
      });
}
