/*
 * Searches the tag files of a directory for a text, lets the user pick one saying among the hits,
 * and points the shell state at it for the editor. ChooseFoundSaying drives the rest: it takes the
 * text from the prompt or from the search in hand, FindEverywhere gathers the hits, and
 * ChooseAmong shows them. The state's file name, path, find text and start entry are set here only
 * after a choice, so Esc leaves them as they were.
 */
#include "shell/find_all.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "cli/find.h"
#include "cli/sayings.h"
#include "shell/dialogs.h"
#include "shell/main_screen.h"
#include "taglist/locale_text.h"

namespace {

constexpr int kPromptWidth = 36;
constexpr int kAnyCharacter = -1;
constexpr int kListLeft = 3, kListTop = 3, kListWidth = 76, kRowsBesideList = 6;
const std::string kTitle = "Find in All Files";

// A saying found: its file's name, its line, and the row the list shows for it.
struct FoundSaying {
  std::string fileName;
  // Counted from 1; it serves both as the argument of the list's Get and as the editor's start
  // entry.
  std::size_t line = 0;
  // Kept because the typed text is UTF-8 and must be encoded for the chosen file before the editor
  // gets it.
  Encoding encoding = Encoding::kCp437;  // of its file
  std::string shown;                     // UTF-8
};

std::string AsUtf8(std::string_view text, Encoding encoding) {
  std::string out;
  char32_t refused = 0;
  Transcode(text, encoding, Encoding::kUtf8, out, refused);
  return out;
}

// The sayings of the directory's tag files that hold the text, file by file in the order the
// picker lists them. A file that cannot be read has none.
std::vector<FoundSaying> FindEverywhere(const ShellState& state, const FindText& text) {
  std::vector<FoundSaying> found;
  std::vector<std::string> paths;
  std::string error;
  if (!ExpandPaths({state.directory.empty() ? "./" : state.directory}, paths, error)) return found;
  for (const std::string& path : paths) {
    TagFileLines file;
    if (ReadLines(path, state.forcedEncoding, file) != 0) continue;
    const std::string name = std::filesystem::path(path).filename().string();
    // A name's encoding is settled apart from that of the file's contents, so each part is
    // converted on its own before the row is joined.
    const std::string shownName = AsUtf8(name, NameEncoding(name));
    for (const std::size_t line : SayingsHolding(file, text)) {
      found.push_back({.fileName = name,
                       .line = line,
                       .encoding = file.list.format.encoding,
                       .shown = shownName + ":" + std::to_string(line) + ": " +
                                AsUtf8(file.list.Get(line), file.list.format.encoding)});
    }
  }
  return found;
}

// The list of what was found until Esc (nothing) or Enter on one (its index).
std::optional<std::size_t> ChooseAmong(ShellState& state, const std::vector<FoundSaying>& found,
                                       AllFilesSearch& search) {
  // These are views into the strings of found, which must stay unchanged while the list is up.
  std::vector<std::string_view> rows;
  for (const FoundSaying& saying : found) rows.push_back(saying.shown);
  std::vector<int16_t> tagged(rows.size(), 0);
  const std::string count =
      std::to_string(found.size()) + (found.size() == 1 ? " saying" : " sayings");
  const ShellList list{.topRow = kListTop,
                       .leftCol = kListLeft,
                       .width = kListWidth,
                       .maxRows = state.currentRows - kRowsBesideList,
                       .title = count + " holding " + search.typed,
                       .hotKeys = kEnterText + kEscText,
                       .markRight = true};
  for (;;) {
    int64_t noTags = 0;
    SaveWholeScreen(state);
    const std::string key =
        RunShellList(state, list, ItemsOf(rows, Encoding::kUtf8), tagged, noTags, search.position);
    RestoreWholeScreen(state);
    if (key == kEscText) return std::nullopt;
    // Top item 5 with the bar on row 3 is the 7th row, returned as index 6. Enter outside the rows
    // shows the list again.
    const int64_t chosen = search.position.topItem + search.position.cursorRow - 1;
    if (key == kEnterText && chosen >= 1 && chosen <= static_cast<int64_t>(found.size()))
      return static_cast<std::size_t>(chosen - 1);
  }
}

}  // namespace

bool ChooseFoundSaying(ShellState& state, AllFilesSearch& search) {
  // Later rounds of the same search skip the prompt but still read the files again, so changes
  // saved from the editor show up in the list.
  if (search.typed.empty()) {
    ShellPrompt ask{.prompt = "Find in every tag file here (? any character):",
                    .title = kTitle,
                    .width = kPromptWidth,
                    .classes = kAnyCharacter,
                    .encoding = Encoding::kUtf8,
                    .scrolls = true,
                    .offered = true,
                    .text = state.allFilesText};
    if (AskText(state, ask) == kEscKey || ask.text.empty()) return false;
    // The search keeps the text for its next round, and the state keeps it to fill the prompt of a
    // later search.
    search.typed = state.allFilesText = ask.text;
  }
  std::u32string chars;
  DecodeLocaleText(search.typed, Charset::kUtf8, chars);
  const std::optional<FindText> text = ParseFindText(std::move(chars));
  if (!text) return false;
  const std::vector<FoundSaying> found = FindEverywhere(state, *text);
  if (found.empty()) {
    ShowMessage(state, "No saying here holds " + search.typed, kTitle);
    return false;
  }
  const std::optional<std::size_t> chosen = ChooseAmong(state, found, search);
  if (!chosen) return false;
  const FoundSaying& saying = found[*chosen];
  state.tagFileName = saying.fileName;
  state.tagFilePath = state.directory + saying.fileName;
  std::string inFile;
  char32_t refused = 0;
  // The file's encoding holds the text: one of its sayings holds it.
  EncodeForFile(text->chars, saying.encoding, inFile, refused);
  // The case rule travels as a leading "^", the form in which the editor's own find text carries
  // it.
  state.findText = (text->ignoreCase ? "" : "^") + inFile;
  state.editorStartEntry = static_cast<int64_t>(saying.line);
  return true;
}
