// The writer gathers a list's text in pieces on threads and writes them in order: whatever the
// pieces' size, the bytes are those of one walk over the entries (each line end chosen by the
// line after it), every write comes from the calling thread, and the first error stops it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "taglist/tagfile.h"

namespace {

// The text of entries 1 to the last that is not empty, as one walk writes it.
std::string OneWalk(const TagList& list) {
  std::size_t count = list.Capacity();
  while (count > 0 && list.Get(count).empty()) --count;
  std::string text;
  for (std::size_t i = 1; i <= count; ++i) {
    text += list.Get(i);
    const bool nextStartsWithLf =
        i < count && !list.Get(i + 1).empty() && list.Get(i + 1)[0] == '\n';
    if (list.format.lineEnd == LineEnd::kLf) {
      text += "\n";
    } else {
      text += nextStartsWithLf ? "\r\r" : "\r\n";
    }
  }
  return text;
}

struct Written {
  std::string bytes;
  int calls = 0;
  bool otherThread = false;
};

int WriteAll(const TagList& list, Written& out, int failAtCall = 0) {
  const std::thread::id caller = std::this_thread::get_id();
  return WriteTagLines(list, list.Capacity(), [&](const char* bytes, std::size_t size) {
    out.otherThread = out.otherThread || std::this_thread::get_id() != caller;
    if (++out.calls == failAtCall) return 29;
    out.bytes.append(bytes, size);
    return 0;
  });
}

class TagWritePieces : public ::testing::Test {
 protected:
  void TearDown() override { SetWritePieceBytes(0); }
};

TEST_F(TagWritePieces, AnyPieceSizeWritesTheBytesOfOneWalk) {
  std::mt19937 random(11);
  const std::string longLine((1u << 20) + 5, 'L');
  for (int round = 0; round < 40; ++round) {
    const auto count = std::uniform_int_distribution<std::size_t>(1, 3000)(random);
    TagList list;
    list.format.lineEnd = round % 2 ? LineEnd::kLf : LineEnd::kCrLf;
    list.Create(count);
    for (std::size_t i = 1; i <= count; ++i) {
      const unsigned kind = std::uniform_int_distribution<unsigned>(0, 99)(random);
      if (kind == 0 && round % 8 == 0) {
        list.Set(i, longLine);  // goes out without a copy
      } else if (kind < 5) {
        list.Set(i, "\nstarts with LF");
      } else if (kind < 10) {
        list.Set(i, "");
      } else if (kind < 12) {
        list.Set(i, std::string(300 + kind, 'x'));
      } else {
        list.Set(i, std::string(kind % 40, static_cast<char>('a' + kind % 26)));
      }
    }
    const std::string expected = OneWalk(list);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{100}, std::size_t{0}}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", pieces of " << piece);
      SetWritePieceBytes(piece);
      Written out;
      EXPECT_EQ(WriteAll(list, out), 0);
      EXPECT_TRUE(out.bytes == expected);
      EXPECT_FALSE(out.otherThread);
    }
  }
}

TEST_F(TagWritePieces, TheFirstErrorStopsTheWriting) {
  TagList list;
  list.Create(5000);
  for (std::size_t i = 1; i <= 5000; ++i) list.Set(i, "saying " + std::to_string(i));
  const std::string whole = OneWalk(list);
  SetWritePieceBytes(64);
  Written all;
  ASSERT_EQ(WriteAll(list, all), 0);
  ASSERT_GT(all.calls, 100);
  for (int failAt : {1, 2, 50, all.calls}) {
    SCOPED_TRACE(failAt);
    Written out;
    EXPECT_EQ(WriteAll(list, out, failAt), 29);
    EXPECT_EQ(out.calls, failAt);  // nothing more is written after the error
    EXPECT_EQ(out.bytes, whole.substr(0, out.bytes.size()));
    EXPECT_LT(out.bytes.size(), whole.size());
  }
}

}  // namespace
