// day_expr.h: a day named in everyday text, and its resolution.
//
// `DayExpr` widens `HumanDateExpr`: its first five alternatives are
// HumanDateExpr's, in the same order and with the same meaning, so a
// phrase of the exact grammar reads the same in both; the others are the
// families that everyday text adds (past days, periods back and forward,
// weekdays of the calendar week before or after, relative months, dates
// written out, business days). Like HumanDateExpr it holds no date: it is
// resolved against a reference date, and one function resolves them all.
//
//   DayExpr e = WeekdayOfNextWeek{Weekday::Tuesday};        // "terça que vem"
//   resolve(e, *CalendarDate::from_ymd(2024, 3, 13));       // 2024-03-19
//
// Weeks run from Monday to Sunday.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "calendar_date.h"
#include "human_date_expr.h"

namespace datafala {

// A day before the reference date, named: "ontem", "anteontem".
enum class PastNamedDay : std::uint8_t {
  Yesterday = 1,
  DayBeforeYesterday = 2,
};

enum class PeriodUnit : std::uint8_t { Day, Week, Month, Year };

// `count` units after (or, `back`, before) the reference date. A month or a
// year keeps the day of the month, clamped to the end of a shorter month.
struct RelativeOffset {
  std::uint64_t count;
  PeriodUnit unit;
  bool back;
  friend bool operator==(RelativeOffset, RelativeOffset) = default;
};

// `weekday` of the calendar week after the reference date's ("terça que vem").
struct WeekdayOfNextWeek {
  Weekday weekday;
  friend bool operator==(WeekdayOfNextWeek, WeekdayOfNextWeek) = default;
};

// The latest `weekday` strictly before the reference date, 1 to 7 days back
// ("segunda passada", "último sábado").
struct LastWeekday {
  Weekday weekday;
  friend bool operator==(LastWeekday, LastWeekday) = default;
};

// `weekday` of the calendar week before the reference date's ("segunda da
// semana passada").
struct WeekdayOfLastWeek {
  Weekday weekday;
  friend bool operator==(WeekdayOfLastWeek, WeekdayOfLastWeek) = default;
};

// The last `weekday` of `month` in the reference date's year ("última
// sexta de março").
struct LastWeekdayOfMonth {
  Month month;
  Weekday weekday;
  friend bool operator==(LastWeekdayOfMonth, LastWeekdayOfMonth) = default;
};

// The (ordinal + 1)-th, or with `kLast` the last, `weekday` of the month
// `months_ahead` after the reference date's ("primeira sexta deste mês",
// "segunda segunda do mês que vem", "última sexta do mês").
struct OrdinalWeekdayOfRelativeMonth {
  static constexpr std::uint8_t kLast = 0xFF;
  std::uint8_t months_ahead;  // 0: this month, 1: the next
  Weekday weekday;
  std::uint8_t ordinal;  // 0 is the first occurrence, or kLast
  friend bool operator==(OrdinalWeekdayOfRelativeMonth, OrdinalWeekdayOfRelativeMonth) = default;
};

// A day of the month written out, with or without its month and year, and
// maybe with its weekday ("dia 17", "17/3", "17 de março de 2025",
// "sexta-feira 13"). With the year, that date; without it, the first date
// on or after the reference date that has the fields given (the weekday
// counts only where the month is not given). The grammar gives only days
// that exist in some year: never 31/02.
struct CalendarDay {
  static constexpr std::uint8_t kNoMonth = 0;
  static constexpr std::int32_t kNoYear = INT32_MIN;
  static constexpr std::uint8_t kNoWeekday = 0xFF;
  std::uint8_t day;                    // 1 to 31
  std::uint8_t month = kNoMonth;       // 1 to 12
  std::int32_t year = kNoYear;
  std::uint8_t weekday = kNoWeekday;   // a Weekday's number
  friend bool operator==(CalendarDay, CalendarDay) = default;
};

// The `count`-th business day after the reference date: Monday to Friday,
// not a national holiday of Brazil (is_brazilian_national_holiday).
struct InNBusinessDays {
  std::uint64_t count;
  friend bool operator==(InNBusinessDays, InNBusinessDays) = default;
};

using DayExpr = std::variant<NamedDay, InNDays, ThisWeekWeekday, NextWeekWeekday, OrdinalWeekdayOfMonth,
                             PastNamedDay, RelativeOffset, WeekdayOfNextWeek, LastWeekday, WeekdayOfLastWeek,
                             LastWeekdayOfMonth, OrdinalWeekdayOfRelativeMonth, CalendarDay, InNBusinessDays>;

// The HumanDateExpr alternatives are DayExpr's first five, in order.
inline constexpr std::size_t kHumanDateExprKinds = std::variant_size_v<HumanDateExpr>;

// `expr` as a HumanDateExpr, when it is one of those five.
std::optional<HumanDateExpr> as_human_date_expr(const DayExpr& expr);
inline DayExpr as_day_expr(const HumanDateExpr& expr) {
  return std::visit([](const auto& e) -> DayExpr { return e; }, expr);
}

// The alternative's name in snake case, indexed like the variant:
// "named_day", ..., "in_n_business_days".
inline constexpr std::string_view kDayExprKinds[] = {
    "named_day",          "in_n_days",
    "this_week_weekday",  "next_week_weekday",
    "ordinal_weekday_of_month", "past_named_day",
    "relative_offset",    "weekday_of_next_week",
    "last_weekday",       "weekday_of_last_week",
    "last_weekday_of_month", "ordinal_weekday_of_relative_month",
    "calendar_day",       "in_n_business_days",
};
static_assert(std::size(kDayExprKinds) == std::variant_size_v<DayExpr>, "a DayExpr alternative without a kind name");

constexpr std::string_view kind_name(const DayExpr& expr) { return kDayExprKinds[expr.index()]; }

// Resolves `expr` against `now`: a date, none (an occurrence the month
// lacks), or DateOutOfRange when the result leaves CalendarDate's range.
// The five HumanDateExpr alternatives resolve exactly as relative_to.
// No allocation; bounded time (a business-day count walks whole years).
Resolution resolve(const DayExpr& expr, CalendarDate now);

// The national holidays of Brazil on `date`'s day: 1 January, 21 April,
// 1 May, 7 September, 12 October, 2 November, 15 November, 20 November
// (from 2024, when it became national), 25 December, and Good Friday (two
// days before Easter Sunday of the Gregorian calendar).
bool is_brazilian_national_holiday(CalendarDate date);

// Easter Sunday of `year`.
std::optional<CalendarDate> easter_sunday(std::int32_t year);

// A readable dump: "LastWeekday{Saturday}", "CalendarDay{17, 3, 2025, -}";
// the five HumanDateExpr alternatives as to_string gives them.
std::string describe(const DayExpr& expr);

}  // namespace datafala
