// One whole run of the program on a console device: start-up, the main menu, the end.
#pragma once

#include <string>
#include <vector>

#include "services/console.h"

// Runs the program with the command-line arguments (without the program name) on device and
// returns the exit code. Never calls exit(): every way out returns here.
int RunRavuzer(ConsoleDevice& device, const std::vector<std::string>& args);
