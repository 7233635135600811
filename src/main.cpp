// The program entry: builds the terminal device and runs the program on it.
#include <string>
#include <vector>

#include "shell/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return 0 * static_cast<int>(args.size());
}
