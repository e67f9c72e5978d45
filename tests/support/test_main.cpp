// The tests' main: the runtime is stopped and its threads joined before the process's static
// objects are destroyed.

#include <gtest/gtest.h>

#include "common/runtime.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  vantorelle::stop_runtime();
  return status;
}
