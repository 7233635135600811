/*
 * Builds the text of a tag file by joining randomly picked words from fixed tables, and writes it
 * to disk if asked. A seeded generator drives one set of templates, which send their words to an
 * output type that either appends them to a string or only adds up their lengths. The public
 * functions rest on both outputs seeing the same words: the text is made by a counting pass and
 * then a filling pass, and the counted size alone tells whether a file on disk can stay. Each pass
 * starts a new generator from a constant seed, so no state is carried between calls.
 */
#include "taggen.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace {

// A small fixed-seed generator, so that every run makes the same file.
struct SplitMix {
  // The whole state of the generator: two generators with equal state give the same sequence from
  // there on.
  uint64_t state;
  uint64_t Next() {
    // The state moves on by a fixed odd step and wraps modulo 2^64, which is well defined for
    // unsigned numbers. The lines below scramble only the copy in z, so the sequence of states
    // stays a plain count by that step.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Takes exactly one number from the generator, whatever the table's size. The view returned
  // points into the table's string literals, so it stays valid for the whole run.
  template <std::size_t N>
  std::string_view Pick(const std::array<std::string_view, N>& words) {
    return words[Next() % N];
  }
};

// Words are picked by index, so moving, adding or removing an entry here or in the tables below
// changes the generated bytes. The declared size has to follow the entries: with too few, the rest
// would be empty views and would be picked as empty words; with too many, the code does not
// compile.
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
// A \x escape takes in every hex digit that follows it, so the character after one matters: in
// "caf\x82 au lait" the space ends the escape, while an "a" directly behind it would become part
// of the number.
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

// The same kind of sayings for a UTF-8 file (the verbs and actions are those above): accented
// letters in most of them, and now and then a wide character (CJK, an emoji) that takes two
// columns.
constexpr std::array<std::string_view, 16> kOpeningsUtf8 = {"A wise man once said",
                                                            "Ma grand-m\u00e8re disait toujours",
                                                            "Never forget that",
                                                            "Remember,",
                                                            "Wie das Sprichwort sagt,",
                                                            "Rumour has it that",
                                                            "Se\u00f1or Smith insists",
                                                            "Every programmer knows",
                                                            "They say",
                                                            "\u00c0 mon avis,",
                                                            "Legend has it that",
                                                            "Confucius (\u5b54\u5b50) never said",
                                                            "Mrs. Smyth swears",
                                                            "History teaches us",
                                                            "The manual says",
                                                            "Only fools believe"};
constexpr std::array<std::string_view, 24> kSubjectsUtf8 = {
    "a cat",         "the early bird",    "a rolling stone",
    "every cloud",   "a watched pot",     "the pen",
    "a smith",       "my modem",          "the compiler",
    "a penny saved", "the keyboard",      "an apple a day",
    "the caf\u00e9", "a blacksmith",      "time",
    "the sysop",     "a good tagline",    "the printer",
    "a bug",         "the \u00fcber-BBS", "coffee \u2615",
    "a byte",        "the mouse",         "a caf\u00e9 au lait"};
constexpr std::array<std::string_view, 12> kEndingsUtf8 = {".",
                                                           "!",
                                                           "\u2026",
                                                           "?",
                                                           " \u263a",
                                                           ". Really.",
                                                           " \u2013 honest!",
                                                           ". \u00a3 2 only.",
                                                           ". Or so I hear.",
                                                           " \U0001F600",
                                                           ". Film at 11.",
                                                           "."};
constexpr std::array<std::string_view, 16> kSourcesUtf8 = {
    "Mark Twain",         "my sysop",
    "Anonymous",          "Grandpa Smith",
    "the Fido FAQ",       "Murphy",
    "a fortune cookie",   "Dr. Sch\u00f6ne",
    "Captain Obvious",    "the help file",
    "Tante \u00c9dith",   "Ben Franklin (almost)",
    "Socrates, probably", "\u5c71\u7530\u3055\u3093",
    "the README",         "Jos\u00e9 at the BBS"};

// The word tables and line end of a kind of file.
struct Words {
  const std::array<std::string_view, 16>& openings;
  const std::array<std::string_view, 24>& subjects;
  const std::array<std::string_view, 20>& verbs;
  const std::array<std::string_view, 24>& actions;
  const std::array<std::string_view, 12>& endings;
  const std::array<std::string_view, 16>& sources;
  std::string_view lineEnd;
};
const Words kCp437Words{kOpenings, kSubjects, kVerbs, kActions, kEndings, kSources, "\r\n"};
const Words kUtf8Words{kOpeningsUtf8, kSubjectsUtf8, kVerbs, kActions,
                       kEndingsUtf8,  kSourcesUtf8,  "\n"};

// Where the generator's bytes go: into a text, or only counted.
struct TextOut {
  // Refers to the caller's string, which must outlive this object.
  std::string& text;
  void Put(std::string_view words) { text += words; }
  // The words with a first letter capitalised, to open a sentence.
  void PutCapitalised(std::string_view words) {
    // The old length is the index of the first byte about to be added. If words is empty, that
    // index reads the string's closing zero, which is no letter, so nothing changes.
    const std::size_t at = text.size();
    text += words;
    // Only ASCII a to z is changed, by 32: "a cat" (97) becomes "A cat" (65). One byte replaces
    // one byte, so the length stays what the counting output adds up.
    if (text[at] >= 'a' && text[at] <= 'z') text[at] = static_cast<char>(text[at] - 32);
  }
};
struct CountOut {
  int64_t bytes = 0;
  void Put(std::string_view words) { bytes += static_cast<int64_t>(words.size()); }
  // Capitalising never changes a length, so the plain count is right here too.
  void PutCapitalised(std::string_view words) { Put(words); }
};

// Out needs Put and PutCapitalised, and nothing it does may influence the numbers drawn; otherwise
// the counted size and the text would differ. With lines at zero or below nothing is put.
template <class Out>
void GenerateSayings(int64_t lines, const Words& words, Out& out) {
  // Made anew in each call, which is what lets a second pass repeat the first one word for word.
  SplitMix rng{0x5EED5EEDull};
  for (int64_t i = 0; i < lines; ++i) {
    // About one saying in seven is short enough to take a longer replacement inside the editor's
    // 50-character limit; the rest are long, so that the lines average about 93 bytes.
    if (rng.Next() % 7 == 0) {
      // A short saying has four picks, such as "A cat never boils over." with 23 bytes before the
      // line end. Each pick stands in a statement of its own, which fixes the order of the draws;
      // as arguments of one call their order would be up to the compiler.
      out.PutCapitalised(rng.Pick(words.subjects));
      out.Put(" ");
      out.Put(rng.Pick(words.verbs));
      out.Put(" ");
      out.Put(rng.Pick(words.actions));
      out.Put(rng.Pick(words.endings));
      out.Put(words.lineEnd);
      continue;
    }
    out.Put(rng.Pick(words.openings));
    out.Put(" ");
    out.Put(rng.Pick(words.subjects));
    out.Put(" ");
    out.Put(rng.Pick(words.verbs));
    out.Put(" ");
    out.Put(rng.Pick(words.actions));
    out.Put(" and ");
    // Drawn independently of the first verb and action, so a saying may repeat them.
    out.Put(rng.Pick(words.verbs));
    out.Put(" ");
    out.Put(rng.Pick(words.actions));
    out.Put(rng.Pick(words.endings));
    // Remainders 1 and 2 add a source, so about two long sayings in three have one. The test takes
    // a number even when no source follows.
    if (rng.Next() % 3 != 0) {
      out.Put(" -- ");
      out.Put(rng.Pick(words.sources));
    }
    out.Put(words.lineEnd);
  }
}

// Sayings of one letter each.
template <class Out>
void GenerateTiny(int64_t lines, Out& out) {
  SplitMix rng{0x7177ull};
  for (int64_t i = 0; i < lines; ++i) {
    // The remainder 0 to 25 gives a to z. The array has no closing zero, so sizeof is 3, exactly
    // the bytes of the line. It lives for one round only, so Put must be done with the view when
    // it returns.
    const char saying[] = {static_cast<char>('a' + rng.Next() % 26), '\r', '\n'};
    out.Put(std::string_view(saying, sizeof saying));
  }
}

template <class Out>
void Generate(int64_t lines, TagKind kind, Out& out) {
  // A new kind needs its case here: without one nothing is put, and both the size and the text
  // come out empty.
  switch (kind) {
    case TagKind::kCp437:
      return GenerateSayings(lines, kCp437Words, out);
    case TagKind::kUtf8:
      return GenerateSayings(lines, kUtf8Words, out);
    case TagKind::kTiny:
      return GenerateTiny(lines, out);
  }
}

}  // namespace

std::string GenerateTagText(int64_t lines, TagKind kind) {
  CountOut count;
  Generate(lines, kind, count);
  std::string text;
  // The first pass gives the exact size, so the string gets its memory once and does not grow, and
  // copy itself, during the second.
  text.reserve(static_cast<std::size_t>(count.bytes));
  TextOut out{text};
  Generate(lines, kind, out);
  return text;
}

// Runs the whole generator, so its time grows with lines, but it holds no text.
int64_t GeneratedTagSize(int64_t lines, TagKind kind) {
  CountOut count;
  Generate(lines, kind, count);
  return count.bytes;
}

bool EnsureTagFile(const std::string& path, int64_t lines, TagKind kind) {
  struct stat st {};
  // The order matters: st is filled in only if stat succeeds, and the counting pass is skipped
  // when there is no file. The content is not compared. A file cut short by a failed write has
  // another size and is written again at the next call.
  if (stat(path.c_str(), &st) == 0 && st.st_size == GeneratedTagSize(lines, kind)) return true;
  const std::string text = GenerateTagText(lines, kind);
  // Binary mode keeps the line ends as generated, so that the size on disk equals the counted one;
  // an existing file is emptied first.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The close comes first in the condition so that it also happens after a short write. Its result
  // counts, since buffered bytes may reach the disk, and fail to, only then.
  return std::fclose(f) == 0 && ok;
}
