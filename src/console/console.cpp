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
