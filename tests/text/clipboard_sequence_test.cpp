#include "text/clipboard_sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The sequence carries the text in base64, padded, for every length a last group can have.
TEST(ClipboardSequence, CarriesTheTextInBase64) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {"caf\xC3\xA9 \xE2\x98\xBA", "Y2Fmw6kg4pi6"},
      {std::string("\xFF\xFE\0", 3), "//4A"},
  };
  for (const auto& [text, base64] : cases)
    EXPECT_EQ(ClipboardSequence(text), "\x1B]52;c;" + base64 + "\a") << text;
}

}  // namespace
