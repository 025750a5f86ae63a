// floor_div.h: division that rounds toward minus infinity, for day and
// month arithmetic that runs before year 1 too.
#pragma once

#include <cstdint>

namespace datafala {

// floor(a / b) and a mod b in [0, b), for b > 0, for every a: neither
// overflows, though floor_div(a, b) * b may.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); }
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a % b + (a % b < 0 ? b : 0); }

}  // namespace datafala
