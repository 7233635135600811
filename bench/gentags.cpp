// gentags LINES PATH: writes a generated tag file of LINES sayings to PATH.
#include <cstdio>
#include <cstdlib>

#include "taggen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gentags LINES PATH\n");
    return 2;
  }
  long long lines = std::atoll(argv[1]);
  if (lines < 0 || !EnsureTagFile(argv[2], lines)) {
    std::fprintf(stderr, "gentags: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
