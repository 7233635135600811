// The text of a source that is to become sayings of a tag file (a fortune file, a plain list, a
// tag file, standard input), read in parts on every core and held in its own bytes: what is
// cleaned, joined and trimmed only ever gets shorter, so each part holds its sayings at its start,
// one after another, in the source's encoding, at four bytes and a byte of line step a saying.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

struct FreeHeldBytes {
  void operator()(char* bytes) const;
};
using HeldBytes = std::unique_ptr<char[], FreeHeldBytes>;

// The bytes of one source and what kind of text they are.
struct SourceText {
  std::string name;  // as the user gave it; "-" for standard input
  HeldBytes bytes;
  std::size_t size = 0;
  Encoding encoding = Encoding::kCp437;
  bool fortune = false;
  bool tagFile = false;    // a *.TAG: its control bytes are glyphs, kept as they are
  bool validUtf8 = false;  // UTF-8 text that is valid: a UTF-8 file holds it as it is
  bool held = false;       // its bytes are already its parts' sayings (HoldSpooledSayings)

  std::string_view Text() const { return {bytes.get(), size}; }
};

// Reads the whole of an open file, `size` bytes of it, as the source's text: its parts on every
// core, each faulting in its own pages (huge ones for a large file where they pay). 0, or the
// error number (62 for a file that ended early). Throws bad_alloc.
int ReadFileText(int handle, std::size_t size, SourceText& source);
// Appends bytes to the source's text, in room (`room` bytes of it) that grows by half as it
// fills, so that standard input is had in one block without a copy of it all. Throws bad_alloc.
void AppendToText(SourceText& source, std::string_view bytes, std::size_t& room);
// The source's text, in the charset, made UTF-8; false when it is no text there.
bool TextToUtf8(SourceText& source, const std::string& charset);
// Drops the NULs at the end of the source's text, as the tag file reader does.
void DropEndNuls(SourceText& source);

// What a text is, looked at on every core.
struct TextLook {
  bool valid = true;  // valid UTF-8
  bool wide = false;  // with a character of more than one byte
  bool nul = false;   // with a NUL byte: no text, unless it is a tag file's
};
TextLook LookAtText(std::string_view text);
// True when a line of the text holds a lone "%": a fortune file's.
bool HasSeparatorLine(std::string_view text);

// What must be known of a whole text that comes a part at a time (standard input), gathered as it
// comes, whatever is cut between two parts (a line of a lone "%", a CR LF, a UTF-8 character).
// The text is looked at as DropEndNuls leaves it.
class TextLookout {
 public:
  void Add(std::string_view part);
  std::size_t Given() const { return given_; }   // the bytes added
  std::size_t Size() const { return textEnd_; }  // without the NULs at the end
  TextLook Look() const;
  bool Separator() const { return separator_ || percent_; }  // as HasSeparatorLine

 private:
  std::size_t given_ = 0, textEnd_ = 0;
  bool lineStart_ = true, separator_ = false, nulSeen_ = false, nulInside_ = false;
  bool wide_ = false, valid_ = true;
  bool percent_ = false;  // the last byte but NULs was a "%" that starts a line
  std::string carry_;     // the start of a UTF-8 character the last part cut
};

// An unlinked file of the user's alone in $TMPDIR, else /tmp, to spool standard input to; it
// leaves no name behind, whatever ends the program. -1 when none can be made there.
int MakeSpool();

// A part of a source read on a core of its own: whole lines and, in a fortune file, whole records
// (it ends after a line of a lone "%"), and then the sayings it holds.
struct SourcePart {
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
  std::vector<bool> left{};     // for the caller's use: those not to take
  // The sayings given again byte for byte after saying k and not held again: how many, how many
  // of them were cleaned, and the lines of the first few (kRepeatLinesKept), by k.
  struct Repeats {
    std::size_t k = 0, count = 0, cleaned = 0;
    std::vector<std::size_t> lines{};
  };
  std::vector<Repeats> repeats{};
  static constexpr std::size_t kRepeatLinesKept = 10;

  static constexpr uint8_t kLongStep = UINT8_MAX;

  std::size_t Sayings() const { return starts.size(); }
  // Saying k as it is held.
  std::string_view Held(const SourceText& from, std::size_t k) const {
    const std::size_t first = begin + starts[k];
    const std::size_t last = k + 1 < starts.size() ? begin + starts[k + 1] : heldEnd;
    return {from.bytes.get() + first, last - first};
  }
};

// The lines of a part's sayings, read in order.
class LineWalk {
 public:
  explicit LineWalk(const SourcePart& part) : part_(part) {}
  // The line of the source that saying k starts on; k goes up by one from 0.
  std::size_t Next(std::size_t k) {
    const uint8_t step = part_.lineSteps[k];
    line_ += step == SourcePart::kLongStep ? part_.longSteps[long_++] : step;
    return part_.firstLine + line_ - 1;
  }

 private:
  const SourcePart& part_;
  std::size_t line_ = 0, long_ = 0;
};

// Cuts the sources into parts and reads the sayings of every part on every core: each line, or
// in a fortune file each record, its lines cleaned of control characters (CleanControls) unless
// it is a tag file, joined with one blank (AppendRecordLine), when it is a saying (IsSaying). Line
// ends may be LF, CR LF or CR. The sources' bytes are then the parts' sayings. A record so long
// that its part would pass four gigabytes is cut at a line end. The parts of sources already held
// (`held`, of sources marked held) are put in their places among them.
std::vector<SourcePart> HoldSayings(std::vector<SourceText>& sources,
                                    std::vector<SourcePart> held = {});

// Reads the text spooled to a file (`size` bytes from its start, what the lookout saw) as the
// source at `index`, in windows cut at line ends (at record ends in a fortune file), holding its
// sayings as HoldSayings does, except that a saying byte for byte one held before it is held no
// more but counted on that one (SourcePart::repeats): what is held grows with the sayings kept,
// not with the text given. The source's kind and encoding must be set; its bytes become the
// sayings kept, and the parts are appended to `parts`. 0, or the error number. Throws bad_alloc.
int HoldSpooledSayings(int handle, std::size_t size, std::size_t index, SourceText& source,
                       std::vector<SourcePart>& parts);
// The bytes a window of a spooled text holds, as HoldSpooledSayings and ReadSpooledLines read it
// back (16 MB; 0 sets that again): tests set a few bytes to cut small texts into many windows.
void SetSpoolWindowBytes(std::size_t bytes);
std::size_t SpoolWindowBytes();
