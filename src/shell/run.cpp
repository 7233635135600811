#include "shell/run.h"

int RunRavuzer(ConsoleDevice&, const std::vector<std::string>&) { return 0; }
