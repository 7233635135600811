#include "cli/standard_input.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/files.h"
#include "taglist/kept_sayings.h"
#include "taglist/source_text.h"
#include "taglist/spooled_lines.h"
#include "taglist/tagfile.h"

namespace {

// The text read whole, as a file is: the bytes go into a file in memory a part at a time (after
// the first `spooled` of the spool, when it is open, and a part read but not spooled), read
// through its name in /proc. 0 or the error number.
int ReadWhole(const CommandRun& run, int spool, std::size_t spooled, std::string_view pending,
              TagFileLines& file) {
  const int fd = memfd_create("ravuzer-standard-input", MFD_CLOEXEC);
  if (fd < 0) return ErrorNumberFromErrno(errno, "");
  int number = 0;
  std::string part;
  for (std::size_t at = 0; number == 0 && at < spooled;) {
    part.resize(std::min(kInputPartBytes, spooled - at));
    std::size_t got = 0;
    number = FileReadAt(spool, part.data(), part.size(), static_cast<int64_t>(at), got);
    if (number == 0 && got < part.size()) number = kErrEndOfFile;
    if (number == 0) number = WriteAllBytes(fd, part.data(), part.size());
    at += part.size();
  }
  if (number == 0 && !pending.empty()) number = WriteAllBytes(fd, pending.data(), pending.size());
  while (number == 0) {
    if (!run.readInPart(part)) {
      number = kErrDeviceFault;
    } else if (part.empty()) {
      break;
    } else {
      number = WriteAllBytes(fd, part.data(), part.size());
    }
  }
  if (number == 0) number = ReadLines("/proc/self/fd/" + std::to_string(fd), run.encoding, file);
  close(fd);
  file.path = kStandardInput;
  return number == 0 ? ReadAsRecords(file) : number;
}

// Standard input spooled, with what was seen of it as it came; or held whole instead.
struct Spooled {
  int handle = -1;
  LineLookout lookout;
  std::optional<Encoding> forced;
  bool whole = false;  // held whole: no spool could be had, or the run names a charset

  Spooled() = default;
  Spooled(const Spooled&) = delete;
  Spooled& operator=(const Spooled&) = delete;
  ~Spooled() {
    if (handle != -1) close(handle);
  }
};

// Spools the whole of standard input, or (spooled.whole) reads it into `whole`. 0 or the error
// number.
int Spool(const CommandRun& run, Spooled& spooled, TagFileLines& whole) {
  whole.path = kStandardInput;
  spooled.forced = run.encoding ? std::optional(run.encoding->encoding) : std::nullopt;
  const bool charset = run.encoding && !run.encoding->charset.empty();
  spooled.handle = charset ? -1 : MakeSpool();
  if (spooled.handle == -1) {
    spooled.whole = true;
    return ReadWhole(run, -1, 0, {}, whole);
  }
  for (std::string part;;) {
    if (!run.readInPart(part)) return kErrDeviceFault;
    if (part.empty()) return 0;
    if (WriteAllBytes(spooled.handle, part.data(), part.size()) != 0) {
      // No room for the spool: the text is held whole, as it was before there was one.
      spooled.whole = true;
      return ReadWhole(run, spooled.handle, spooled.lookout.Given(), part, whole);
    }
    spooled.lookout.Add(part);
    if (spooled.lookout.Given() > static_cast<std::size_t>(TagFileByteLimit())) return kErrTooLarge;
  }
}

// What the lines are, looked at before they are held: a fortune file's (a line of a lone "%") or
// a binary file's (a NUL inside a line).
struct LinesSeen {
  bool fortune = false;
  bool binary = false;

  void See(std::string_view line) {
    fortune = fortune || line == "%";
    binary = binary || std::memchr(line.data(), '\0', line.size()) != nullptr;
  }
};

// The distinct lines of the text, each held once in one block, and which each line is (or how
// many times each stands).
class DistinctLines {
 public:
  // Room for the text and its lines is had at once, and taken as it is used: what is never
  // used is never resident, and nothing is copied as it grows.
  DistinctLines(const LineLookout& lookout, InputHeld held) : held_(held) {
    bytes_.reserve(lookout.Given());
    if (held == InputHeld::kInOrder) entryOf_.reserve(lookout.MostLines());
  }

  void Add(std::string_view line) {
    const std::optional<std::size_t> kept = kept_.FindOrKeep(line);
    const auto entry = static_cast<uint32_t>(kept ? *kept : starts_.size());
    if (!kept) {
      starts_.push_back(static_cast<uint32_t>(bytes_.size()));
      bytes_.append(line);
      if (held_ == InputHeld::kCounted) countOf_.push_back(0);
    }
    repeated_ = repeated_ || kept;
    ++lines_;
    if (held_ == InputHeld::kInOrder)
      entryOf_.push_back(entry);
    else
      ++countOf_[entry];
  }

  // The lines, the list made of the distinct ones.
  void MoveTo(TagFileLines& file, const TextFormat& format) {
    const std::size_t count = starts_.size();
    file.list.Create(count);
    file.list.format = format;
    auto owner = std::make_shared<std::string>(std::move(bytes_));
    file.list.TakeFileText(owner, owner->data(), owner->size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t end = k + 1 < count ? starts_[k + 1] : owner->size();
      file.list.PutFileLine(k + 1, starts_[k], end - starts_[k]);
    }
    file.lines = lines_;
    // Where no line stands twice, entry k is line k, once.
    if (!repeated_) return;
    file.entryOf = std::move(entryOf_);
    file.countOf = std::move(countOf_);
  }

 private:
  std::string_view Text(std::size_t k) const {
    const std::size_t end = k + 1 < starts_.size() ? starts_[k + 1] : bytes_.size();
    return std::string_view(bytes_).substr(starts_[k], end - starts_[k]);
  }

  InputHeld held_;
  std::string bytes_;
  std::vector<uint32_t> starts_;  // the text is never over 4 GB (TagFileByteLimit)
  std::vector<uint32_t> entryOf_, countOf_;
  std::size_t lines_ = 0;
  bool repeated_ = false;
  KeptSayings kept_{[this](std::size_t k) { return Text(k); }};
};

// The spooled text's lines (or records) held as its distinct ones. 0 or the error number.
int HoldLines(const Spooled& spooled, InputHeld held, TagFileLines& file) {
  const LineLookout& lookout = spooled.lookout;
  const TextFormat format = lookout.Format(spooled.forced);
  LinesSeen seen;
  {
    DistinctLines lines(lookout, held);
    const int number =
        ReadSpooledLines(spooled.handle, lookout, spooled.forced, {}, [&](LineWindow& window) {
          for (std::size_t k = 1; k <= window.lines; ++k) {
            const std::string_view text = window.list.Get(k);
            seen.See(text);
            if (!seen.fortune) lines.Add(text);
          }
          return seen.binary ? kErrBinaryFile : 0;
        });
    if (number != 0) return number;
    if (!seen.fortune) {
      lines.MoveTo(file, format);
      return 0;
    }
  }
  // A fortune file: its records are what is held, read again in windows that end with one.
  DistinctLines records(lookout, held);
  const int number =
      ReadSpooledLines(spooled.handle, lookout, spooled.forced,
                       {.windowBytes = 0, .recordEnds = true}, [&](LineWindow& window) {
                         for (const std::string& record : RecordsOf(window.list, window.lines))
                           records.Add(record);
                         return 0;
                       });
  if (number != 0) return number;
  records.MoveTo(file, format);
  file.records = true;
  return 0;
}

}  // namespace

int ReadStandardInput(const CommandRun& run, InputHeld held, TagFileLines& file) {
  file = TagFileLines{};
  Spooled spooled;
  const int number = Spool(run, spooled, file);
  if (number != 0 || spooled.whole) return number;
  return HoldLines(spooled, held, file);
}

int ReadStandardInputInWindows(
    const CommandRun& run,
    const std::function<int(const TagFileLines& window, std::size_t linesBefore)>& visit) {
  TagFileLines whole;
  Spooled spooled;
  int number = Spool(run, spooled, whole);
  if (number != 0) return number;
  if (spooled.whole) return visit(whole, 0);
  LinesSeen seen;
  if (spooled.lookout.MaySeparateOrHoldNul())
    number = ReadSpooledLines(spooled.handle, spooled.lookout, spooled.forced, {},
                              [&](LineWindow& window) {
                                for (std::size_t k = 1; k <= window.lines; ++k)
                                  seen.See(window.list.Get(k));
                                return seen.binary ? kErrBinaryFile : 0;
                              });
  if (number != 0) return number;
  std::size_t linesBefore = 0;
  return ReadSpooledLines(spooled.handle, spooled.lookout, spooled.forced,
                          {.windowBytes = 0, .recordEnds = seen.fortune}, [&](LineWindow& window) {
                            TagFileLines lines;
                            lines.path = kStandardInput;
                            lines.list = std::move(window.list);
                            lines.lines = window.lines;
                            if (seen.fortune) MakeRecords(lines);
                            const int stop = visit(lines, linesBefore);
                            linesBefore += lines.lines;
                            return stop;
                          });
}

int ReadPathInWindows(
    const CommandRun& run, const std::string& path,
    const std::function<int(const TagFileLines& window, std::size_t linesBefore)>& visit) {
  if (path == kStandardInput) return ReadStandardInputInWindows(run, visit);
  TagFileLines file;
  if (const int number = ReadPath(run, path, file)) return number;
  return visit(file, 0);
}
