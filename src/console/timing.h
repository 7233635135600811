// Sound and timing on the clock tick of about 1/18.2 s.
#pragma once

#include <cstdint>

// The tick counter: ticks of 1/18.2 s since the device's clock started.
int64_t TickCount();
// Returns at once for n <= 0; otherwise waits until the tick counter has changed n times (between
// n - 1 and n ticks). The grid is presented before the wait.
void WaitTicks(int n);
// Sounds freq Hz for WaitTicks(ticks); a frequency below 37 (taken as unsigned) makes no sound and
// returns at once.
void Tone(int freq, int ticks);
// The plain bell (the editor's refusal sound).
void Bell();
