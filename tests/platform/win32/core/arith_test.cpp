#include "win32/arith.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(MulDiv, RoundsHalfAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {10, 72, 96, 8},         {9, 72, 96, 7},         {-9, 72, 96, -7},   {9, -72, 96, -7},
      {5, 1, 2, 3},            {-5, 1, 2, -3},         {7, 1, -2, -4},     {0, 5, 3, 0},
      {INT_MAX, 2, 2, INT_MAX}, {INT_MAX, 2, 1, -1},   {1, 1, 0, -1},      {-12, 96, 72, -16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

}  // namespace
