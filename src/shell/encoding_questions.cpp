#include "shell/encoding_questions.h"

#include "shell/dialogs.h"
#include "taglist/encoding_change.h"

namespace {

// Converts the list, which has changed in a way the undo history cannot take back.
void ConvertList(ShellState& state) {
  ConvertToUtf8(state.tagList);
  state.history = {};
  state.history.savedAt = -1;
  state.listChanged = true;
}

}  // namespace

Encoding WidenForCharacter(ShellState& state) {
  TagList& list = state.tagList;
  if (list.format.encoding == Encoding::kUtf8 || state.forcedEncoding) return list.format.encoding;
  if (HoldsOnlyAscii(list)) {
    list.format.encoding = Encoding::kUtf8;
    // Texts an undo would put back must be UTF-8 too: CP437 ones it keeps can no longer return.
    if (!KeepsOnlyAscii(state.history)) {
      state.history = {};
      state.history.savedAt = state.listChanged ? -1 : 0;
    }
    return list.format.encoding;
  }
  const std::string question =
      BoxLine("Convert ", state.tagFileName, " from CP437 to UTF-8 (Y/N)?");
  if (AskConfirm(state, question, "Character Not in CP437", "YN") == "Y") ConvertList(state);
  return list.format.encoding;
}

void SettleEncodingBeforeSave(ShellState& state) {
  if (state.forcedEncoding || !WouldReadAsUtf8(state.tagList, state.tagList.Capacity())) return;
  const std::string question = BoxLine(
      "", state.tagFileName, " would read back as UTF-8: Y convert it, N save it as it is?");
  if (AskConfirm(state, question, "Encoding Changes", "YN") == "Y") ConvertList(state);
}
