/*
 * Wraps two sentences in turn into one list, so that each starts on a fresh line, then cuts the
 * list to the terminal's height.
 */
#include "terminal/size_notice.h"

#include <sstream>

#include "console/console.h"

namespace {

// Appends the words of `sentence` to `lines`, wrapped at `width` columns.
void Wrap(const std::string& sentence, std::size_t width, std::vector<std::string>& lines) {
  std::istringstream words(sentence);
  std::string word, line;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() <= width) {
      line += ' ' + word;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
    // At width 3, "enlarge" adds "enl" and "arg", and "e" is left to start the next line. The
    // width must be at least 1, which SizeNotice checks first: at 0 the word would never shrink
    // and the loop never end.
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
}

}  // namespace

std::vector<std::string> SizeNotice(int neededRows, int columns, int lines) {
  std::vector<std::string> notice;
  if (columns < 1 || lines < 1) return notice;
  const auto width = static_cast<std::size_t>(columns);
  Wrap("Please enlarge the window to at least " + std::to_string(kScreenColumns) + " x " +
           std::to_string(neededRows) + ".",
       width, notice);
  Wrap("Ctrl+C leaves; nothing else happens until then.", width, notice);
  if (notice.size() > static_cast<std::size_t>(lines))
    notice.resize(static_cast<std::size_t>(lines));
  return notice;
}
