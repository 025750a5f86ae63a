// weekday.h: the days of the week, numbered from Monday.
#pragma once

#include <cstdint>

namespace datafala {

// The number of a weekday is the number of days since the Monday on or
// before it: Monday = 0 ... Sunday = 6. All weekday arithmetic uses it.
enum class Weekday : std::uint8_t {
  Monday = 0,
  Tuesday = 1,
  Wednesday = 2,
  Thursday = 3,
  Friday = 4,
  Saturday = 5,
  Sunday = 6,
};

// English name of the weekday ("Monday"), for dumps and diagnostics; "?"
// for a value outside the enumeration.
constexpr const char* weekday_label(Weekday weekday) {
  constexpr const char* kNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  const auto i = static_cast<unsigned>(weekday);
  return i < 7 ? kNames[i] : "?";
}

}  // namespace datafala
