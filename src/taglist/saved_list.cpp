/*
 * Builds the functions that write a tag list to an open file descriptor, and counts beforehand the
 * bytes of a plain save. That save and the count share two tests, where the placeholders at the
 * end begin and whether the banner alone remains, so both must go on using them alike. The save
 * with added text applies neither test: its caller gives the number of entries. The writers read
 * the list only when they run.
 */
#include "taglist/saved_list.h"

#include <cerrno>

#include "files/files.h"
#include "taglist/tagfile.h"
#include "text/charset.h"

namespace {

// The entries a save keeps: the list without the placeholders at its end.
std::size_t KeptEntries(const TagList& list) {
  // Entries count from 1, so the result is both a count and the last kept index: of five entries
  // with placeholders at 4 and 5, it is 3.
  std::size_t kept = list.Capacity();
  while (kept > 0 && list.Get(kept) == kPlaceholder) --kept;
  return kept;
}

// A list of nothing but placeholders (its first entry empty once they are dropped) is saved as
// the banner line alone.
bool SavedAsBanner(std::size_t kept, const TagList& list) {
  return kept == 0 || (kept == 1 && list.Get(1).empty());
}

}  // namespace

ContentWriter SavedListWriter(const TagList& list, const std::string& banner) {
  return [&list, &banner](int fd) {
    const std::size_t kept = KeptEntries(list);
    if (SavedAsBanner(kept, list)) {
      const std::string line = banner + std::string(LineEndBytes(list.format));
      return WriteAllBytes(fd, line.data(), line.size());
    }
    const int written = WriteTagLines(list, kept, [fd](const char* bytes, std::size_t size) {
      return WriteAllBytes(fd, bytes, size);
    });
    // The writer's own refusal of a character the file's charset has not comes as EILSEQ.
    return written == EILSEQ ? int{kErrNotInCharset} : written;
  };
}

int64_t SavedListBytes(const TagList& list, const std::string& banner) {
  const std::size_t kept = KeptEntries(list);
  const auto lineEnd = static_cast<int64_t>(LineEndBytes(list.format).size());
  if (SavedAsBanner(kept, list)) return static_cast<int64_t>(banner.size()) + lineEnd;
  // Empty entries at the end add nothing, but one between sayings still counts its line end: "ab",
  // "", "c", "" with a two-byte line end gives last = 3 and 3 + 6 = 9 bytes.
  std::size_t last = kept;
  while (last > 0 && list.Get(last).empty()) --last;
  int64_t bytes = 0;
  for (std::size_t i = 1; i <= last; ++i)
    bytes += static_cast<int64_t>(list.Get(i).size()) + lineEnd;
  return bytes;
}

ContentWriter ListAndAddedWriter(const TagList& list, std::size_t entries, AddedText added) {
  return [&list, entries, added = std::move(added)](int fd) {
    const TagBytesSink toFile = [fd](const char* bytes, std::size_t size) {
      return WriteAllBytes(fd, bytes, size);
    };
    if (list.format.charset.empty()) {
      const int written = WriteHeldTagLines(list, entries, toFile);
      return written != 0 ? written : added([&](std::string_view piece) {
        return toFile(piece.data(), piece.size());
      });
    }
    CharsetWriter writer(list.format.charset);
    std::string converted;
    char32_t refused = 0;
    const TagBytesSink inCharset = [&](const char* bytes, std::size_t size) {
      if (!writer.Convert({bytes, size}, converted, refused)) return int{kErrNotInCharset};
      return converted.empty() ? 0 : toFile(converted.data(), converted.size());
    };
    int written = WriteHeldTagLines(list, entries, inCharset);
    if (written == 0)
      written =
          added([&](std::string_view piece) { return inCharset(piece.data(), piece.size()); });
    if (written != 0) return written;
    // Output the converter still holds back comes out here, so this must follow the last added
    // piece.
    writer.Finish(converted);
    return converted.empty() ? 0 : toFile(converted.data(), converted.size());
  };
}
