/*
 * Checks that DecimalPlaces counts the decimals of a value's shortest decimal form: 2.675 gives 3
 * and 1.5e-4 gives 5. Zero, -0, 1e20 and infinity give 0.
 */
#include "encoding/decimal_scaling.h"

#include <gtest/gtest.h>

#include <limits>

namespace danvore {
namespace {

TEST(DecimalPlaces, CountsTheDecimalsOfTheShortestForm) {
  const struct {
    double value;
    int places;
  } cases[] = {
      {0, 0},      {1500, 0},   {2.5, 1},   {2.50, 1},
      {1.505, 3},  {-1.505, 3}, {0.001, 3}, {1.5e-4, 5},
      {12.345, 3}, {1e20, 0},   {0.1, 1},   {std::numeric_limits<double>::infinity(), 0},
      {2.675, 3},  {-0.0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DecimalPlaces(c.value), c.places) << c.value;
}

}  // namespace
}  // namespace danvore
