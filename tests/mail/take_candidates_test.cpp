// The sayings a message offers, best first, from every kind of message a mail reader pipes.
#include "mail/take_candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mail/message.h"
#include "support/mail_samples.h"
#include "text/text.h"

namespace {

// Turns each UTF-32 candidate back into UTF-8, so the expected texts can be plain byte strings.
// The order TakeCandidates gave is kept, which lets the caller check the ranking as well as the
// texts.
std::vector<std::string> CandidatesOf(const std::string& message) {
  std::vector<std::string> texts;
  for (const std::u32string& candidate : TakeCandidates(MessageTextLines(message))) {
    std::string utf8;
    for (const char32_t c : candidate) AppendUtf8(utf8, c);
    texts.push_back(utf8);
  }
  return texts;
}

// The vectors must match in length and order, so a candidate too many or in the wrong place fails
// too. In the multipart case "Bob", below the "-- " line, comes before "Plain words" from the
// body, while "Hello" and "World" stay in message order. In the control character case the tab
// becomes a space and the \x07 vanishes, giving "one twothree"; the third line gives the same text
// and is dropped.
TEST(TakeCandidates, EachKindOfMessageGivesItsSayingsBestFirst) {
  struct Case {
    const char* what;
    std::string message;
    // Best first, in UTF-8: the Latin-1 byte =E9 is expected as C3 A9.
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

}  // namespace
