/*
 * Resolves a parsed date expression against a reference date, and prints expressions for reading.
 * Both public resolvers run the same visit over the variants and differ only in the adapter they
 * pass: one works on CalendarDate and reports errors through Expected, the other adds and looks up
 * in year, month and day fields and packs the outcome in a FieldResolution. Nothing here keeps
 * state between calls.
 */
#include "human_date_expr.h"

#include <type_traits>

namespace datafala {
namespace {

// (w - r) mod 7 in [0, 6]: days from the reference weekday r to weekday w.
std::uint64_t days_until(Weekday w, CalendarDate now) {
  // Adding 7 first keeps the unsigned subtraction from wrapping, which would spoil the remainder:
  // values 1 and 4 give (1 + 7 - 4) % 7 = 4. Equal weekdays give 0.
  return (static_cast<unsigned>(w) + 7 - static_cast<unsigned>(now.weekday())) % 7;
}

const char* named_day_label(NamedDay day) {
  switch (day) {
    case NamedDay::Today: return "Today";
    case NamedDay::Tomorrow: return "Tomorrow";
    case NamedDay::DayAfterTomorrow: return "DayAfterTomorrow";
  }
  return "?";
}

}  // namespace

namespace {

// Both resolutions, one rule: each variant is a number of days to add to
// the reference date, except the n-th weekday of a month, which is looked
// up in the reference date's year. `Calendar` does the adding and the
// looking up, on day numbers or on fields.
template <class Calendar>
auto resolve(const HumanDateExpr& expr, CalendarDate now, const Calendar& calendar) {
  using Result = decltype(calendar.add(0));
  return std::visit(
      [&](const auto& e) -> Result {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, NamedDay>) {
          return calendar.add(static_cast<std::uint64_t>(e));  // Today 0, Tomorrow 1, ... 2
        } else if constexpr (std::is_same_v<E, InNDays>) {
          return calendar.add(e.days);
        } else if constexpr (std::is_same_v<E, ThisWeekWeekday>) {
          return calendar.add(days_until(e.weekday, now));
        } else if constexpr (std::is_same_v<E, NextWeekWeekday>) {
          // The sum runs from 7 to 13, so the reference date's own weekday lands a week later.
          return calendar.add(days_until(e.weekday, now) + 7);
        } else {
          // A variant added to HumanDateExpr without a branch above stops the build here instead
          // of being read as an ordinal.
          static_assert(std::is_same_v<E, OrdinalWeekdayOfMonth>);
          // Month and ordinal are stored from 0 but looked up from 1: March, stored as 2, becomes
          // 3, and ordinal 0 becomes 1.
          return calendar.nth(static_cast<unsigned>(e.month) + 1, e.weekday, static_cast<std::uint8_t>(e.ordinal + 1));
        }
      },
      expr);
}

// resolve() uses these values as day counts, so without this check renumbering NamedDay would
// silently shift dates.
static_assert(static_cast<unsigned>(NamedDay::Today) == 0 && static_cast<unsigned>(NamedDay::Tomorrow) == 1 &&
              static_cast<unsigned>(NamedDay::DayAfterTomorrow) == 2);

struct DayNumbers {
  CalendarDate now;
  Resolution add(std::uint64_t days) const {
    if (days == 0) return std::optional<CalendarDate>(now);
    if (auto date = now.add_days(days)) return std::optional<CalendarDate>(*date);
    return Unexpected(ResolutionError::DateOutOfRange);
  }
  Resolution nth(unsigned month, Weekday weekday, std::uint8_t n) const {
    // An occurrence the month lacks is an empty optional inside a successful result, not an error.
    return CalendarDate::nth_weekday_of_month(now.year(), month, weekday, n);
  }
};

struct Fields {
  CalendarDate now;
  YearMonthDay now_fields;
  FieldResolution add(std::uint64_t days) const {
    if (auto fields = now.add_days_to_fields(now_fields, days)) return FieldResolution::date(*fields);
    return FieldResolution::out_of_range();
  }
  FieldResolution nth(unsigned month, Weekday weekday, std::uint8_t n) const {
    if (auto fields = CalendarDate::nth_weekday_of_month_fields(now_fields.year, month, weekday, n)) {
      return FieldResolution::date(*fields);
    }
    // none() still counts as in range, so a caller needs has_date() as well as in_range() to tell
    // the three outcomes apart.
    return FieldResolution::none();
  }
};

}  // namespace

Resolution relative_to(const HumanDateExpr& expr, CalendarDate now) { return resolve(expr, now, DayNumbers{now}); }

FieldResolution relative_to_fields(const HumanDateExpr& expr, CalendarDate now, YearMonthDay now_fields) {
  return resolve(expr, now, Fields{now, now_fields});
}

std::string to_string(const HumanDateExpr& expr) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, NamedDay>) {
          return std::string("NamedDay{") + named_day_label(e) + "}";
        } else if constexpr (std::is_same_v<E, InNDays>) {
          return "InNDays{" + std::to_string(e.days) + "}";
        } else if constexpr (std::is_same_v<E, ThisWeekWeekday>) {
          return std::string("ThisWeekWeekday{") + weekday_label(e.weekday) + "}";
        } else if constexpr (std::is_same_v<E, NextWeekWeekday>) {
          return std::string("NextWeekWeekday{") + weekday_label(e.weekday) + "}";
        } else {
          return std::string("OrdinalWeekdayOfMonth{") + month_label(e.month) + ", " + weekday_label(e.weekday) + ", " +
                 std::to_string(e.ordinal) + "}";
        }
      },
      expr);
}

}  // namespace datafala
