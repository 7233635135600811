/*
 * Replays scripted input through the console device interface. The builder methods append steps to
 * the back of script_, and a Pump that may block takes one from the front and merges it into the
 * InputQueue, so input arrives in script order. Waiting past the last step throws, which ends a
 * program that would otherwise wait forever.
 */
#include "console/memory_device.h"

#include "text/cp437.h"
#include "text/text.h"

MemoryDevice& MemoryDevice::Add(Step step) {
  script_.push_back(std::move(step));
  return *this;
}

MemoryDevice& MemoryDevice::Key(char ch) {
  Step step;
  step.keys.push_back(PcKey{static_cast<uint8_t>(ch), 0});
  return Add(std::move(step));
}

MemoryDevice& MemoryDevice::Keys(std::string_view text) {
  for (char ch : text) Key(ch);
  return *this;
}

MemoryDevice& MemoryDevice::Ext(uint8_t scanCode) {
  Step step;
  step.keys.push_back(PcKey{0, scanCode});
  return Add(std::move(step));
}

MemoryDevice& MemoryDevice::Paste(std::string_view utf8) {
  Step step;
  step.keys.push_back(PcKey{0, kScanPaste, 0});
  // Travels in the same step as its key, so the text is already queued when the key is read.
  step.pastes.emplace_back(utf8);
  return Add(std::move(step));
}

MemoryDevice& MemoryDevice::Text(std::string_view utf8) {
  for (std::size_t at = 0; at < utf8.size();) {
    std::size_t length = 0;
    const char32_t codePoint = DecodeUtf8(utf8, at, length);
    at += length;
    uint8_t byte = 0;
    const bool printable = UnicodeToCp437(codePoint, byte) && byte >= 32;
    Step step;
    // The code point is kept even without a character code: the arrow of code 27 is below 32, so
    // it arrives with charCode 0 and its text.
    step.keys.push_back(PcKey{printable ? byte : uint8_t{0}, 0, codePoint});
    Add(std::move(step));
  }
  return *this;
}

MemoryDevice& MemoryDevice::Click(int button) {
  Step step;
  (button == 0 ? step.leftReleases : step.rightReleases) = 1;
  return Add(step);
}

MemoryDevice& MemoryDevice::ClickBoth() {
  Step step;
  step.leftReleases = step.rightReleases = 1;
  return Add(step);
}

MemoryDevice& MemoryDevice::PointAt(int row, int col) {
  Step step;
  step.pointerRow = row;
  step.pointerCol = col;
  return Add(step);
}

MemoryDevice& MemoryDevice::ClickAt(int row, int col) {
  Step step;
  step.pointerRow = row;
  step.pointerCol = col;
  step.leftReleases = 1;
  return Add(step);
}

MemoryDevice& MemoryDevice::Wheel(int steps) {
  Step step;
  step.wheelSteps = steps;
  return Add(step);
}

MemoryDevice& MemoryDevice::Resize(int rows) {
  Step step;
  step.resizeTo = rows;
  return Add(step);
}

MemoryDevice& MemoryDevice::Do(std::function<void()> action) {
  Step step;
  step.action = std::move(action);
  return Add(std::move(step));
}

void MemoryDevice::Present(const VideoMemory& video) {
  ++presents_;
  if (recordFrames_) frames_.push_back(video);
}

void MemoryDevice::Pump(InputQueue& input, int maxWaitMs) {
  if (maxWaitMs <= 0) return;
  if (script_.empty()) throw InputEnded("the key script ran out", kScriptEndedExitCode);
  // Removed before the action runs, so ScriptDone is already true during the last step's action.
  Step step = std::move(script_.front());
  script_.pop_front();
  // Runs before the step's input is queued, so its changes are in place when the program reads
  // that input.
  if (step.action) step.action();
  for (PcKey key : step.keys) input.keys.push_back(key);
  for (std::string& text : step.pastes) input.pastes.push_back(std::move(text));
  // A step without a cell leaves an earlier unread report standing.
  if (step.pointerRow != 0 || step.pointerCol != 0) {
    input.pointerRow = step.pointerRow;
    input.pointerCol = step.pointerCol;
  }
  // Adds to what is unread: two steps of 1 delivered before a read count as 2.
  input.wheelSteps += step.wheelSteps;
  if (step.resizeTo != 0) {
    rows_ = step.resizeTo;
    input.resized = true;
  }
  input.releases[0] += step.leftReleases;
  input.releases[1] += step.rightReleases;
  // A delivered step costs 1 ms of virtual time, whatever maxWaitMs allows.
  nowMs_ += 1;
}
