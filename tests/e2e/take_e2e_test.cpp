// ravuzer take at the end of a pipe, as a mail reader runs it: the message on standard input,
// the choice on the terminal.
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/tmux_session.h"
#include "support/file_bytes.h"

namespace {

const std::string kRavuzer = std::string("'") + RAVUZER_EXE + "'";

class TakeE2e : public TmuxTest {};

TEST_F(TakeE2e, APipedMessageOffersItsSayingsAndTheOneChosenIsEditedAndAdded) {
  const std::string message =
      "From: Bob <bob@example.org>\n"
      "Subject: hello\n"
      "Content-Type: text/plain; charset=utf-8\n"
      "Content-Transfer-Encoding: quoted-printable\n"
      "\n"
      "See you at the caf=C3=A9.\n"
      "> What you wrote before\n"
      "-- \n"
      "Bob\n"
      "A day without sunshine is like night.\n";
  TmuxSession session("printf '%s' " + ShellQuoted(message) + " > message && cat message | " +
                      kRavuzer + " take T.TAG");
  ASSERT_TRUE(session.WaitFor("Take a saying into T.TAG")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("A day without sunshine is like night.")) << session.Screen();
  EXPECT_TRUE(session.WaitFor("See you at the café.")) << session.Screen();
  EXPECT_EQ(session.Screen().find("What you wrote before"), std::string::npos) << session.Screen();

  // The second saying, with a word added at its end.
  session.SendKeys({"Down", "Enter"});
  ASSERT_TRUE(session.WaitFor("Enter adds it, Esc adds nothing")) << session.Screen();
  session.SendKeys({"End"});
  session.SendText(" Or so.");
  session.SendKeys({"Enter"});
  ASSERT_EQ(session.WaitForExit(), 0) << session.Screen();
  EXPECT_EQ(ReadFileBytes(session.WorkDir() + "/T.TAG"),
            "Scribblemark 2, your way to one-liner stardom\r\n"
            "A day without sunshine is like night. Or so.\r\n");
}

}  // namespace
