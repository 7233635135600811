// A message as a mail reader pipes it, for the tests of reading messages and of take: headers, a
// body with a quote and a tagline, and a signature block of three lines.
#pragma once

#include <string>

inline const std::string kSignedMail =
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
