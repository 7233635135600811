// A small program on the terminal device for the end-to-end tests: shows every CP437 glyph and a
// few attributes, and reports each key, pointer report, wheel step and button release it receives.
//   rows 1-8   bytes 0-255, 32 a row
//   row 9      "ABCDEFG" in the attributes 07 1F 4E 70 9F 0F 78
//   row 10     "KEY #n c:s:t" the count of keys so far and the last key's character code, scan
//              code and text (its code point, 0 for none)
//   row 11     "PTR r c W L R" the pointer's cell at its latest report, the wheel steps and the
//              releases, summed
//   row 12     "AVAIL rows COLOR c POINTER p BLINK b ROWS r"
//   row 13     cells with characters of their own: "[", e acute, a wide CJK character, e with a
//              combining acute (a cluster), a wide emoji, ESC, CSI and NEL as code points, an
//              unknown cluster, a right half no wide character claims, a wide character cut off
//              by the cell after it, "]"
//   row 14     "W" steps it through a wide character coming and going (see kWideSteps)
//   last row   "BOTTOM" at column 1, "Z" at column 80
// It starts with 24 rows shown on a terminal of 24 lines, else 25.
// Keys that act: Q quits (exit code 0), P switches palette register 1 between 1 and 63, B
// switches blinking, C steps the cursor hidden / short at row 12 column 40 / tall, T switches
// between 25 and 50 rows, W steps row 14, X aborts.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <string>

#include "console/console.h"
#include "terminal/terminal_device.h"

namespace {

void Put(VideoMemory& video, int row, int col, const std::string& text, uint8_t attr = 0x07) {
  for (std::size_t i = 0; i < text.size() && col + static_cast<int>(i) <= kScreenColumns; ++i)
    video.cells[(row - 1) * kScreenColumns + col - 1 + static_cast<int>(i)] = {
        static_cast<uint8_t>(text[i]), attr};
}

constexpr char32_t kWide = U'\u4E2D';  // a CJK character two columns wide

// Row 14 step by step, cells 1-4 (0: its CP437 byte instead of a glyph of its own).
struct Step {
  char32_t glyphs[4];
  uint8_t bytes[4];
};
constexpr Step kWideSteps[] = {
    {{0, 0, 0, 0}, {'a', 'b', 'c', 'd'}},
    {{kWide, kGlyphWideRight, 0, 0}, {' ', ' ', 'c', 'd'}},
    {{0, kGlyphWideRight, 0, 0}, {'x', ' ', 'c', 'd'}},  // the left half overwritten alone
    {{0, kWide, kGlyphWideRight, 0}, {'y', ' ', ' ', 'd'}},
    {{kWide, kGlyphWideRight, kWide, kGlyphWideRight}, {' ', ' ', ' ', ' '}},
};

void DrawGlyphs(VideoMemory& video, int wideStep) {
  GlyphClusters& clusters = *video.clusters;
  if (clusters.texts.empty()) {
    clusters.texts.push_back(U"e\u0301");
    clusters.numbers.emplace(clusters.texts[0], 0);
  }
  const Cell row13[] = {
      {'[', 0x07, 0},
      {' ', 0x07, U'\u00E9'},
      {' ', 0x07, kWide},
      {' ', 0x07, kGlyphWideRight},
      {' ', 0x07, kGlyphCluster},
      {' ', 0x07, U'\U0001F600'},
      {' ', 0x07, kGlyphWideRight},
      {' ', 0x07, U'\u001B'},
      {' ', 0x07, U'\u009B'},
      {' ', 0x07, U'\u0085'},
      {' ', 0x07, kGlyphCluster + 99},
      {' ', 0x07, kGlyphWideRight},
      {' ', 0x07, kWide},
      {'|', 0x07, 0},
      {']', 0x07, 0},
  };
  for (std::size_t i = 0; i < std::size(row13); ++i)
    video.cells[12 * kScreenColumns + i] = row13[i];
  const Step& step = kWideSteps[wideStep];
  for (int i = 0; i < 4; ++i)
    video.cells[13 * kScreenColumns + i] = {step.bytes[i], 0x07, step.glyphs[i]};
  video.cells[13 * kScreenColumns + 4] = {'|', 0x07, 0};
}

void Draw(VideoMemory& video, TerminalDevice& device, int keyCount, PcKey last,
          const InputQueue& moved, int wideStep) {
  video.cells.fill(Cell{32, 0x07});
  for (int b = 0; b < 256; ++b)
    video.cells[(b / 32) * kScreenColumns + b % 32] = {static_cast<uint8_t>(b), 0x07};
  const uint8_t attrs[] = {0x07, 0x1F, 0x4E, 0x70, 0x9F, 0x0F, 0x78};
  for (int i = 0; i < 7; ++i)
    Put(video, 9, 1 + i, std::string(1, static_cast<char>('A' + i)), attrs[i]);
  char line[120];
  std::snprintf(line, sizeof line, "KEY #%d %d:%d:%u", keyCount, last.charCode, last.scanCode,
                static_cast<unsigned>(last.text));
  Put(video, 10, 1, line);
  std::snprintf(line, sizeof line, "PTR %d %d %d %d %d", moved.pointerRow, moved.pointerCol,
                moved.wheelSteps, moved.releases[0], moved.releases[1]);
  Put(video, 11, 1, line);
  std::snprintf(line, sizeof line, "AVAIL %d COLOR %d POINTER %d BLINK %d ROWS %d",
                device.AvailableRows(), device.HasColor() ? 1 : 0, device.HasPointer() ? 1 : 0,
                video.blink ? 1 : 0, video.displayRows);
  Put(video, 12, 1, line);
  DrawGlyphs(video, wideStep);
  Put(video, video.displayRows, 1, "BOTTOM");
  Put(video, video.displayRows, kScreenColumns, "Z");
}

int Run() {
  TerminalDevice device;
  VideoMemory video;
  video.blink = false;
  video.cursor = {12, 40, 0x26, 7};
  if (device.AvailableRows() == 24) video.displayRows = 24;
  InputQueue input, moved;
  int keyCount = 0;
  int wideStep = 0;
  PcKey last;
  for (;;) {
    Draw(video, device, keyCount, last, moved, wideStep);
    device.Present(video);
    device.Pump(input, 55);
    if (input.pointerRow != 0) {
      moved.pointerRow = input.pointerRow;
      moved.pointerCol = input.pointerCol;
    }
    moved.wheelSteps += input.wheelSteps;
    moved.releases[0] += input.releases[0];
    moved.releases[1] += input.releases[1];
    input.pointerRow = input.pointerCol = input.wheelSteps = 0;
    input.releases = {0, 0};
    while (!input.keys.empty()) {
      last = input.keys.front();
      input.keys.pop_front();
      ++keyCount;
      switch (last.scanCode == 0 ? last.charCode : 0) {
        case 'Q':
          return 0;
        case 'P':
          video.palette[1] = video.palette[1] == 1 ? 63 : 1;
          break;
        case 'B':
          video.blink = !video.blink;
          break;
        case 'C':
          if (video.cursor.startLine & 0x20) {
            video.cursor.startLine = 6;
          } else if (video.cursor.startLine == 6) {
            video.cursor.startLine = 4;
          } else {
            video.cursor.startLine = 0x26;
          }
          break;
        case 'T':
          if (video.displayRows == 25 && device.AvailableRows() >= 50) {
            video.displayRows = 50;
          } else {
            video.displayRows = 25;
          }
          break;
        case 'W':
          wideStep = (wideStep + 1) % static_cast<int>(std::size(kWideSteps));
          break;
        case 'X':
          std::abort();
        default:
          break;
      }
    }
  }
}

}  // namespace

int main() {
  try {
    return Run();
  } catch (const InputEnded& ended) {
    return ended.exitCode;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "device_probe: %s\n", e.what());
    return 1;
  }
}
