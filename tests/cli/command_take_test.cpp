// ravuzer take: the sayings of a message, best first, and the one chosen added as add adds it.
#include <gtest/gtest.h>

#include <memory>

#include "cli/command_fixture.h"
#include "cli/message.h"
#include "cli/take.h"
#include "cli/take_candidates.h"
#include "console/memory_device.h"
#include "support/keys.h"

namespace {

std::vector<std::string> CandidatesOf(const std::string& message) {
  std::vector<std::string> texts;
  for (const std::u32string& candidate : TakeCandidates(MessageTextLines(message))) {
    std::string utf8;
    for (const char32_t c : candidate) AppendUtf8(utf8, c);
    texts.push_back(utf8);
  }
  return texts;
}

const std::string kSignedMail =
    "From alice@example.org Mon Jan  1 10:00:00 2027\n"
    "From: Alice <alice@example.org>\n"
    "Subject: lunch\n"
    " (continued subject)\n"
    "\n"
    "Shall we meet at noon?\n"
    "\n"
    "> You wrote: a quoted line\n"
    "... Taglines are the spice of life.\n"
    "-- \n"
    "Alice Example\n"
    "Never trust a computer you cannot lift.\n"
    "... Out of my mind. Back in five minutes.\n";

TEST(TakeCandidates, EachKindOfMessageGivesItsSayingsBestFirst) {
  struct Case {
    const char* what;
    std::string message;
    std::vector<std::string> candidates;
  } cases[] = {
      {"a body without headers", "Hello\n\n> quoted\nWorld\n", {"Hello", "World"}},
      {"headers, a signature block of three lines, a tagline and a quote",
       kSignedMail,
       {"Alice Example", "Never trust a computer you cannot lift.",
        "Out of my mind. Back in five minutes.", "Taglines are the spice of life.",
        "Shall we meet at noon?"}},
      {"quoted-printable in a declared Latin-1",
       "Content-Type: text/plain; charset=\"ISO-8859-1\"\r\n"
       "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
       "Caf=E9 au lait, and a soft=\r\n line break=3D.\r\n",
       {"Caf\xC3\xA9 au lait, and a soft line break=."}},
      {"base64 in UTF-8",
       "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
       "w4l0w6kgZW4g\nUHJvdmVuY2U=\n",
       {"\xC3\x89t\xC3\xA9 en Provence"}},
      {"the first plain-text part of a multipart message",
       "Content-Type: multipart/alternative; boundary=\"XyZ\"\n\npreamble\n--XyZ\n"
       "Content-Type: text/html\n\n<p>Not this</p>\n--XyZ\nContent-Type: text/plain\n\n"
       "Plain words\n-- \nBob\n--XyZ--\nepilogue\n",
       {"Bob", "Plain words"}},
      {"a tab is a blank, other controls go, repeats and blank lines are left out",
       "one\ttwo\x07three  \n   \none\ttwo\x07three\n",
       {"one twothree"}},
      {"nothing but quotes", "> a\n  > b\n\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CandidatesOf(c.message), c.candidates) << c.what;
}

TEST_F(CommandTest, TakeFirstAddsTheFirstSayingAsAddDoes) {
  CommandSetting setting{.input = kSignedMail};
  CommandResult r = RunWords({"take", "--first", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(dir.Read("T.TAG"), kBannerCrLf + "Alice Example\r\n");
  // The same again is already there: nothing to do, the file as it was.
  r = RunWords({"take", "--first", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kNothingToDo);
  EXPECT_NE(r.err.find("already in T.TAG"), std::string::npos) << r.err;
  EXPECT_EQ(dir.Read("T.TAG"), kBannerCrLf + "Alice Example\r\n");

  setting.input = "> only a quote\n";
  r = RunWords({"take", "--first", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kNothingToDo);
  EXPECT_EQ(r.err, "ravuzer take: the message holds no saying to take\n");
  EXPECT_EQ(RunWords({"take"}, setting).exitCode, kUsageError);
  EXPECT_EQ(RunWords({"take", "A.TAG", "B.TAG"}, setting).exitCode, kUsageError);
}

TEST_F(CommandTest, TakeOnTheConsoleChoosesEditsAndAdds) {
  dir.Write("T.TAG", "Already here\r\n");
  // The second candidate, its end edited, then Enter adds it.
  CommandSetting setting{
      .input = kSignedMail, .openConsole = [] {
        auto device = std::make_unique<MemoryDevice>();
        device->Ext(kScanDown).Key(kEnterKey).Ext(kScanEnd).Text(" Ever.").Key(kEnterKey);
        return std::unique_ptr<ConsoleDevice>(std::move(device));
      }};
  CommandResult r = RunWords({"take", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kCommandDone) << r.err;
  EXPECT_EQ(dir.Read("T.TAG"), "Already here\r\nNever trust a computer you cannot lift. Ever.\r\n");

  // Esc in the list, or in the field, adds nothing.
  for (const bool inField : {false, true}) {
    setting.openConsole = [inField] {
      auto device = std::make_unique<MemoryDevice>();
      if (inField) device->Key(kEnterKey);
      device->Key(kEscKey);
      return std::unique_ptr<ConsoleDevice>(std::move(device));
    };
    r = RunWords({"take", "T.TAG"}, setting);
    EXPECT_EQ(r.exitCode, kNothingToDo) << inField;
    EXPECT_EQ(r.err, "ravuzer take: nothing was added\n");
  }
  EXPECT_EQ(dir.Read("T.TAG"), "Already here\r\nNever trust a computer you cannot lift. Ever.\r\n");

  // Without a terminal the command says how to do without one.
  setting.openConsole = []() -> std::unique_ptr<ConsoleDevice> {
    throw std::runtime_error("no terminal");
  };
  r = RunWords({"take", "T.TAG"}, setting);
  EXPECT_EQ(r.exitCode, kCommandFailed);
  EXPECT_NE(r.err.find("--first"), std::string::npos) << r.err;
}

}  // namespace
