// The main of every test program: the tests run in a known environment, never the user's.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  IsolateTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
