#include "ui/lineedit.h"

#include <algorithm>
#include <string_view>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/timing.h"
#include "text/cp437.h"
#include "text/pasted_text.h"

namespace {

// Cursor shapes (start and end scan lines): a block for insert, an underline for overwrite.
constexpr int kInsertShape[2] = {4, 7};
constexpr int kOverwriteShape[2] = {6, 7};

constexpr uint8_t kCtrlA = 1, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6, kCtrlG = 7;
constexpr uint8_t kCtrlQ = 17, kCtrlR = 18, kCtrlS = 19, kCtrlV = 22, kCtrlX = 24, kCtrlY = 25;
constexpr uint8_t kCtrlBackspace = 127;

bool InsertOn() {
  return (KeyboardFlags() & kFlagInsert) != 0;
}

// The cursor's shape, and where the field asks for it the word, tell the insert state: many
// terminals show both shapes alike.
void ShowInsertState(const FieldEdit& edit) {
  const int* shape = InsertOn() ? kInsertShape : kOverwriteShape;
  SetCursorShape(shape[0], shape[1]);
  if (edit.modeRow <= 0) return;
  int row = 0, col = 0;
  GetCursorPosition(row, col);
  PrintAt(InsertOn() ? "Insert   " : "Overwrite", edit.modeRow, edit.modeCol, edit.attr);
  SetCursorPosition(row, col);
}

// The classes of a character beyond ASCII: high, and a letter where it is one.
int HighClass(char32_t codePoint) {
  return kClassHigh | (IsLetterChar(codePoint) ? kClassOtherLetters : 0);
}

// The class of an ASCII or CP437 byte.
int ByteClass(uint8_t ch) {
  if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) return kClassLetters;
  if (ch >= '0' && ch <= '9') return kClassDigits;
  if (ch == ' ') return kClassBlank;
  if (ch >= 128) return HighClass(Cp437ToUnicode(ch));
  if (ch >= 33 && ch <= 126) return kClassOtherPrintable;
  return kClassControlGlyph;
}

// The classes of an encoded character: in UTF-8 anything beyond ASCII is high.
int CharClass(std::string_view bytes, Encoding encoding) {
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (encoding == Encoding::kCp437 || lead < 0x80) return ByteClass(lead);
  std::size_t length = 0;
  return HighClass(DecodeUtf8(bytes, 0, length));
}

char32_t ApplyCase(char32_t ch, int caseMode) {
  if (caseMode > 0 && ch >= 'a' && ch <= 'z') return ch - 32;
  if (caseMode < 0 && ch >= 'A' && ch <= 'Z') return ch + 32;
  return ch;
}

bool IsAltScan(uint8_t scan) {
  return (scan >= kScanAltQ && scan <= kScanAltQ + 9) ||
         (scan >= kScanAltA && scan <= kScanAltA + 8) ||
         (scan >= kScanAltZ && scan <= kScanAltZ + 6) ||
         (scan >= kScanAlt1 && scan <= kScanAlt1 + 9);
}

// The columns of text[from, to), counted no further than just past `limit`.
int64_t ColumnsBetween(std::string_view text, std::size_t from, std::size_t to, int64_t limit,
                       Encoding encoding) {
  int64_t columns = 0;
  for (std::size_t at = from; at < to && columns <= limit;) {
    const TextChar ch = NextChar(text, at, encoding);
    columns += ch.columns;
    at += ch.size;
  }
  return columns;
}

// Where the text of a field shows: the character at the left edge, whether the edges carry the
// marks of text beyond them, and the cursor's column in the field (0-based).
struct FieldView {
  std::size_t start = 0;
  bool markLeft = false;
  bool markRight = false;
  int64_t cursorColumn = 0;
};

// The start of the characters before `end` that take at most `budget` columns.
std::size_t StartBefore(std::string_view text, std::size_t end, int64_t budget, Encoding encoding) {
  std::size_t start = end;
  for (int64_t used = 0; start > 0;) {
    const TextChar before = PrevChar(text, start, encoding);
    if (used + before.columns > budget) break;
    used += before.columns;
    start = before.at;
  }
  return start;
}

// The view of a scrolling field that keeps the character at the cursor whole in sight, moving
// the previous view as little as it must, and showing no empty columns at the right while text
// lies hidden on the left. Reads only the characters near the view.
FieldView ScrollView(std::string_view text, std::size_t pos, std::size_t previous, int width,
                     Encoding encoding) {
  const bool marks = width >= 3;  // a narrower field has no room for marks and a character
  const int64_t mark = marks ? 1 : 0;
  const bool atEnd = pos == text.size();
  const TextChar here = atEnd ? TextChar{pos, 0, 1} : NextChar(text, pos, encoding);
  auto view = [&](std::size_t start) {
    FieldView v;
    v.start = start;
    v.markLeft = marks && start > 0;
    const int64_t room = width - (v.markLeft ? 1 : 0);
    v.markRight = marks && ColumnsBetween(text, start, text.size(), room, encoding) > room;
    v.cursorColumn = (v.markLeft ? 1 : 0) + ColumnsBetween(text, start, pos, width, encoding);
    return v;
  };
  std::size_t start = std::min(previous, pos);
  FieldView v = view(start);
  if (v.cursorColumn + here.columns > width - (v.markRight ? 1 : 0)) {
    // The cursor lies beyond the right edge: the view ends with the character at the cursor.
    const bool moreAfter = here.at + here.size < text.size();
    start = StartBefore(text, pos, width - here.columns - mark - (moreAfter ? mark : 0), encoding);
  }
  if (start > 0) {
    // Text after the view that leaves columns free: the view ends with the text instead.
    start =
        std::min(start, StartBefore(text, text.size(), width - mark - (atEnd ? 1 : 0), encoding));
  }
  return start == v.start ? v : view(start);
}

// One edit in progress: the record, the cursor (a byte offset at a character start or the text
// end), the view and where the field sits.
struct Field {
  FieldEdit& edit;
  std::size_t pos = 0;
  int row = 1;
  int col = 1;
  FieldView shown;

  std::string& Text() { return edit.text; }
  std::string_view View() const { return edit.text; }
  Encoding Enc() const { return edit.encoding; }
  std::size_t Size() const { return edit.text.size(); }

  int64_t Columns(std::size_t from, std::size_t to) const {
    return ColumnsBetween(View(), from, to, edit.width, Enc());
  }
  bool Fills() const { return Columns(0, Size()) >= edit.width; }
  bool IsBlankAt(std::size_t at) const {
    return edit.text[at] == ' ' && NextChar(View(), at, Enc()).size == 1;
  }
  std::size_t After(std::size_t at) const { return at + NextChar(View(), at, Enc()).size; }
  std::size_t Before(std::size_t at) const { return PrevChar(View(), at, Enc()).at; }

  void Draw() {
    if (edit.scrolls) {
      // The text scrolls within the columns the screen has, should the field reach past them.
      const int visible = std::min(edit.width, kScreenColumns + 1 - col);
      shown = ScrollView(View(), pos, shown.start, visible, Enc());
    } else {
      shown = FieldView{0, false, false, Columns(0, pos)};
    }
    PrintText(TextRun{.text = View().substr(shown.start),
                      .encoding = Enc(),
                      .row = row,
                      .col = col,
                      .columns = edit.width,
                      .attr = edit.attr,
                      .fill = edit.settings.fillChar,
                      .markLeft = shown.markLeft,
                      .markRight = shown.markRight});
    const int64_t cursor = std::min<int64_t>(col + shown.cursorColumn, kScreenColumns);
    SetCursorPosition(row, static_cast<int>(cursor));
  }

  // Goes on in `encoding`: a CP437 text becomes UTF-8, the cursor and the view staying at the
  // same characters. False when the encoding is the one the field has.
  bool Widen(Encoding encoding) {
    if (encoding == Enc() || encoding != Encoding::kUtf8) return false;
    pos = Cp437AsUtf8(View().substr(0, pos)).size();
    shown.start = Cp437AsUtf8(View().substr(0, shown.start)).size();
    Text() = Cp437AsUtf8(View());
    edit.encoding = encoding;
    return true;
  }

  void Left() {
    if (pos > 0) pos = Before(pos);
  }
  void Right() {
    if (pos < Size()) pos = After(pos);
  }

  void DeleteAtCursor() {
    if (pos < Size()) Text().erase(pos, After(pos) - pos);
  }

  void ClearToEnd() { Text().resize(pos); }

  // To the start of the word before the cursor: a character that is not a blank and follows
  // one, or the text start.
  void WordLeft() {
    if (pos == 0) return;
    std::size_t p = Before(pos);
    while (p > 0) {
      const std::size_t before = Before(p);
      if (IsBlankAt(before) && !IsBlankAt(p)) break;
      p = before;
    }
    pos = p;
  }

  // To the start of the next word, or the text end.
  void WordRight() {
    if (pos == Size()) return;
    bool blankBefore = IsBlankAt(pos);
    std::size_t p = After(pos);
    while (p < Size()) {
      const bool blank = IsBlankAt(p);
      if (blankBefore && !blank) break;
      blankBefore = blank;
      p = After(p);
    }
    pos = p;
  }

  // Puts the character's bytes at the cursor, inserting or overwriting; false when a fixed
  // field cannot hold the result, which is then left as it was.
  bool Put(const std::string& bytes) {
    const std::size_t from = pos;
    const std::size_t replaced = InsertOn() || pos == Size() ? 0 : After(pos) - pos;
    const std::string kept = edit.scrolls ? std::string() : Text();
    Text().replace(pos, replaced, bytes);
    if (!edit.scrolls && Columns(0, Size()) > edit.width) {
      Text() = kept;
      return false;
    }
    // After the character, which a mark joins to the one before it.
    std::size_t p = from == 0 ? 0 : Before(from);
    while (p < from + bytes.size()) p = After(p);
    pos = p;
    return true;
  }
};

enum class Outcome { kGoOn, kRefused, kEnd };

void Refuse(const EditSettings& settings) {
  if (settings.beepOnInvalid) Bell();
}

// A key that types a character: its code point when it came as text, else its CP437 byte.
// kEnd when it filled the field and the edit ends by itself.
Outcome Type(Field& f, const PcKey& key) {
  const EditSettings& settings = f.edit.settings;
  std::string bytes;
  if (key.text != 0) {
    const char32_t typed = ApplyCase(key.text, settings.caseMode);
    if (!EncodeChar(typed, f.Enc(), bytes) &&
        !(f.edit.widen && f.Widen(f.edit.widen(typed)) && EncodeChar(typed, f.Enc(), bytes))) {
      Bell();  // the encoding has no such character: always said, never dropped unseen
      return Outcome::kGoOn;
    }
  } else {
    const auto byte = static_cast<uint8_t>(ApplyCase(key.charCode, settings.caseMode));
    if (f.Enc() == Encoding::kCp437) {
      bytes.assign(1, static_cast<char>(byte));
    } else {
      AppendUtf8(bytes, Cp437ToUnicode(byte));
    }
  }
  if (!f.edit.scrolls && f.Columns(0, f.pos) >= f.edit.width) {
    if (settings.beepAtEnd) Bell();
    return Outcome::kGoOn;
  }
  if ((CharClass(bytes, f.Enc()) & f.edit.classes & 0xFF) == 0) return Outcome::kRefused;
  if (!f.Put(bytes)) return Outcome::kGoOn;  // a full field drops it without a word
  return settings.exitWhenFull && f.Fills() ? Outcome::kEnd : Outcome::kGoOn;
}

// An extended key other than the cursor and editing keys: it may end the edit, unless it is
// an Alt key, which is never meant for the field.
Outcome OtherExtended(const Field& f, uint8_t scan, int& code) {
  if (!f.edit.settings.exitOnExtended || IsAltScan(scan)) return Outcome::kRefused;
  code = -static_cast<int>(scan);
  return Outcome::kEnd;
}

void ToggleInsert(const Field& f) {
  SetKeyboardFlags(KeyboardFlags() ^ kFlagInsert);
  ShowInsertState(f.edit);
}

// A paste: its first line (or all its lines, joined) at the cursor, cut to what a fixed field
// holds; the characters the field's classes refuse are left out.
Outcome Paste(Field& f, std::string_view utf8) {
  PastedLines pasted = SplitPaste(utf8, f.Enc());
  if (pasted.dropped > 0) Bell();
  if (pasted.lines.empty()) return Outcome::kGoOn;
  std::string text;
  if (f.edit.linesApart) {
    text = std::move(pasted.lines.front());
    f.edit.pastedLines.assign(std::make_move_iterator(pasted.lines.begin() + 1),
                              std::make_move_iterator(pasted.lines.end()));
  } else {
    for (std::string& line : pasted.lines) text += (text.empty() ? "" : " ") + line;
  }
  std::string kept;
  for (std::size_t at = 0; at < text.size();) {
    const TextChar ch = NextChar(text, at, f.Enc());
    const std::string_view bytes = std::string_view(text).substr(at, ch.size);
    if ((CharClass(bytes, f.Enc()) & f.edit.classes & 0xFF) != 0) kept += bytes;
    at += ch.size;
  }
  if (!f.edit.scrolls) {
    const int64_t room = f.edit.width - f.Columns(0, f.Size());
    kept.resize(BytesFitting(kept, std::max<int64_t>(room, 0), f.Enc()));
  }
  f.Text().insert(f.pos, kept);
  f.pos += kept.size();
  return f.edit.pastedLines.empty() ? Outcome::kGoOn : Outcome::kEnd;
}

Outcome ExtendedKey(Field& f, uint8_t scan, int& code) {
  switch (scan) {
    case kScanLeft:
      f.Left();
      break;
    case kScanRight:
      f.Right();
      break;
    case kScanHome:
      f.pos = 0;
      break;
    case kScanEnd:
      f.pos = f.Size();
      break;
    case kScanCtrlLeft:
      f.WordLeft();
      break;
    case kScanCtrlRight:
      f.WordRight();
      break;
    case kScanDel:
      f.DeleteAtCursor();
      break;
    case kScanCtrlEnd:
      f.ClearToEnd();
      break;
    case kScanIns:
      // No keyboard BIOS toggles the state here, so the editor does it as Ctrl+V does.
      ToggleInsert(f);
      break;
    default:
      return OtherExtended(f, scan, code);
  }
  return Outcome::kGoOn;
}

Outcome ControlKey(Field& f, uint8_t ch, bool prefixed, int& code) {
  switch (ch) {
    case kCtrlS:
      if (prefixed) {
        f.pos = 0;
      } else {
        f.Left();
      }
      break;
    case kCtrlD:
      if (prefixed) {
        f.pos = f.Size();
      } else {
        f.Right();
      }
      break;
    case kCtrlA:
      f.WordLeft();
      break;
    case kCtrlF:
      f.WordRight();
      break;
    case kCtrlG:
      f.DeleteAtCursor();
      break;
    case kBackspaceKey:
    case kCtrlBackspace:
      if (f.pos == 0) return Outcome::kRefused;
      f.Left();
      f.DeleteAtCursor();
      break;
    case kCtrlY:
      if (!prefixed) return Outcome::kRefused;
      f.ClearToEnd();
      break;
    case kCtrlV:
      ToggleInsert(f);
      break;
    case kEnterKey:
    case kEscKey:
      code = ch;
      return Outcome::kEnd;
    case kTabKey:
      if (!f.edit.settings.exitOnTab) return Outcome::kRefused;
      code = ch;
      return Outcome::kEnd;
    case kCtrlE:
      return OtherExtended(f, kScanUp, code);
    case kCtrlX:
      return OtherExtended(f, kScanDown, code);
    case kCtrlR:
      return OtherExtended(f, kScanPgUp, code);
    case kCtrlC:
      return OtherExtended(f, kScanPgDn, code);
    default:
      return Outcome::kRefused;
  }
  return Outcome::kGoOn;
}

}  // namespace

void EditField(FieldEdit& edit) {
  if (edit.width <= 0) {
    edit.exitKey = 0;
    return;
  }
  if (!edit.scrolls) {
    edit.text.resize(BytesFitting(edit.text, edit.width, edit.encoding));
  }
  Field f{.edit = edit, .shown = {}};
  GetCursorPosition(f.row, f.col);
  int savedStart, savedEnd;
  GetCursorShape(savedStart, savedEnd);

  // A start beyond the text would put typed characters where the text does not reach, unseen
  // and lost; the cursor then starts after the text instead.
  const int startPos = edit.settings.startPos;
  if (startPos == 0) {
    f.pos = f.Size();
  } else if (edit.encoding == Encoding::kCp437) {
    f.pos = std::min(static_cast<std::size_t>(std::max(startPos - 1, 0)), f.Size());
  } else {
    for (int k = 1; k < startPos && f.pos < f.Size(); ++k) f.Right();
  }
  f.Draw();
  ShowInsertState(edit);

  bool prefixed = false;
  bool offered = edit.offered;
  edit.pastedLines.clear();
  for (;;) {
    const PcKey key = ReadKey();
    const bool wasPrefixed = prefixed;
    prefixed = false;
    int code = 0;
    Outcome outcome;
    const bool typed = key.text != 0 || (key.charCode >= 32 && key.charCode != kCtrlBackspace);
    const bool paste = key == PcKey{0, kScanPaste, 0};
    if (offered && (typed || paste)) {
      f.Text().clear();
      f.pos = 0;
    }
    offered = false;
    if (paste) {
      outcome = Paste(f, TakePaste());
      code = kEnterKey;
    } else if (typed) {
      outcome = Type(f, key);
      if (outcome == Outcome::kEnd) {
        f.Draw();
        edit.exitKey = 0;
        break;
      }
    } else if (key.charCode == 0) {
      outcome = ExtendedKey(f, key.scanCode, code);
    } else if (key.charCode == kCtrlQ) {
      prefixed = true;
      outcome = Outcome::kGoOn;
    } else {
      outcome = ControlKey(f, key.charCode, wasPrefixed, code);
    }
    f.Draw();
    if (outcome == Outcome::kRefused) Refuse(edit.settings);
    if (outcome != Outcome::kEnd) continue;
    if (edit.mustFill && !f.Fills()) {
      Refuse(edit.settings);
      continue;
    }
    edit.exitKey = code;
    break;
  }
  SetCursorShape(savedStart, savedEnd);
}
