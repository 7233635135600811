/*
 * Lets the user pick one saying on a full screen and edit it. The candidates become UTF-8 for the
 * pick list, the chosen text goes through an edit box, and the result is decoded to code points
 * again. Leaving either step without Enter gives nothing.
 */
#include "cli/take_chooser.h"

#include <algorithm>

#include "console/screen.h"
#include "text/text.h"
#include "ui/boxes.h"
#include "ui/picklist.h"

namespace {

// Columns 3 to 78, which leaves two free on each side of the 80.
constexpr int kListLeft = 3, kListWidth = 76, kListTop = 3;
constexpr int kFieldWidth = 70;
constexpr int kPlainAttr = 0x07, kTitleAttr = 0x0F, kBarAttr = 0x70, kFieldAttr = 0x1F;

std::string Utf8(const std::u32string& chars) {
  std::string out;
  for (const char32_t c : chars) AppendUtf8(out, c);
  return out;
}

void PrintLine(const std::string& text, int row, int attr) {
  PrintText({.text = text,
             .encoding = Encoding::kUtf8,
             .row = row,
             .col = 1,
             .columns = kScreenColumns,
             .attr = attr});
}

}  // namespace

std::optional<std::u32string> ChooseOnConsole(ConsoleDevice& device, const TakeChoice& choice) {
  // Must come before any drawing, which goes to the console installed here; each return puts the
  // former one back.
  ConsoleScope scope(device);
  const int rows = std::min(device.AvailableRows(), 25);
  if (rows == 24) SetTextRows(24, 0);
  FillRect(1, 1, rows, kScreenColumns, kPlainAttr);
  PrintLine(" Take a saying into " + choice.fileName, 1, kTitleAttr);
  PrintLine(" Enter: edit the saying under the bar, then add it    Esc: add nothing", rows,
            kTitleAttr);

  std::vector<std::string> texts;
  for (const std::u32string& candidate : choice.candidates) texts.push_back(Utf8(candidate));
  // The views point into texts, so texts must be complete by now and stay unchanged while the list
  // runs.
  std::vector<std::string_view> views(texts.begin(), texts.end());
  const int64_t count = static_cast<int64_t>(views.size());
  // At most rows - 5 items show, 20 on 25 rows, which keeps the list clear of the help line.
  PickList list{.mousePresent = device.HasPointer(),
                .topRow = kListTop,
                .leftCol = kListLeft,
                .width = kListWidth,
                .maxRows = static_cast<int>(std::min<int64_t>(count, rows - kListTop - 2)),
                .windowAttr = kPlainAttr,
                .textAttr = kPlainAttr,
                .cursorAttr = kBarAttr,
                .title = " Sayings of the message ",
                .hotKeys = "\r\x1B",
                .mouseKeys = "\r\xFF\x1B\xFF",
                .markRight = true};
  // A resize ends the list with its position kept: the chooser keeps its layout and goes on.
  do {
    list.title = " Sayings of the message ";
    RunPickList(list, ItemsOf(views, Encoding::kUtf8), {});
  } while (list.resized);
  if (list.resultKey != "\r") return std::nullopt;
  // Both parts count from 1: topItem 1 with cursorRow 1 gives index 0. A negative result would
  // wrap to a huge index, which the next test also rejects.
  const auto chosen = static_cast<std::size_t>(list.position.topItem + list.position.cursorRow - 2);
  if (chosen >= texts.size()) return std::nullopt;

  PromptEdit edit{
      .prompt = {"Edit it if you like; Enter adds it, Esc adds nothing.", Encoding::kCp437},
      .text = texts[chosen],
      .fieldWidth = kFieldWidth,
      .encoding = Encoding::kUtf8,
      .scrolls = true,
      .foreground = 15,
      .background = 1,
      .promptAttr = kFieldAttr,
      .fieldAttr = kBarAttr,
      .titleColor = 15,
      .title = " Add the saying "};
  PromptBox(edit);
  if (edit.exitKey != 13) return std::nullopt;
  std::u32string chars;
  // Steps by the byte length DecodeUtf8 reports for each character.
  for (std::size_t at = 0; at < edit.text.size();) {
    std::size_t length = 1;
    chars += DecodeUtf8(edit.text, at, length);
    at += length;
  }
  while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  // A field of spaces alone is empty after the trim and counts as nothing taken.
  if (chars.empty()) return std::nullopt;
  return chars;
}
