// human_date_expr.h: a parsed date phrase, and its resolution to a date.
//
// `HumanDateExpr` holds no date of its own: "amanhã" parses to `NamedDay::
// Tomorrow`, the day after whatever reference date it is later resolved
// against. It is a small value (a tag and at most three bytes or one 64-bit
// count), copied freely, never shared, and compared only for equality.
//
//   HumanDateExpr e = NextWeekWeekday{Weekday::Friday};
//   relative_to(e, *CalendarDate::from_ymd(2024, 3, 15));  // 2024-03-22
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "calendar_date.h"
#include "expected.h"
#include "month.h"
#include "weekday.h"

namespace datafala {

// A day named relative to the reference date.
enum class NamedDay : std::uint8_t {
  Today = 0,
  Tomorrow = 1,
  DayAfterTomorrow = 2,
};

// That many days after the reference date; any unsigned 64-bit count.
struct InNDays {
  std::uint64_t days;
  friend bool operator==(InNDays, InNDays) = default;
};

// The first date on or after the reference date that falls on `weekday`.
struct ThisWeekWeekday {
  Weekday weekday;
  friend bool operator==(ThisWeekWeekday, ThisWeekWeekday) = default;
};

// Seven days after what ThisWeekWeekday with the same weekday gives.
struct NextWeekWeekday {
  Weekday weekday;
  friend bool operator==(NextWeekWeekday, NextWeekWeekday) = default;
};

// The (ordinal + 1)-th `weekday` of `month` in the reference date's year.
struct OrdinalWeekdayOfMonth {
  Month month;
  Weekday weekday;
  std::uint8_t ordinal;  // 0 is the first occurrence
  friend bool operator==(OrdinalWeekdayOfMonth, OrdinalWeekdayOfMonth) = default;
};

// The five variants, in this order. Equality compares variant and payload.
using HumanDateExpr = std::variant<NamedDay, InNDays, ThisWeekWeekday, NextWeekWeekday, OrdinalWeekdayOfMonth>;

// Why a resolution has no result: an addition of days left the range of
// CalendarDate (a count above 2^31 - 1, or a date after 262142-12-31).
enum class ResolutionError : std::uint8_t { DateOutOfRange };

// A resolved date; none only for an occurrence the month lacks.
using Resolution = Expected<std::optional<CalendarDate>, ResolutionError>;

// Resolves `expr` against the reference date `now`. Constant time, no
// allocation. Fails only when an addition of days leaves the date range.
Resolution relative_to(const HumanDateExpr& expr, CalendarDate now);

// The same resolution in fields, for a caller that holds the reference
// date's (a date object of another library) and wants the result's:
// equal to relative_to(expr, now) read through ymd(), with fewer
// conversions between fields and day numbers. `now_fields` must be
// now.ymd().
// The result is eight bytes that come back in a register (an Expected of an
// optional is built and read piece by piece through memory, which costs the
// hot path several store-to-load stalls): a date, none, or out of range.
class FieldResolution {
 public:
  static constexpr FieldResolution date(YearMonthDay fields) {
    return FieldResolution(fields.year, static_cast<std::uint8_t>(fields.month), static_cast<std::uint8_t>(fields.day),
                           true);
  }
  static constexpr FieldResolution none() { return FieldResolution(0, 0, 0, true); }
  static constexpr FieldResolution out_of_range() { return FieldResolution(0, 0, 0, false); }

  // False when an addition of days left the date range.
  constexpr bool in_range() const { return in_range_; }
  // A date, in range: not an occurrence the month lacks.
  constexpr bool has_date() const { return day_ != 0; }
  constexpr YearMonthDay fields() const { return {year_, month_, day_}; }

 private:
  constexpr FieldResolution(std::int32_t year, std::uint8_t month, std::uint8_t day, bool in_range)
      : year_(year), month_(month), day_(day), in_range_(in_range) {}
  std::int32_t year_;
  std::uint8_t month_;
  std::uint8_t day_;  // 0: no date
  bool in_range_;
};
static_assert(sizeof(FieldResolution) == 8);

FieldResolution relative_to_fields(const HumanDateExpr& expr, CalendarDate now, YearMonthDay now_fields);

// A readable dump of the expression: "NamedDay{Today}", "InNDays{3}",
// "OrdinalWeekdayOfMonth{March, Monday, 0}".
std::string to_string(const HumanDateExpr& expr);

}  // namespace datafala
