/*
 * Opens the info, message, confirm and prompt boxes on a console kept in memory, then reads back
 * the cells drawn, the keys used up and the values returned. Keys are scripted before a box is
 * called, because a box that waits takes them while the call runs. The fixture first paints the
 * screen with dots, so cells that a box must leave alone can be told from its own. Rows and
 * columns count from 1, and box positions follow from the width of the text in columns.
 */
#include "ui/boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/memory_device.h"
#include "console/screen.h"
#include "support/keys.h"
#include "support/screen_text.h"
#include "ui/lineedit.h"

namespace {

// An attribute holds the background in its high four bits and the foreground in its low four: 0x1E
// is 14 on 1, the same pair that Prompt passes as separate colours.
constexpr int kBackAttr = 0x07;
constexpr int kBoxAttr = 0x1E;
constexpr int kFieldAttr = 0x70;
const std::string kDirectoryPrompt = "Directory name (ending in / or not; ~ for your home):";

class BoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int row = 1; row <= 25; ++row) PrintAt(std::string(80, '.'), row, 1, kBackAttr);
  }

  // A prompt box in the program's look with a field as wide as `start` (padded to its width
  // with the text to start with); returns the text and leaves the ending key in exitKey.
  std::string Prompt(const std::string& prompt, const std::string& start, int& exitKey,
                     Encoding encoding = Encoding::kCp437) {
    // The field width is measured in columns, not bytes, so a caller sets it by padding the start
    // text with blanks. An empty start text gives a width of 0.
    PromptEdit edit{.prompt = {prompt, encoding},
                    .text = start,
                    .fieldWidth = static_cast<int>(TextColumns(start, encoding)),
                    .encoding = encoding,
                    .frameStyle = 1,
                    .foreground = 14,
                    .background = 1,
                    .promptAttr = kBoxAttr,
                    .fieldAttr = kFieldAttr,
                    .classes = 255,
                    .titleColor = 15,
                    .title = "Name",
                    .explode = 0,
                    .shadow = -2};
    PromptBox(edit);
    // The box uses up its title and shadow: both are cleared in the record, so a second call with
    // the same record would have neither unless they are set again.
    EXPECT_EQ(edit.title, "");
    EXPECT_EQ(edit.shadow, 0);
    exitKey = edit.exitKey;
    return edit.text;
  }

  // The device is declared before the scope that refers to it, so it is built first and destroyed
  // last.
  MemoryDevice device;
  ConsoleScope scope{device};
};

TEST(BoxLeftTest, RoundsHalfWayToTheEvenColumn) {
  struct Case {
    int centre, width, left;
  };
  // The result is the centre less half the width, with halves going to the even column: 41 - 3.5 =
  // 37.5 gives 38, while 41 - 4.5 = 36.5 gives 36. A box too wide for its centre gives a negative
  // column, 41 - 42.5 = -1.5 to -2, with no clamping here.
  const std::vector<Case> cases = {
      {41, 8, 37}, {41, 7, 38}, {41, 9, 36}, {41, 40, 21}, {41, 5, 38},
      {41, 3, 40}, {41, 0, 41}, {39, 64, 7}, {39, 71, 4},  {41, 85, -2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BoxLeft(c.centre, c.width), c.left) << c.centre << " - " << c.width << " / 2";
  }
}

enum class Box { kInfo, kMessage, kConfirm };

struct LayoutCase {
  Box box;
  std::string message;
  int frameLeft, frameRight;  // columns of the frame corners on rows 6 and 10
};

TEST_F(BoxesTest, BoxesAreCentredOnRowsSixToTen) {
  // The frame is the message plus 4 columns, a blank and a border on both sides. For "Saving!"
  // that is 7 + 4 = 11, columns 37 to 47; the left corner is one less than BoxLeft(41, 7) = 38.
  const std::vector<LayoutCase> cases = {
      {Box::kMessage, std::string(40, 'M'), 20, 63},
      {Box::kInfo, "Saving!", 37, 47},
      {Box::kInfo, "Saving X", 36, 47},
      {Box::kConfirm, "Sure?", 37, 45},
      {Box::kConfirm, "Really quit?", 34, 49},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.message);
    // Paints the dots again, so the box and shadow of the previous case cannot pass for this
    // one's.
    SetUp();
    std::string title, answer;
    switch (c.box) {
      case Box::kInfo:
        InfoBox({c.message}, title, kBoxAttr, 1);
        break;
      case Box::kMessage:
        // The key is queued before the call because MessageBox returns after taking one.
        device.Key('x');
        MessageBox({c.message}, title);
        break;
      case Box::kConfirm:
        device.Key('y');
        ConfirmBox("YN", {c.message}, title, kBoxAttr, 1, answer);
        break;
    }
    // Columns strictly between the corners: for 20 and 63 that is 42, the 40 of the message and
    // its two blanks.
    int inner = c.frameRight - c.frameLeft - 1;
    // The row is read one column further on both sides; the dots there show that the frame is no
    // wider than expected.
    EXPECT_EQ(RowText(6, c.frameLeft - 1, c.frameRight + 1),
              "." + ("\xDA" + std::string(inner, '\xC4') + "\xBF") + ".");
    EXPECT_EQ(RowText(7, c.frameLeft, c.frameRight), "\xB3" + std::string(inner, ' ') + "\xB3");
    EXPECT_EQ(RowText(8, c.frameLeft, c.frameRight), "\xB3 " + c.message + " \xB3");
    EXPECT_EQ(CellChar(10, c.frameLeft), 0xC0);
    EXPECT_EQ(CellChar(10, c.frameRight), 0xD9);
    // The cell is one row below the frame and one column to its left, so the shadow falls down and
    // to the left.
    EXPECT_EQ(CellAttr(11, c.frameLeft - 1), 8) << "the shadow";
  }
}

TEST_F(BoxesTest, MessageBoxIsBrightWhiteOnRedWithItsTagOnTheBottomFrame) {
  const std::string message(40, 'M');
  std::string title = "Error";
  device.Key('x');
  MessageBox({message}, title);
  // The frame starts in column 20, and after the border and a blank the text runs from 22 to 61.
  EXPECT_EQ(RowText(8, 22, 61), message);
  EXPECT_EQ(RowText(10, 46, 63), "\xC4[Press Any Key]\xC4\xD9");
  EXPECT_EQ(RowText(6, 20, 28), "\xDA[Error]\xC4");
  EXPECT_EQ(title, "");
  for (int col = 20; col <= 63; ++col) {
    EXPECT_EQ(CellAttr(6, col), 0x4F) << col;
    EXPECT_EQ(CellAttr(8, col), 0x4F) << col;
    EXPECT_EQ(CellAttr(10, col), 0x4F) << col;
  }
}

TEST_F(BoxesTest, InfoBoxFramesInTheSplitColoursAndPrintsInTheGivenAttribute) {
  std::string title = "Info";
  // The high bit of 0x9E is the blink bit. The frame is drawn without it as 0x1E, while the text
  // keeps the full attribute.
  InfoBox({"Saving X"}, title, 0x9E, 1);  // blinking: background 9 shows as 1
  EXPECT_EQ(CellAttr(6, 36), 0x1E);
  EXPECT_EQ(CellAttr(8, 38), 0x9E);
  EXPECT_EQ(device.Presents(), 0) << "an info box does not wait";
}

TEST_F(BoxesTest, MessageBoxUsesUpExactlyOneKeyOfAnyKind) {
  std::string title;
  device.Ext(kScanUp);
  MessageBox({"Oops"}, title);
  PcKey key;
  EXPECT_FALSE(ReadKeyNoWait(key)) << "the arrow key must not reach the next reader";
  EXPECT_TRUE(device.ScriptDone());

  // Keys typed before the box count: the first ends it, the second stays for whoever reads next.
  TheConsole().input.keys.push_back(PcKey{'a', 0});
  // The second of two keys put straight into the input queue. A box that emptied the queue before
  // waiting would lose both and fail the checks below.
  TheConsole().input.keys.push_back(PcKey{'b', 0});
  MessageBox({"Oops"}, title);
  ASSERT_TRUE(ReadKeyNoWait(key));
  EXPECT_EQ(key.charCode, 'b');
  EXPECT_FALSE(ReadKeyNoWait(key));
}

TEST_F(BoxesTest, ConfirmBoxWaitsForOneOfItsKeysUpperCased) {
  std::string title, answer;
  // F1, Esc and "x" are not among the valid keys and are passed over. The "o" answers as "O", and
  // the "y" must remain in the script.
  device.Ext(kScanF1).Key(kEscChar).Key('x').Key('o').Key('y');
  ConfirmBox("YNO", {"Save before exit (Y/N/Oops)?"}, title, kBoxAttr, 1, answer);
  EXPECT_EQ(answer, "O");
  EXPECT_FALSE(device.ScriptDone()) << "the key after the answer is still unread";
  EXPECT_TRUE(device.Tones().empty()) << "ignored keys make no sound";
}

TEST_F(BoxesTest, DirectoryPromptLayout) {
  // The start value is no real key, so the 13 checked below must come from the edit.
  int exitKey = -5;
  device.Key(kEnterChar);
  EXPECT_EQ(Prompt(kDirectoryPrompt, std::string(64, ' '), exitKey), "");
  EXPECT_EQ(exitKey, 13);
  // The field of 64 columns is wider than the prompt and sets the width: 64 + 4 = 68 columns, from
  // 6 to 73.
  EXPECT_EQ(CellChar(7, 6), 0xDA);
  EXPECT_EQ(CellChar(7, 73), 0xBF);
  EXPECT_EQ(CellChar(10, 6), 0xC0);
  EXPECT_EQ(CellChar(10, 73), 0xD9);
  EXPECT_EQ(RowText(7, 7, 12), "[Name]");
  EXPECT_EQ(RowText(8, 7, 9 + static_cast<int>(kDirectoryPrompt.size())),
            " " + kDirectoryPrompt + "  ");
  // The start text is blanks alone and counts as empty, so the whole field shows the fill
  // character 0xFA.
  EXPECT_EQ(RowText(9, 7, 73), " " + std::string(64, '\xFA') + " \xB3");
  for (int col = 8; col <= 71; ++col) EXPECT_EQ(CellAttr(9, col), kFieldAttr) << col;
  EXPECT_EQ(CellAttr(9, 7), kBoxAttr);
  EXPECT_EQ(CellAttr(9, 72), kBoxAttr);
  // A shadow of -2 reaches two columns left of the frame, from 6 to 4.
  EXPECT_EQ(CellAttr(9, 4), 8) << "the caller's shadow";
}

struct EditCase {
  std::string start;  // the field as passed in, padded to its width
  std::vector<PcKey> keys;
  std::string text;
  int exitKey;
};

TEST_F(BoxesTest, PromptStartsOnTheFirstCharacterInOverwriteWithoutCapsLock) {
  // Blanks at the end are padding and are dropped, while the one inside "ab cd" stays. End
  // therefore goes behind the "d", and the "e" typed there gives "ab cde". In a field that is full
  // the "!" has no room and is dropped.
  const std::vector<EditCase> cases = {
      {"hello     ", {{'J', 0}, {kEnterKey, 0}}, "Jello", 13},
      {"ab cd     ", {{kEnterKey, 0}}, "ab cd", 13},
      {"ab cd     ", {{0, kScanEnd}, {'e', 0}, {kEscKey, 0}}, "ab cde", 27},
      {"          ", {{'x', 0}, {'y', 0}, {kEnterKey, 0}}, "xy", 13},
      {"full width", {{0, kScanEnd}, {'!', 0}, {kEnterKey, 0}}, "full width", 13},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE("'" + c.start + "'");
    // Insert and the locks are switched on first, so the check further down shows that the box
    // turned them off.
    SetLockKeys(1, 1, 1, 1);
    uint8_t flagsWhileTyping = 0xFF;
    // This action stands in the script ahead of the keys, so it reads the flags while the box is
    // already waiting. The start value 0xFF would fail the check if it did not run.
    device.Do([&] { flagsWhileTyping = KeyboardFlags(); });
    for (PcKey key : c.keys) {
      // A character code of 0 marks an extended key, which is known by its scan code.
      key.charCode != 0 ? device.Key(static_cast<char>(key.charCode)) : device.Ext(key.scanCode);
    }
    int exitKey = -5;
    EXPECT_EQ(Prompt("Name:", c.start, exitKey), c.text);
    EXPECT_EQ(exitKey, c.exitKey);
    EXPECT_EQ(flagsWhileTyping & (kFlagInsert | kFlagCapsLock | kFlagNumLock | kFlagScrollLock), 0);
    EXPECT_TRUE(device.ScriptDone());
  }
}

TEST_F(BoxesTest, PromptWithAnEmptyFieldReturnsAtOnce) {
  // Starts as the code of Enter, so the 0 expected below cannot be a value left over.
  int exitKey = 13;
  EXPECT_EQ(Prompt("Name:", "", exitKey), "");
  EXPECT_EQ(exitKey, 0);
  EXPECT_EQ(device.Presents(), 0);
}

TEST_F(BoxesTest, BoxesMeasureTheirTextInColumns) {
  // Two wide characters make 4 columns and ".TAG" another 4, so the frame stands in columns 36 to
  // 47, just as for "Saving X". Counting the 10 bytes would make it two columns too wide.
  const BoxText message{"\u65E5\u672C.TAG", Encoding::kUtf8};  // 8 columns in 10 bytes
  for (Box box : {Box::kInfo, Box::kMessage, Box::kConfirm}) {
    SCOPED_TRACE(static_cast<int>(box));
    SetUp();
    std::string title, answer;
    switch (box) {
      case Box::kInfo:
        InfoBox(message, title, kBoxAttr, 1);
        break;
      case Box::kMessage:
        device.Key('x');
        MessageBox(message, title);
        EXPECT_EQ(RowText(10, 31, 45), "[Press Any Key]");
        break;
      case Box::kConfirm:
        device.Key('y');
        ConfirmBox("YN", message, title, kBoxAttr, 1, answer);
        break;
    }
    EXPECT_EQ(CellChar(6, 36), 0xDA);
    EXPECT_EQ(CellChar(6, 47), 0xBF);
    EXPECT_EQ(RowUtf8(8, 36, 47), "\u2502 \u65E5\u672C.TAG \u2502");
  }
}

TEST_F(BoxesTest, ConfirmBoxIsAnsweredOnlyByItsLettersTypedOrPressed) {
  struct Case {
    std::string typed;  // as text
    std::string answer;
  };
  // The glyphs arrive as text, not as key presses. Their CP437 codes are 13, 27 and 8, and a box
  // that looked at the code alone would take them for Enter, Esc and Backspace.
  const std::vector<Case> cases = {
      {"\u266A\u2190\u25D8y", "Y"},  // the glyphs of Enter, Esc and Backspace do not answer
      {"\u00E9n", "N"},              // nor does a letter outside the valid ones
      {"o", "O"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    device.Text(c.typed);
    std::string title, answer;
    ConfirmBox("YNO", {"Save before exit (Y/N/Oops)?"}, title, kBoxAttr, 1, answer);
    EXPECT_EQ(answer, c.answer);
    EXPECT_TRUE(device.ScriptDone()) << "the answer is the last key typed";
  }
}

TEST_F(BoxesTest, PromptBoxIsAsWideAsItsPromptsColumns) {
  // 23 columns in 30 bytes: the box is centred on its columns.
  const std::string prompt = "Replace \u65E5\u672C\u8A9E\u30C6\u30AD\u30B9\u30C8:";
  device.Key(kEnterChar);
  int exitKey = 0;
  // Half of 23 is 11.5, and 39 - 11.5 = 27.5 goes to the even column 28. The frame starts one
  // before it, in 27, and is 23 + 4 = 27 columns wide, so it ends in 53.
  EXPECT_EQ(Prompt(prompt, std::string(10, ' '), exitKey, Encoding::kUtf8), "");
  EXPECT_EQ(CellChar(7, 27), 0xDA);
  EXPECT_EQ(CellChar(7, 53), 0xBF);
  EXPECT_EQ(RowUtf8(8, 27, 53), "\u2502 " + prompt + " \u2502");
}

TEST_F(BoxesTest, PromptStartsWithNoMoreThanTheFieldHolds) {
  struct Case {
    std::string start;
    int fieldWidth;
    bool scrolls;
    std::string text;
  };
  // Without scrolling the start text is cut to the 6 columns of the field; with scrolling all 10
  // letters are kept and part of them is out of view. Padding is dropped in a fixed field.
  const std::vector<Case> cases = {
      {"abcdefghij", 6, false, "abcdef"},
      {"abcdefghij", 6, true, "abcdefghij"},
      {"abc   ", 6, false, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    device.Key(kEnterChar);
    PromptEdit edit{.prompt = {"Name:"},
                    .text = c.start,
                    .fieldWidth = c.fieldWidth,
                    .scrolls = c.scrolls,
                    .title = "Name"};
    PromptBox(edit);
    EXPECT_EQ(edit.exitKey, 13);
    EXPECT_EQ(edit.text, c.text);
  }
}

TEST_F(BoxesTest, PromptEditsUtf8TextByItsCharacters) {
  struct Case {
    std::string start;
    std::string typed;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"\u65E5\u672C\u8A9E", "", "\u65E5\u672C\u8A9E"},  // 6 columns in 9 bytes: kept whole
      {"Caf", "\u00E9", "\u00E9af"},                     // overwrite at the start, as UTF-8
      {"", "\u00E9\u2190", "\u00E9\u2190"},              // a typed arrow of code 27 is text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + " + " + c.typed);
    device.Text(c.typed).Key(kEnterChar);
    int exitKey = 0;
    // Pads to 6 columns whatever the number of bytes: three wide characters get no blank, "Caf"
    // gets 3 and the empty text 6. Prompt thus makes a field of width 6 for each of the three
    // cases.
    std::string padded =
        c.start +
        std::string(static_cast<std::size_t>(6 - TextColumns(c.start, Encoding::kUtf8)), ' ');
    EXPECT_EQ(Prompt("Text:", padded, exitKey, Encoding::kUtf8), c.text);
    EXPECT_EQ(exitKey, 13);
  }
}

}  // namespace
