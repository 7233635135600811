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

  std::string_view Text() const { return {bytes.get(), size}; }
};

// Reads the whole of an open file, `size` bytes of it, as the source's text: its parts on every
// core, each faulting in its own pages (huge ones for a large file). 0, or the error number (62
// for a file that ended early). Throws bad_alloc.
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
// that its part would pass four gigabytes is cut at a line end.
std::vector<SourcePart> HoldSayings(std::vector<SourceText>& sources);
