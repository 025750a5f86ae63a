// month.h: the months of the year, numbered from January = 0.
#pragma once

#include <cstdint>

namespace datafala {

// January = 0 ... December = 11; the calendar month number is the value + 1.
enum class Month : std::uint8_t {
  January = 0,
  February,
  March,
  April,
  May,
  June,
  July,
  August,
  September,
  October,
  November,
  December,
};

// English name of the month ("March"), for dumps and diagnostics; "?" for a
// value outside the enumeration.
constexpr const char* month_label(Month month) {
  constexpr const char* kNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
  const auto i = static_cast<unsigned>(month);
  return i < 12 ? kNames[i] : "?";
}

}  // namespace datafala
