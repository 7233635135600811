// The text of a mail or news message as a mail reader pipes it: its headers read, the first
// plain-text part of a multipart message chosen, quoted-printable and base64 undone, and the
// declared character set turned into characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The lines of the message's plain text, as characters, without their line ends. A message
// without headers is all body. A character set the C library cannot convert, or bytes that are
// not valid in the one declared, are read as UTF-8 where they are valid UTF-8, else as Latin-1,
// so that no message is refused. A multipart message without a plain-text part has no lines.
std::vector<std::u32string> MessageTextLines(std::string_view message);
