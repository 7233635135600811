#include "shell/dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "files/files.h"
#include "support/screen_text.h"
#include "support/shell_fixture.h"
#include "text/text.h"
#include "ui/lineedit.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

const std::string kE = "\u00E9";   // é: 2 bytes, 1 column
const std::string kJa = "\u65E5";  // 日: 3 bytes, 2 columns

TEST(BoxName, KeepsTheBeginningOfALongNameInItsColumnsWithoutSplittingACharacter) {
  struct Case {
    const char* name;
    std::string fileName;
    int columns;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a short name", "FUNNY.TAG", kBoxNameColumns, "FUNNY.TAG"},
      {"exactly the room", std::string(24, 'L'), kBoxNameColumns, std::string(24, 'L')},
      {"a long name", std::string(60, 'L') + ".TAG", kBoxNameColumns, std::string(21, 'L') + "..."},
      {"UTF-8 by its characters", Repeat(kE, 30), kBoxNameColumns, Repeat(kE, 21) + "..."},
      {"a wide character that would cross the edge", Repeat(kJa, 20), kBoxNameColumns,
       Repeat(kJa, 10) + "..."},
      {"a mark stays with its base", Repeat("e\u0301", 30), kBoxNameColumns,
       Repeat("e\u0301", 21) + "..."},
      {"a CP437 name byte by byte", std::string(30, '\x82'), kBoxNameColumns,
       std::string(21, '\x82') + "..."},
      {"a narrower room", std::string(20, 'L'), 10, std::string(7, 'L') + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BoxName(c.fileName, c.columns), c.shown);
  }
}

TEST(BoxLine, GivesTheNameTheRoomTheWordsLeave) {
  const std::string shown = BoxLine("Confirm deletion of ", std::string(100, 'L'), " (Y/N)?");
  EXPECT_EQ(shown, "Confirm deletion of " + std::string(44, 'L') + "... (Y/N)?");
  EXPECT_EQ(shown.size(), 74u) << "as wide as a box may be";
  EXPECT_EQ(BoxLine("Cannot read ", "FUNNY.TAG", ""), "Cannot read FUNNY.TAG");
  EXPECT_EQ(BoxLine("", Repeat(kJa, 40), " changed on disk.  Overwrite it (Y/N)?"),
            Repeat(kJa, 16) + "... changed on disk.  Overwrite it (Y/N)?");
}

// A started run whose boxes are called directly.
struct DialogRun : ShellRun {
  DialogRun() { Start(); }
};

enum class Box { kConfirm, kMessage, kInfo, kFileError };

// Shows a box of the kind with the message, answering or ending it with `key` where it waits.
void Show(DialogRun& run, Box box, const std::string& message) {
  switch (box) {
    case Box::kConfirm:
      run.device.Key('y');
      EXPECT_EQ(AskConfirm(run.state, message, "File Not Saved", "YNO"), "Y");
      break;
    case Box::kMessage:
      run.device.Key('x');
      ShowMessage(run.state, message, "Error");
      break;
    case Box::kInfo:
      ShowInfo(run.state, message, "File Save");
      break;
    case Box::kFileError:
      SetDosErrorCode(kErrNotFound);
      run.device.Key('x');
      ShowFileError(run.state, message);
      break;
  }
}

// Row 8 of the widest box, frame to frame (columns 3 to 80), as it showed: a box that waits is
// gone again when it returns, so it is read from the last frame presented while it waited.
std::string WidestBoxRow(DialogRun& run, Box box) {
  if (box == Box::kInfo) return RowUtf8(8, 3, 80);
  const VideoMemory shown = run.device.Frames().back();
  const VideoMemory now = TheConsole().video;
  TheConsole().video = shown;
  std::string row = RowUtf8(8, 3, 80);
  TheConsole().video = now;
  return row;
}

TEST(LongNamesInBoxes, EveryBoxKeepsItsQuestionOrReasonWhole) {
  const std::string name = std::string(100, 'L') + ".TAG";
  const std::string utf8Name = Repeat(kE, 100) + ".TAG";
  struct Case {
    const char* name;
    Box box;
    std::string message;
    std::string start;  // the box's text: the message's start, "...", and its end with the
    std::string end;    // question or the reason
  };
  const std::vector<Case> cases = {
      {"the save question", Box::kConfirm,
       name + " file has changed.  Save before exit (Y/N/Oops)?", std::string(21, 'L'),
       " file has changed.  Save before exit (Y/N/Oops)?"},
      {"a failed save", Box::kMessage, name + " was not saved: disk full", std::string(21, 'L'),
       " was not saved: disk full"},
      {"a UTF-8 name", Box::kMessage, utf8Name + " was not saved: disk full", Repeat(kE, 21),
       ".TAG was not saved: disk full"},
      {"the note of a save", Box::kInfo, "Saving " + name + " File",
       "Saving " + std::string(14, 'L'), " File"},
      {"a file error", Box::kFileError, "Cannot read " + name, "Cannot read " + std::string(9, 'L'),
       ": file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRun run;
    Show(run, c.box, c.message);
    const std::string row = WidestBoxRow(run, c.box);
    // 74 columns of text, a blank on either side and the frame.
    EXPECT_EQ(CharCount(row, Encoding::kUtf8), 78u) << row;
    EXPECT_EQ(row.substr(0, 4 + c.start.size() + 3), "\u2502 " + c.start + "...") << row;
    const std::string end = c.end + " \u2502";
    ASSERT_GE(row.size(), end.size());
    EXPECT_EQ(row.substr(row.size() - end.size()), end) << row;
  }
}

TEST(NamesInBoxes, ShowInTheEncodingTheirBytesLookLike) {
  struct Case {
    const char* name;
    std::string fileName;
  };
  const std::vector<Case> cases = {
      {"UTF-8 bytes", "Caf\xC3\xA9.TAG"}, {"CP437 bytes", "Caf\x82.TAG"},  // 82h is CP437's é
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRun run;
    ShowInfo(run.state, "Saving " + c.fileName + " File", "File Save");
    // 20 columns either way: the frame stands in the same columns.
    EXPECT_EQ(RowUtf8(8, 30, 53), "\u2502 Saving Caf\u00E9.TAG File \u2502");
  }
}

TEST(AskText, TakesTypedTextInTheEncodingItIsGiven) {
  for (Encoding encoding : {Encoding::kUtf8, Encoding::kCp437}) {
    SCOPED_TRACE(encoding == Encoding::kUtf8 ? "UTF-8" : "CP437");
    DialogRun run;
    run.device.Text("caf\u00E9").Key(kEnterChar);
    ShellPrompt ask{.prompt = "Please type SM search argument below:",
                    .title = "SM Text Search",
                    .width = 36,
                    .encoding = encoding};
    EXPECT_EQ(AskText(run.state, ask), 13);
    EXPECT_EQ(ask.text, encoding == Encoding::kUtf8 ? "caf\xC3\xA9" : "caf\x82");
  }
}

// The main menu and the file picker are lists: typed glyphs of control codes and Alt keys do
// nothing there, a typed letter picks its entry.
TEST(ShellLists, TypedGlyphsAndAltKeysDoNotActAsKeys) {
  DialogRun run;
  run.dir.Write("FUNNY.TAG", "One\r\n");
  auto pickerShown = [] { return RowText(3, 60, 79).find("[*.TAG]") != std::string::npos; };
  std::vector<bool> shown;
  auto look = [&] { shown.push_back(pickerShown()); };
  run.device.Text("\u2190").Do(look);      // the glyph of Esc does not end the program
  run.device.Ext(kScanAltQ + 2).Do(look);  // Alt+E is not E
  run.device.Text("e").Do(look);           // a typed e is
  run.device.Text("\u266A").Do(look);      // the glyph of Enter opens no file
  run.device.Key(kEscChar).Do(look);
  EXPECT_EQ(run.RunMenu(), MemoryDevice::kScriptEndedExitCode);
  EXPECT_EQ(shown, (std::vector<bool>{false, false, true, true, false}));
  EXPECT_FALSE(run.state.finished);
  EXPECT_EQ(run.state.tagFileName, "");
}

}  // namespace
