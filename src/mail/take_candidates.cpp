/*
 * Ranks a message's lines by walking them three times: the signature block, then the body's
 * taglines, then the remaining unquoted body lines. All three walks feed one filter that drops
 * empty and repeated texts, so a text keeps the place of its best rank.
 */
#include "mail/take_candidates.h"

#include <set>

namespace {

constexpr std::u32string_view kTaglineMark = U"... ";

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

// The line as a saying: a tab a blank, no other control character, no blanks at the ends.
std::u32string Cleaned(const std::u32string& line) {
  std::u32string out;
  for (const char32_t c : line) {
    if (c == U'\t') {
      out += U' ';
    } else if (!IsControl(c)) {
      out += c;
    }
  }
  const std::size_t first = out.find_first_not_of(U' ');
  // A line of blanks alone has no first character to cut from.
  if (first == std::u32string::npos) return U"";
  return out.substr(first, out.find_last_not_of(U' ') - first + 1);
}

// The signature delimiter, also as the mail readers that drop its trailing blank write it.
bool IsSignatureDelimiter(const std::u32string& line) {
  return line == U"-- " || line == U"--";
}

bool IsQuoted(const std::u32string& line) {
  const std::size_t first = line.find_first_not_of(U" \t");
  return first != std::u32string::npos && line[first] == U'>';
}

// A bare "... " loses its blank in Cleaned and so no longer carries the mark; it counts as an
// ordinary line.
bool IsTagline(const std::u32string& cleaned) {
  return cleaned.starts_with(kTaglineMark) && cleaned.size() > kTaglineMark.size();
}

}  // namespace

std::vector<std::u32string> TakeCandidates(const std::vector<std::u32string>& lines) {
  // Without a delimiter this stays at the end: the signature walk finds nothing and the whole text
  // is body.
  std::size_t signature = lines.size();
  // Searched from the end, so earlier delimiters, such as those in a forwarded message, stay in
  // the body.
  for (std::size_t i = lines.size(); i-- > 0;) {
    if (IsSignatureDelimiter(lines[i])) {
      signature = i;
      break;
    }
  }
  std::vector<std::u32string> candidates;
  std::set<std::u32string> seen;
  auto offer = [&](std::u32string text) {
    if (text.empty() || !seen.insert(text).second) return;
    candidates.push_back(std::move(text));
  };
  for (std::size_t i = signature + 1; i < lines.size(); ++i) {
    const std::u32string cleaned = Cleaned(lines[i]);
    offer(IsTagline(cleaned) ? cleaned.substr(kTaglineMark.size()) : cleaned);
  }
  for (std::size_t i = 0; i < signature; ++i) {
    const std::u32string cleaned = Cleaned(lines[i]);
    if (!IsQuoted(lines[i]) && IsTagline(cleaned)) offer(cleaned.substr(kTaglineMark.size()));
  }
  for (std::size_t i = 0; i < signature; ++i) {
    const std::u32string cleaned = Cleaned(lines[i]);
    if (!IsQuoted(lines[i]) && !IsTagline(cleaned)) offer(cleaned);
  }
  return candidates;
}
