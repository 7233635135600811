// The console device of the tests: scripted keys and pointer events in, the grid kept for
// inspection, a virtual clock that moves only when the program waits, and a record of tones.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

class MemoryDevice : public ConsoleDevice {
 public:
  // What arrives together at one wait of the program.
  struct Step {
    std::vector<PcKey> keys;
    std::vector<std::string> pastes{};  // the text of each paste key (kScanPaste) in keys, in order
    int pointerRow = 0;                 // the cell a button event reported the pointer at (0: none)
    int pointerCol = 0;
    int wheelSteps = 0;
    int leftReleases = 0;
    int rightReleases = 0;
    int resizeTo = 0;              // the display's rows become this (0: no resize)
    std::function<void()> action;  // run when the step is delivered (to change files meanwhile)
  };
  struct ToneRecord {
    int frequencyHz;
    int ticks;
    bool operator==(const ToneRecord&) const = default;
  };

  explicit MemoryDevice(int rows = 25, bool color = true, bool pointer = true)
      : rows_(rows), color_(color), pointer_(pointer) {}

  // Script building: each call adds one step, delivered at the program's next wait for input.
  MemoryDevice& Key(char ch);
  MemoryDevice& Keys(std::string_view text);       // one step per character
  MemoryDevice& Ext(uint8_t scanCode);             // an extended key
  MemoryDevice& Text(std::string_view utf8);       // typed as text, one step per character
  MemoryDevice& Paste(std::string_view utf8);      // pasted, as a terminal's bracketed paste
  MemoryDevice& Click(int button);                 // a release of button 0 (left) or 1 (right)
  MemoryDevice& ClickBoth();                       // both buttons released together
  MemoryDevice& PointAt(int row, int col);         // a button pressed with the pointer there
  MemoryDevice& ClickAt(int row, int col);         // the left button released there
  MemoryDevice& Wheel(int steps);                  // the wheel turned (down positive)
  MemoryDevice& Do(std::function<void()> action);  // runs at that wait; delivers no input
  MemoryDevice& Resize(int rows);                  // the display now has this many rows
  MemoryDevice& Add(Step step);
  bool ScriptDone() const { return script_.empty(); }

  void SetAvailableRows(int rows) { rows_ = rows; }

  // Records.
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  int Presents() const { return presents_; }
  // The grid as it was at every Present (unless recording was turned off, as long runs do).
  const std::vector<VideoMemory>& Frames() const { return frames_; }
  void RecordFrames(bool on) { recordFrames_ = on; }

  int AvailableRows() override { return rows_; }
  bool HasColor() override { return color_; }
  bool HasPointer() override { return pointer_; }
  void Present(const VideoMemory& video) override;
  // Delivers the next step only when the program blocks (maxWaitMs > 0); throws InputEnded
  // with exit code kScriptEndedExitCode when the script has run out then.
  void Pump(InputQueue& input, int maxWaitMs) override;
  int64_t NowMs() override { return nowMs_; }
  void SleepMs(int ms) override { nowMs_ += ms > 0 ? ms : 0; }
  void Beep(int frequencyHz, int ticks) override { tones_.push_back({frequencyHz, ticks}); }
  // Records the text, as a terminal that takes the clipboard sequence would.
  bool SetClipboard(std::string_view utf8) override {
    clipboard_.emplace_back(utf8);
    return true;
  }
  const std::vector<std::string>& Clipboard() const { return clipboard_; }

  static constexpr int kScriptEndedExitCode = 86;

 private:
  int rows_;
  bool color_;
  bool pointer_;
  int64_t nowMs_ = 0;
  int presents_ = 0;
  std::vector<VideoMemory> frames_;
  bool recordFrames_ = true;
  std::deque<Step> script_;
  std::vector<ToneRecord> tones_;
  std::vector<std::string> clipboard_;
};
