#include "taggen.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string_view>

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

constexpr std::array<std::string_view, 16> kOpenings = {"A wise man once said",
                                                        "My grandmother always told me",
                                                        "Never forget that",
                                                        "Remember,",
                                                        "As the old saying goes,",
                                                        "Rumour has it that",
                                                        "Mr. Smith insists",
                                                        "Every programmer knows",
                                                        "They say",
                                                        "In my experience",
                                                        "Legend has it that",
                                                        "Confucius never said",
                                                        "Mrs. Smyth swears",
                                                        "History teaches us",
                                                        "The manual says",
                                                        "Only fools believe"};
constexpr std::array<std::string_view, 24> kSubjects = {
    "a cat",           "the early bird", "a rolling stone",
    "every cloud",     "a watched pot",  "the pen",
    "a smith",         "my modem",       "the compiler",
    "a penny saved",   "the keyboard",   "an apple a day",
    "the floppy disk", "a blacksmith",   "time",
    "the sysop",       "a good tagline", "the printer",
    "a bug",           "the BBS",        "coffee",
    "a byte",          "the mouse",      "a caf\x82 au lait"};
constexpr std::array<std::string_view, 20> kVerbs = {
    "never",    "always", "sometimes", "quietly", "happily", "rarely", "proudly",
    "secretly", "slowly", "loudly",    "gladly",  "boldly",  "calmly", "wisely",
    "badly",    "oddly",  "nearly",    "truly",   "barely",  "freely"};
constexpr std::array<std::string_view, 24> kActions = {"gathers moss",
                                                       "boils over",
                                                       "crashes at midnight",
                                                       "eats the homework",
                                                       "beats the sword",
                                                       "keeps the doctor away",
                                                       "forgets to save",
                                                       "dials the wrong number",
                                                       "prints in Klingon",
                                                       "compiles on Fridays",
                                                       "loses its silver lining",
                                                       "runs out of RAM",
                                                       "reboots for fun",
                                                       "writes the best tags",
                                                       "smiths the iron",
                                                       "catches the worm",
                                                       "hangs up on you",
                                                       "counts to 65535",
                                                       "reads the fine print",
                                                       "chases the cursor",
                                                       "sings in C major",
                                                       "divides by zero",
                                                       "outlives the warranty",
                                                       "smells of toner"};
constexpr std::array<std::string_view, 12> kEndings = {".",
                                                       "!",
                                                       "...",
                                                       "?",
                                                       " \x01",
                                                       ". Really.",
                                                       " - honest!",
                                                       ". \x9C 2 only.",
                                                       ". Or so I hear.",
                                                       " \x03",
                                                       ". Film at 11.",
                                                       "."};

constexpr std::array<std::string_view, 16> kSources = {
    "Mark Twain",         "my sysop",      "Anonymous",        "Grandpa Smith",
    "the Fido FAQ",       "Murphy",        "a fortune cookie", "Dr. Smythe",
    "Captain Obvious",    "the help file", "Aunt Edna",        "Ben Franklin (almost)",
    "Socrates, probably", "a tired admin", "the README",       "Jos\x82 at the BBS"};

// Where the generator's bytes go: into a text, or only counted.
struct TextOut {
  std::string& text;
  void Put(std::string_view words) { text += words; }
  // The words with a first letter capitalised, to open a sentence.
  void PutCapitalised(std::string_view words) {
    const std::size_t at = text.size();
    text += words;
    if (text[at] >= 'a' && text[at] <= 'z') text[at] = static_cast<char>(text[at] - 32);
  }
};
struct CountOut {
  int64_t bytes = 0;
  void Put(std::string_view words) { bytes += static_cast<int64_t>(words.size()); }
  void PutCapitalised(std::string_view words) { Put(words); }
};

template <class Out>
void Generate(int64_t lines, Out& out) {
  SplitMix rng{0x5EED5EEDull};
  for (int64_t i = 0; i < lines; ++i) {
    // About one saying in seven is short enough to take a longer replacement inside the editor's
    // 50-character limit; the rest are long, so that the lines average about 93 bytes.
    if (rng.Next() % 7 == 0) {
      out.PutCapitalised(rng.Pick(kSubjects));
      out.Put(" ");
      out.Put(rng.Pick(kVerbs));
      out.Put(" ");
      out.Put(rng.Pick(kActions));
      out.Put(rng.Pick(kEndings));
      out.Put("\r\n");
      continue;
    }
    out.Put(rng.Pick(kOpenings));
    out.Put(" ");
    out.Put(rng.Pick(kSubjects));
    out.Put(" ");
    out.Put(rng.Pick(kVerbs));
    out.Put(" ");
    out.Put(rng.Pick(kActions));
    out.Put(" and ");
    out.Put(rng.Pick(kVerbs));
    out.Put(" ");
    out.Put(rng.Pick(kActions));
    out.Put(rng.Pick(kEndings));
    if (rng.Next() % 3 != 0) {
      out.Put(" -- ");
      out.Put(rng.Pick(kSources));
    }
    out.Put("\r\n");
  }
}

}  // namespace

std::string GenerateTagText(int64_t lines) {
  CountOut count;
  Generate(lines, count);
  std::string text;
  text.reserve(static_cast<std::size_t>(count.bytes));
  TextOut out{text};
  Generate(lines, out);
  return text;
}

int64_t GeneratedTagSize(int64_t lines) {
  CountOut count;
  Generate(lines, count);
  return count.bytes;
}

bool EnsureTagFile(const std::string& path, int64_t lines) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_size == GeneratedTagSize(lines)) return true;
  const std::string text = GenerateTagText(lines);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}
