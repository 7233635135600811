// One whole run of the program on a console device: start-up, the main menu, the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "text/charset.h"

// Runs the program with the command-line arguments (without the program name) on device and
// returns the exit code. Never calls exit(): every way out returns here. When the run ends
// otherwise than by the user (the device's input ended: a hang-up, a signal; or an exception)
// while the editor holds unsaved changes, they are kept beside the tag file as NAME.SAV first, and
// `notice` receives a line for the user saying where (or that they could not be kept); "" when
// there was nothing to keep. A run stopped at start-up gives the message that stopped it, which
// the console no longer shows. An exception other than InputEnded goes on to the caller after that.
// `encoding`, when given, is the encoding every tag file is read in (--encoding), instead of the
// one its bytes show.
int RunRavuzer(ConsoleDevice& device, const std::vector<std::string>& args, std::string& notice,
               std::optional<NamedEncoding> encoding = std::nullopt);
// The same, without the notice.
int RunRavuzer(ConsoleDevice& device, const std::vector<std::string>& args);
