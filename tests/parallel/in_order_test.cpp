#include "parallel/in_order.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pieces made in whatever order the threads finish them come out in their own order, and no more
// slots are in use than there are.
TEST(MakeInOrder, TakesEveryPieceInItsOrderWhateverOrderTheyWereMadeIn) {
  for (const std::size_t makers : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
    SCOPED_TRACE(makers);
    std::vector<std::size_t> slots(InOrderSlots(makers));
    std::vector<std::size_t> taken;
    const int result = MakeInOrder(
        100, makers,
        [&](std::size_t piece, std::size_t slot) {
          // Even pieces take longer, so later ones are often ready first.
          if (piece % 2 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
          slots.at(slot) = piece;
        },
        [&](std::size_t slot) {
          taken.push_back(slots.at(slot));
          return 0;
        });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(taken.size(), 100u);
    for (std::size_t p = 0; p < taken.size(); ++p) EXPECT_EQ(taken[p], p);
  }
}

TEST(MakeInOrder, TheFirstRefusalOrExceptionStopsEverything) {
  std::vector<std::size_t> slots(InOrderSlots(4));
  std::size_t takes = 0;
  const int result = MakeInOrder(
      1000, 4, [&](std::size_t piece, std::size_t slot) { slots[slot] = piece; },
      [&](std::size_t slot) {
        ++takes;
        return slots[slot] == 5 ? 28 : 0;
      });
  EXPECT_EQ(result, 28);
  EXPECT_EQ(takes, 6u);

  EXPECT_THROW(MakeInOrder(
                   1000, 4,
                   [&](std::size_t piece, std::size_t) {
                     if (piece == 17) throw std::runtime_error("no room");
                   },
                   [&](std::size_t) { return 0; }),
               std::runtime_error);
  EXPECT_EQ(MakeInOrder(
                0, 4, [](std::size_t, std::size_t) { FAIL(); },
                [](std::size_t) {
                  ADD_FAILURE();
                  return 0;
                }),
            0);
}

}  // namespace
