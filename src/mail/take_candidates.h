// Which lines of a message someone may want to keep as a saying, best first.
#pragma once

#include <string>
#include <vector>

// From the lines of a message's text: the lines of the signature block (after the last "-- "
// line), then the taglines of the body (lines that begin with "... ", offered without it), then
// every other line of the body that is not quoted (">"). Blanks at the ends are dropped, a tab
// is a blank and other control characters are dropped; blank lines and repeats of an earlier
// candidate are left out.
std::vector<std::u32string> TakeCandidates(const std::vector<std::u32string>& lines);
