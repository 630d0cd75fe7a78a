#include <gtest/gtest.h>

#include "support/test_program.h"

namespace vorplex::testing {
namespace {

TEST(MainMenu, DrawsTheMenuAndEndsOnSix) {
  TestProgram test;
  test.terminal.Line("6");
  RunResult result = test.RunMenu();
  EXPECT_EQ(result.kind, RunResult::kExited);
  EXPECT_EQ(result.status, 0);
}

}  // namespace
}  // namespace vorplex::testing
