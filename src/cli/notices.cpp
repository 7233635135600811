/*
 * Writes the first messages of a kind and counts the rest, which SayHowManyMore, called last, sums
 * up in one line.
 */
#include "cli/notices.h"

void SayOrCount(const CommandRun& run, RepeatedNotice& notice, std::string_view message) {
  if (notice.said < kMostNoticesSaid) {
    Complain(run, message);
    ++notice.said;
  } else {
    ++notice.counted;
  }
}

void CountMore(RepeatedNotice& notice, std::size_t more) {
  notice.counted += more;
}

void SayHowManyMore(const CommandRun& run, const RepeatedNotice& notice) {
  if (notice.counted > 0)
    Complain(run, "and " + GroupedNumber(notice.counted) + " more " + notice.what);
}

std::string GroupedNumber(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits is left: 1234567 becomes 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}
