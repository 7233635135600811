#include "console/mouse.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/keyboard.h"

namespace {

void PumpNow() {
  Console& c = TheConsole();
  if (c.device) c.device->Pump(c.input, 0);
}

int Clamp(int value, int low, int high) {
  return std::max(low, std::min(value, high));
}

void KeepWithinLimits(PointerState& p) {
  p.row = Clamp(p.row, p.top, p.bottom);
  p.col = Clamp(p.col, p.left, p.right);
}

// Takes the pointer's cell the device has reported. A driver tracks the pointer as it goes, so
// whatever reads the pointer takes the pending report first.
void TakeReport() {
  PumpNow();
  Console& c = TheConsole();
  PointerState& p = c.pointer;
  if (c.input.pointerRow > 0 && c.input.pointerCol > 0) {
    p.row = c.input.pointerRow;
    p.col = c.input.pointerCol;
    KeepWithinLimits(p);
  }
  c.input.pointerRow = 0;
  c.input.pointerCol = 0;
}

}  // namespace

void MouseReset(int& buttons) {
  Console& c = TheConsole();
  buttons = c.device && c.device->HasPointer() ? 2 : 0;
  PumpNow();
  c.pointer = PointerState{};
  c.input.pointerRow = 0;
  c.input.pointerCol = 0;
  c.input.wheelSteps = 0;
  c.input.releases = {0, 0};
}

void MouseGetPosition(int& row, int& col) {
  TakeReport();
  const PointerState& p = TheConsole().pointer;
  row = p.row;
  col = p.col;
}

void MouseReleases(int& left, int& right) {
  PumpNow();
  std::array<int, 2>& releases = TheConsole().input.releases;
  left = releases[0];
  right = releases[1];
  releases = {0, 0};
}

void MouseWheel(int& steps) {
  PumpNow();
  int& pending = TheConsole().input.wheelSteps;
  steps = pending;
  pending = 0;
}

void MouseSetMickeys(int, int) {}

PolledInput PollInput(int mouseOn) {
  PolledInput polled;
  Console& c = TheConsole();
  PumpNow();
  const InputQueue& in = c.input;
  bool mouseInput = in.releases[0] != 0 || in.releases[1] != 0 || in.wheelSteps != 0;
  // A resize is for the caller to see at once: the screen it waits on may no longer fit.
  if (in.keys.empty() && !in.resized && !(mouseOn && mouseInput)) {
    // Without a device nothing can ever arrive, and the caller's loop would spin for good.
    if (!c.device) throw InputEnded("no console device to poll", 1);
    PresentScreen();
    c.device->Pump(c.input, kIdleWaitMs);
  }
  PcKey pc;
  if (ReadKeyNoWait(pc)) {
    if (pc.charCode != 0) {
      polled.key = pc.charCode;
    } else {
      polled.extKey = pc.scanCode;
    }
    polled.text = pc.text;
  }
  if (mouseOn) MouseReleases(polled.leftClicks, polled.rightClicks);
  return polled;
}
