// The main of every test program. Before anything else it says that it has
// started, when asked to (SB_TEST_STARTED_FILE names the file to create): the
// runner of the Windows suite under Wine tells by it a program that Wine did
// not start from a program that started and failed.

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  if (const char* started = std::getenv("SB_TEST_STARTED_FILE")) std::ofstream{started};
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
