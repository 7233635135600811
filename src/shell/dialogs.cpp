#include "shell/dialogs.h"

#include "services/files.h"
#include "taglist/picklist.h"
#include "shell/main_screen.h"
#include "window/boxes.h"

namespace {

// Boxes hold at most this many characters of text and still fit the screen with their shadow.
constexpr std::size_t kMaxBoxText = 74;

std::string Fit(const std::string& text) {
  return text.size() <= kMaxBoxText ? text : text.substr(0, kMaxBoxText - 3) + "...";
}

const ColorSlot& Slot(const ShellState& state, ColorSlotIndex index) {
  return state.colors.slots[index];
}

}  // namespace

std::string BoxName(const std::string& name) {
  constexpr std::size_t kLongest = 24;
  return name.size() <= kLongest ? name : name.substr(0, kLongest - 3) + "...";
}

std::string RunShellList(ShellState& state, const ShellList& list, const PickItems& items,
                         std::span<int16_t> tagged,
                         int64_t& tagCount, ListPosition& position) {
  int frameStyle = 1, explode = 0, shadow = -2;
  std::string title = list.title, resultKey;
  static const std::string kMouseKeys = "\r\xFF\x1B\xFF";
  RunPickList(state.mouseInUse ? -1 : 0, items, tagged, list.tagLimit, tagCount, list.topRow,
              list.leftCol, list.width, list.maxRows, frameStyle, Slot(state, kWindowColor).attr,
              Slot(state, kWindowTextColor).attr, Slot(state, kWindowCursorColor).attr,
              Slot(state, kTaggedItemColor).attr, Slot(state, kTaggedCursorColor).attr, explode,
              shadow, Slot(state, kWindowColor).foreground, title, resultKey, list.hotKeys,
              kMouseKeys, position, list.closeOnLimit, state.blinkEnabled ? -1 : 0,
              list.numbering, list.gauge);
  return resultKey;
}

int AskText(ShellState& state, const std::string& prompt, const std::string& title, int width,
            int classes, std::string& text) {
  SaveWholeScreen(state);
  const ColorSlot& box = Slot(state, kPromptWindowColor);
  std::string buffer = text.substr(0, static_cast<std::size_t>(width));
  buffer.resize(static_cast<std::size_t>(width), ' ');
  int frameStyle = 1, explode = 0, shadow = -2, exitKey = 0;
  std::string boxTitle = title;
  PromptBox(prompt, buffer, frameStyle, box.foreground, box.background, box.attr,
            Slot(state, kPromptEditColor).attr, classes, box.foreground, boxTitle, explode, shadow,
            -1, exitKey);
  RestoreWholeScreen(state);
  text = buffer;
  return exitKey;
}

std::string AskConfirm(ShellState& state, const std::string& message, const std::string& title,
                       const std::string& validKeys) {
  SaveWholeScreen(state);
  std::string boxTitle = title, answer;
  ConfirmBox(validKeys, Fit(message), boxTitle, Slot(state, kPromptWindowColor).attr,
             state.blinkEnabled ? -1 : 0, answer);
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
  ShowMessage(state, what + ": " + DosErrorText(DosErrorCode()), "Error");
}

void ShowInfo(ShellState& state, const std::string& message, const std::string& title) {
  std::string boxTitle = title;
  InfoBox(Fit(message), boxTitle, Slot(state, kInfoWindowColor).attr, state.blinkEnabled ? -1 : 0);
}
