/*
 * Holds the one console of the run, which a scope replaces with a fresh one and later restores, so
 * nested scopes must end innermost first.
 */
#include "console/console.h"

namespace {
Console gConsole;
}

Console& TheConsole() {
  return gConsole;
}

ConsoleScope::ConsoleScope(ConsoleDevice& device) : saved_(gConsole) {
  gConsole = Console{};
  gConsole.device = &device;
}

ConsoleScope::~ConsoleScope() {
  gConsole = saved_;
}

void PresentScreen() {
  Console& c = gConsole;
  if (c.device) c.device->Present(c.video);
}

bool SetTerminalClipboard(std::string_view utf8) {
  Console& c = gConsole;
  return c.device != nullptr && c.device->SetClipboard(utf8);
}
