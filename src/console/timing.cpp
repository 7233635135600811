#include "console/timing.h"

#include <cstdint>

#include "console/console.h"

namespace {

// The BIOS clock runs at 18.2 ticks a second: tick = ms * 182 / 10000.
constexpr int64_t kTicksPer10s = 182;
constexpr int64_t kMsPer10s = 10000;

int64_t NowMs() {
  ConsoleDevice* device = TheConsole().device;
  return device ? device->NowMs() : 0;
}

// The first millisecond at which the counter reads `tick`.
int64_t TickStartMs(int64_t tick) {
  return (tick * kMsPer10s + kTicksPer10s - 1) / kTicksPer10s;
}

}  // namespace

int64_t TickCount() {
  return NowMs() * kTicksPer10s / kMsPer10s;
}

void WaitTicks(int n) {
  ConsoleDevice* device = TheConsole().device;
  if (n <= 0 || !device) return;
  PresentScreen();
  // Counting ticks rather than observed changes keeps a late wake-up from stretching the wait.
  int64_t target = TickCount() + n;
  for (int64_t tick = TickCount(); tick < target; tick = TickCount()) {
    int64_t ms = TickStartMs(tick + 1) - NowMs();
    device->SleepMs(static_cast<int>(ms < 1 ? 1 : ms));
  }
}

void Tone(int freq, int ticks) {
  // The frequency is a 16-bit word read as unsigned: a negative one is a very high tone.
  uint16_t hz = static_cast<uint16_t>(freq);
  if (hz < 37) return;
  if (ConsoleDevice* device = TheConsole().device) device->Beep(hz, ticks);
  WaitTicks(ticks);
}

void Bell() {
  if (ConsoleDevice* device = TheConsole().device) device->Beep(0, 0);
}
