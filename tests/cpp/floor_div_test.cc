#include "lib/floor_div.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace datafala {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kNanosecondsPerDay = 86'400'000'000'000;

struct Case {
  std::int64_t a;
  std::int64_t b;
  std::int64_t quotient;
  std::int64_t remainder;
};

// Timestamps at both ends of int64 are split into days this way: neither
// result may overflow where quotient * b would.
constexpr Case kCases[] = {
    {0, 7, 0, 0},
    {6, 7, 0, 6},
    {7, 7, 1, 0},
    {-1, 7, -1, 6},
    {-7, 7, -1, 0},
    {-8, 7, -2, 6},
    {kMax, 7, kMax / 7, kMax % 7},
    {kMin, 7, kMin / 7 - 1, kMin % 7 + 7},
    {kMin, kNanosecondsPerDay, kMin / kNanosecondsPerDay - 1, kMin % kNanosecondsPerDay + kNanosecondsPerDay},
    {kMin, 1, kMin, 0},
    {kMin + 1, kMax, -1, 0},
    {kMin, kMax, -2, kMax - 1},
};

// Evaluated at compile time too, where an overflow is an error.
constexpr bool all_hold() {
  for (const Case& c : kCases) {
    if (floor_div(c.a, c.b) != c.quotient || floor_mod(c.a, c.b) != c.remainder) return false;
  }
  return true;
}
static_assert(all_hold());

TEST(FloorDiv, RoundsDownAndNeverOverflows) {
  for (const Case& c : kCases) {
    EXPECT_EQ(floor_div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    EXPECT_EQ(floor_mod(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
  }
}

}  // namespace
}  // namespace datafala
