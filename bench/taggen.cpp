#include "taggen.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <sys/stat.h>

namespace {

// A small fixed-seed generator, so that every run makes the same file.
struct SplitMix {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  template <std::size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& words) {
    return words[Next() % N];
  }
};

constexpr std::array<std::string_view, 16> kOpenings = {
    "A wise man once said", "My grandmother always told me", "Never forget that",
    "Remember,",           "As the old saying goes,",        "Rumour has it that",
    "Mr. Smith insists",   "Every programmer knows",         "They say",
    "In my experience",    "Legend has it that",             "Confucius never said",
    "Mrs. Smyth swears",   "History teaches us",             "The manual says",
    "Only fools believe"};
constexpr std::array<std::string_view, 24> kSubjects = {
    "a cat",        "the early bird", "a rolling stone", "every cloud",  "a watched pot",
    "the pen",      "a smith",        "my modem",        "the compiler", "a penny saved",
    "the keyboard", "an apple a day", "the floppy disk", "a blacksmith", "time",
    "the sysop",    "a good tagline", "the printer",     "a bug",        "the BBS",
    "coffee",       "a byte",         "the mouse",       "a caf\x82 au lait"};
constexpr std::array<std::string_view, 20> kVerbs = {
    "never",    "always", "sometimes", "quietly", "happily",  "rarely",  "proudly",
    "secretly", "slowly", "loudly",    "gladly",  "boldly",   "calmly",  "wisely",
    "badly",    "oddly",  "nearly",    "truly",   "barely",   "freely"};
constexpr std::array<std::string_view, 24> kActions = {
    "gathers moss",      "boils over",          "crashes at midnight",  "eats the homework",
    "beats the sword",   "keeps the doctor away", "forgets to save",    "dials the wrong number",
    "prints in Klingon", "compiles on Fridays", "loses its silver lining", "runs out of RAM",
    "reboots for fun",   "writes the best tags", "smiths the iron",     "catches the worm",
    "hangs up on you",   "counts to 65535",     "reads the fine print", "chases the cursor",
    "sings in C major",  "divides by zero",     "outlives the warranty", "smells of toner"};
constexpr std::array<std::string_view, 12> kEndings = {
    ".", "!", "...", "?", " \x01", ". Really.", " - honest!", ". \x9C 2 only.",
    ". Or so I hear.", " \x03", ". Film at 11.", "."};

}  // namespace

std::string GenerateTagText(int64_t lines) {
  SplitMix rng{0x5EED5EEDull};
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 94);
  for (int64_t i = 0; i < lines; ++i) {
    text += rng.Pick(kOpenings);
    text += ' ';
    text += rng.Pick(kSubjects);
    text += ' ';
    text += rng.Pick(kVerbs);
    text += ' ';
    text += rng.Pick(kActions);
    if (rng.Next() % 2 == 0) {
      text += " and ";
      text += rng.Pick(kVerbs);
      text += ' ';
      text += rng.Pick(kActions);
    }
    text += rng.Pick(kEndings);
    text += "\r\n";
  }
  return text;
}

bool EnsureTagFile(const std::string& path, int64_t lines) {
  std::string text = GenerateTagText(lines);
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_size == static_cast<off_t>(text.size())) return true;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}
