// gentags [--utf8 | --tiny] LINES PATH: writes a generated tag file of LINES sayings to PATH:
// CP437 with CR LF, or with --utf8 UTF-8 with LF, or with --tiny sayings of one byte each.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "taggen.h"

int main(int argc, char** argv) {
  TagKind kind = TagKind::kCp437;
  int first = 1;
  if (argc == 4 && std::string(argv[1]) == "--utf8") kind = TagKind::kUtf8;
  if (argc == 4 && std::string(argv[1]) == "--tiny") kind = TagKind::kTiny;
  if (argc == 4) first = 2;
  if (argc - first != 2 || (argc == 4 && kind == TagKind::kCp437)) {
    std::fprintf(stderr, "usage: gentags [--utf8 | --tiny] LINES PATH\n");
    return 2;
  }
  long long lines = std::atoll(argv[first]);
  if (lines < 0 || !EnsureTagFile(argv[first + 1], lines, kind)) {
    std::fprintf(stderr, "gentags: cannot write %s\n", argv[first + 1]);
    return 1;
  }
  return 0;
}
