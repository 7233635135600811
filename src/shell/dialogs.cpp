/*
 * Fits texts to the width of lists and boxes, and runs the shell's pick lists, prompts and
 * messages with the colours held in ShellState. Widths are counted in screen columns while cuts
 * are made in bytes, so each text is measured in its encoding before it is shortened. The box
 * calls that wait for the user save the screen, draw and restore it in that order. RunShellList
 * instead loops until a key ends the list or a resize forces its caller to lay the screen out
 * again.
 */
#include "shell/dialogs.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "files/files.h"
#include "shell/main_screen.h"
#include "ui/boxes.h"
#include "ui/picklist.h"

namespace {

// Boxes hold at most this many columns of text and still fit the screen with their shadow.
constexpr int kMaxBoxText = 74;
constexpr int kListFrame = 1;
constexpr int kListShadow = -2;
constexpr char kEllipsis[] = "...";
// Must match the length of kEllipsis, since the cuts below subtract it to make room for the dots.
constexpr int kEllipsisColumns = 3;

const ColorSlot& Slot(const ShellState& state, ColorSlotIndex index) {
  return state.colors.slots[index];
}

int BlinkMode(const ShellState& state) {
  return state.blinkEnabled ? -1 : 0;
}

int Columns(std::string_view text, Encoding encoding) {
  // The count is limited before it is narrowed: a huge one that wrapped to a negative int would
  // pass every "fits" test.
  return static_cast<int>(
      std::min<int64_t>(TextColumns(text, encoding), std::numeric_limits<int>::max()));
}

// The bytes at the end of text that take at most `columns` columns, never splitting a
// character.
std::size_t TailFitting(std::string_view text, int columns, Encoding encoding) {
  const std::vector<TextChar> chars = SplitChars(text, encoding);
  int used = 0;
  // Stays at the end of the text when not even the last character fits, which gives a tail of 0
  // bytes.
  std::size_t start = text.size();
  for (auto it = chars.rbegin(); it != chars.rend() && used + it->columns <= columns; ++it) {
    used += it->columns;
    start = it->at;
  }
  return text.size() - start;
}

// A message in its own look, fitted to a box: one too long keeps the beginning a name would
// keep and gives the rest of the room to its end.
BoxText Fit(const std::string& message) {
  const Encoding encoding = NameEncoding(message);
  if (Columns(message, encoding) <= kMaxBoxText) return {message, encoding};
  // 24 - 3 = 21 columns for the beginning. A message of 100 single-column characters keeps its
  // first 21 and its last 74 - 21 - 3 = 50, which with the dots fills the 74 exactly.
  constexpr int kHead = kBoxNameColumns - kEllipsisColumns;
  std::size_t head = BytesFitting(message, kHead, encoding);
  // Measured again because a character wider than one column can leave the head short of 21; the
  // tail then gets the column left over.
  int headColumns = Columns(std::string_view(message).substr(0, head), encoding);
  std::size_t tail = TailFitting(message, kMaxBoxText - headColumns - kEllipsisColumns, encoding);
  return {message.substr(0, head) + kEllipsis + message.substr(message.size() - tail), encoding};
}

// The pick list of a shell list, in the program's colours and frame, from this position.
PickList ShellPick(const ShellState& state, const ShellList& list, int64_t tagCount,
                   const ListPosition& position) {
  return PickList{.mousePresent = state.mouseInUse,
                  .tagLimit = list.tagLimit,
                  .tagCount = tagCount,
                  .topRow = list.topRow,
                  .leftCol = list.leftCol,
                  .width = list.width,
                  .maxRows = list.maxRows,
                  .frameStyle = kListFrame,
                  .windowAttr = Slot(state, kWindowColor).attr,
                  .textAttr = Slot(state, kWindowTextColor).attr,
                  .cursorAttr = Slot(state, kWindowCursorColor).attr,
                  .taggedAttr = Slot(state, kTaggedItemColor).attr,
                  .taggedCursorAttr = Slot(state, kTaggedCursorColor).attr,
                  .explode = 0,
                  .shadow = kListShadow,
                  .titleColor = Slot(state, kWindowColor).foreground,
                  .title = list.title,
                  .titleEncoding = NameEncoding(list.title),
                  .hotKeys = list.hotKeys,
                  .exactKeys = list.exactKeys,
                  .mouseKeys = "\r\xFF\x1B\xFF",
                  .position = position,
                  .closeOnLimit = list.closeOnLimit,
                  .blinkMode = state.blinkEnabled,
                  .numbering = list.numbering,
                  .gauge = list.gauge,
                  .markRight = list.markRight,
                  .jumpToInitial = list.jumpToInitial};
}

}  // namespace

Encoding NameEncoding(std::string_view name) {
  return LooksLikeUtf8(name) ? Encoding::kUtf8 : Encoding::kCp437;
}

std::string ListName(std::string_view name, int columns) {
  std::string shown;
  for (std::size_t at = 0; at < name.size();) {
    // Decoding and encoding again leaves valid UTF-8 whatever bytes the name held, so the
    // measuring and cutting below can treat it as such.
    std::size_t length = 0;
    AppendUtf8(shown, DecodeUtf8(name, at, length));
    at += length;
  }
  if (Columns(shown, Encoding::kUtf8) <= columns) return shown;
  // One column is kept free for the "…": a list of 10 columns shows 9 columns of the name. The max
  // keeps a width of 0 from asking for a negative room.
  shown.resize(BytesFitting(shown, std::max(columns - 1, 0), Encoding::kUtf8));
  return shown + "\u2026";
}

std::string BoxName(const std::string& name, int columns) {
  const Encoding encoding = NameEncoding(name);
  if (Columns(name, encoding) <= columns) return name;
  // With the usual 24 columns, 21 of the name stay before the dots. Below 3 columns the dots alone
  // remain, so callers should pass at least 3.
  return name.substr(0, BytesFitting(name, std::max(columns - kEllipsisColumns, 0), encoding)) +
         kEllipsis;
}

std::string BoxLine(const std::string& before, const std::string& name, const std::string& after) {
  const int words = Columns(before, NameEncoding(before)) + Columns(after, NameEncoding(after));
  // Words of 60 columns leave the name 14, that is 11 and the dots. Words of more than 71 still
  // leave it 3, so the line can then pass 74 columns and Fit shortens it when it is shown.
  return before + BoxName(name, std::max(kMaxBoxText - words, kEllipsisColumns)) + after;
}

std::string RunShellList(ShellState& state, const ShellList& list, const PickItems& items,
                         std::span<int16_t> tagged, int64_t& tagCount, ListPosition& position) {
  for (;;) {
    // Made anew each round, so that a list shown again after a resize starts from the position and
    // tag count just read back.
    PickList pick = ShellPick(state, list, tagCount, position);
    RunPickList(pick, items, tagged);
    // Read back before the resize is looked at, so that neither the next round nor a caller that
    // lays out again loses the user's place or tags.
    tagCount = pick.tagCount;
    position = pick.position;
    if (!pick.resized) return pick.resultKey;
    // A resize that leaves the rows as they were only needs the list again.
    if (FollowDisplaySize(state)) {
      // The list cannot go on here, because maxRows came from the caller and may rest on the old
      // number of rows. The flag lets the caller's loop, as in TagEditor, redraw before it runs
      // the list again.
      state.layoutChanged = true;
      return kLayoutChangedText;
    }
  }
}

int AskText(ShellState& state, ShellPrompt& prompt) {
  SaveWholeScreen(state);
  const ColorSlot& box = Slot(state, kPromptWindowColor);
  PromptEdit edit{.prompt = {prompt.prompt, prompt.encoding},
                  .text = prompt.text,
                  .fieldWidth = prompt.width,
                  .encoding = prompt.encoding,
                  .scrolls = prompt.scrolls,
                  .offered = prompt.offered,
                  .frameStyle = kListFrame,
                  .foreground = box.foreground,
                  .background = box.background,
                  .promptAttr = box.attr,
                  .fieldAttr = Slot(state, kPromptEditColor).attr,
                  .classes = prompt.classes,
                  .titleColor = box.foreground,
                  .title = prompt.title,
                  .explode = 0,
                  .shadow = kListShadow};
  PromptBox(edit);
  RestoreWholeScreen(state);
  // Handed back whatever key ended the box, Esc included, so callers must check the returned key
  // before they use the text.
  prompt.text = std::move(edit.text);
  return edit.exitKey;
}

std::string AskConfirm(ShellState& state, const std::string& message, const std::string& title,
                       const std::string& validKeys) {
  SaveWholeScreen(state);
  std::string boxTitle = title, answer;
  ConfirmBox(validKeys, Fit(message), boxTitle, Slot(state, kPromptWindowColor).attr,
             BlinkMode(state), answer);
  RestoreWholeScreen(state);
  return answer;
}

void ShowMessage(ShellState& state, const std::string& message, const std::string& title) {
  SaveWholeScreen(state);
  std::string boxTitle = title;
  MessageBox(Fit(message), boxTitle);
  RestoreWholeScreen(state);
}

void ShowFileError(ShellState& state, const std::string& what) {
  // The error code is read at this point, so call this straight after the failure, before other
  // file work. The reason stands last because Fit cuts from the middle and keeps the end.
  ShowMessage(state, what + ": " + DosErrorText(DosErrorCode()), "Error");
}

void ShowInfo(ShellState& state, const std::string& message, const std::string& title) {
  std::string boxTitle = title;
  // Nothing is saved or restored here, so the box stays up while the caller works. A caller that
  // wants the old screen back must save it before this call.
  InfoBox(Fit(message), boxTitle, Slot(state, kInfoWindowColor).attr, BlinkMode(state));
}
