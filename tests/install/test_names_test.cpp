// Every CTest name says what its case is. A parameter that GoogleTest cannot print shows as its raw bytes,
// pointers among them: such a name changes from build to build and pads every log line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/child_process.h"

TEST(TestNames, NoneCarriesTheRawBytesOfItsParameter) {
  const ChildResult list = RunChild({KALDO_CTEST, "-N"}, {}, KALDO_BINARY_DIR);
  ASSERT_EQ(list.exitCode, 0) << list.output;
  std::istringstream in(list.output);
  std::string line, unnamed;
  size_t tests = 0;
  while (std::getline(in, line)) {
    if (line.find(" Test ") == std::string::npos && line.find("Test #") == std::string::npos) continue;
    ++tests;
    if (line.find("-byte object <") != std::string::npos) unnamed += line + "\n";
  }
  EXPECT_GT(tests, 100u) << list.output;
  EXPECT_TRUE(unnamed.empty()) << "give these parameters a PrintTo that names the case:\n" << unnamed;
}
