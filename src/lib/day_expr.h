// day_expr.h: a day named in everyday text, and its resolution.
//
// `DayExpr` widens `HumanDateExpr`: its first five alternatives are
// HumanDateExpr's, in the same order and with the same meaning, so a
// phrase of the exact grammar reads the same in both; the others are the
// families that everyday text adds (past days, periods back and forward,
// weekdays of the calendar week before or after, relative months, dates
// written out, business days, and the periods: weeks, weekends, months,
// quarters, semesters, years, ranges of days, named holidays). Like
// HumanDateExpr it holds no date: it is resolved against a reference date,
// and one function resolves them all: `resolve` to a day, `resolve_period`
// to the first and last days of what the phrase names.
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
#include "holidays.h"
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
  std::uint8_t day;               // 1 to 31
  std::uint8_t month = kNoMonth;  // 1 to 12
  std::int32_t year = kNoYear;
  std::uint8_t weekday = kNoWeekday;  // a Weekday's number
  friend bool operator==(CalendarDay, CalendarDay) = default;
};

// The `count`-th business day after (`back`: before) the reference date:
// Monday to Friday, not a national holiday of Brazil
// (is_brazilian_national_holiday).
struct InNBusinessDays {
  std::uint64_t count;
  bool back = false;
  friend bool operator==(InNBusinessDays, InNBusinessDays) = default;
};

// `weekday` of the reference date's own calendar week, before it or after
// ("segunda desta semana").
struct WeekdayOfThisWeek {
  Weekday weekday;
  friend bool operator==(WeekdayOfThisWeek, WeekdayOfThisWeek) = default;
};

// How much of the calendar a phrase names.
enum class Grain : std::uint8_t { Day, Week, Weekend, Month, Quarter, Semester, Year, Range };
inline constexpr std::string_view kGrainNames[] = {"day",     "week",     "weekend", "month",
                                                   "quarter", "semester", "year",    "range"};

// The calendar unit `grain` (Week, Weekend, Month, Quarter, Semester or
// Year) `offset` units from the one the reference date lies in: "esta
// semana" 0, "semana que vem" +1, "mês passado" -1. A weekend is the
// Saturday and Sunday of a week (weeks run from Monday). With `coming`, the
// first such unit from there on that has not begun on the reference date:
// "próximo fim de semana" said on a Saturday is the one of the week after.
struct RelativePeriod {
  Grain grain;
  std::int32_t offset;
  bool coming = false;
  friend bool operator==(RelativePeriod, RelativePeriod) = default;
};

// Unit `index` of a year, from 1: a month (1 to 12), a quarter (1 to 4), a
// semester (1 or 2), or with Year the year itself (index 1). Of `year`, or
// without one, of the first year in which it has not ended on the
// reference date ("em março", "segundo trimestre").
struct NamedPeriod {
  Grain grain;
  std::uint8_t index;
  std::int32_t year = CalendarDay::kNoYear;
  friend bool operator==(NamedPeriod, NamedPeriod) = default;
};

// A month: the reference date's, `months_ahead` on (`month` 0), or month
// `month` of `year`. A named month without a year is the first whose part
// in question has not ended on the reference date.
struct MonthRef {
  std::int8_t months_ahead = 0;
  std::uint8_t month = 0;
  std::int32_t year = CalendarDay::kNoYear;
  // The reference date's month, or the next where the part in question has
  // ended ("no fim do mês", "no começo do mês" said on the 30th).
  bool coming = false;
  friend bool operator==(MonthRef, MonthRef) = default;
};

// Days `first_day` to `last_day` of a month, kEnd for its last: "primeira
// quinzena de março" (1 to 15), "fim do mês".
struct PartOfMonth {
  static constexpr std::uint8_t kEnd = 0;
  MonthRef month;
  std::uint8_t first_day;
  std::uint8_t last_day;
  friend bool operator==(PartOfMonth, PartOfMonth) = default;
};

// The (ordinal + 1)-th or, kLast, the last weekend of a month: its
// Saturday of that rank and the Sunday after ("o primeiro fim de semana de
// setembro").
struct WeekendOfMonth {
  static constexpr std::uint8_t kLast = 0xFF;
  MonthRef month;
  std::uint8_t ordinal;
  friend bool operator==(WeekendOfMonth, WeekendOfMonth) = default;
};

// The `count` days after the reference day (`back`: before it), or `count`
// whole calendar weeks, months or years after (before) the one it lies in:
// "nos próximos 3 dias", "últimos 7 dias", "próximas 2 semanas".
struct RollingPeriod {
  std::uint64_t count;
  PeriodUnit unit;
  bool back;
  friend bool operator==(RollingPeriod, RollingPeriod) = default;
};

// The days from `first` to `last`, both said ("de 10 a 15 de março",
// "de 28/12 a 03/01"). `first` without a month has the month of `last`;
// without a year, the first such range whose last day is on or after the
// reference day, `first` the latest of its day on or before `last`. A
// range whose end comes before its start, as said ("de 15 a 10 de
// março"), names no day: none.
struct DateRange {
  CalendarDay first;
  CalendarDay last;
  friend bool operator==(DateRange, DateRange) = default;
};

// Months `first` to `last` (1 to 12) of `year`: "de março a maio". Without
// a year, the first such range whose last month has not ended; when `first`
// comes after `last`, the range runs across the new year. With a year, or
// with one month twice, such a range names no day: none.
struct MonthRange {
  std::uint8_t first;
  std::uint8_t last;
  std::int32_t year = CalendarDay::kNoYear;
  friend bool operator==(MonthRange, MonthRange) = default;
};

// A holiday or named day of the calendar (holidays.h): the next one that
// has not ended on the reference day, that of `year` when given, or with
// `past` the last one that ended before it.
struct HolidayDay {
  HolidayId id;
  std::int32_t year = CalendarDay::kNoYear;
  bool past = false;
  friend bool operator==(HolidayDay, HolidayDay) = default;
};

using DayExpr =
    std::variant<NamedDay, InNDays, ThisWeekWeekday, NextWeekWeekday, OrdinalWeekdayOfMonth, PastNamedDay,
                 RelativeOffset, WeekdayOfNextWeek, LastWeekday, WeekdayOfLastWeek, LastWeekdayOfMonth,
                 OrdinalWeekdayOfRelativeMonth, CalendarDay, InNBusinessDays, WeekdayOfThisWeek, RelativePeriod,
                 NamedPeriod, PartOfMonth, WeekendOfMonth, RollingPeriod, DateRange, MonthRange, HolidayDay>;

// The HumanDateExpr alternatives are DayExpr's first five, in order.
inline constexpr std::size_t kHumanDateExprKinds = std::variant_size_v<HumanDateExpr>;

// `expr` as a HumanDateExpr, when it is one of those five.
std::optional<HumanDateExpr> as_human_date_expr(const DayExpr& expr);
inline DayExpr as_day_expr(const HumanDateExpr& expr) {
  return std::visit([](const auto& e) -> DayExpr { return e; }, expr);
}

// The alternative's name in snake case, indexed like the variant:
// "named_day", ..., "in_n_business_days".
// clang-format off
inline constexpr std::string_view kDayExprKinds[] = {
    "named_day",          "in_n_days",
    "this_week_weekday",  "next_week_weekday",
    "ordinal_weekday_of_month", "past_named_day",
    "relative_offset",    "weekday_of_next_week",
    "last_weekday",       "weekday_of_last_week",
    "last_weekday_of_month", "ordinal_weekday_of_relative_month",
    "calendar_day",       "in_n_business_days",
    "weekday_of_this_week", "relative_period",
    "named_period",       "part_of_month",
    "weekend_of_month",   "rolling_period",
    "date_range",         "month_range",
    "holiday",
};
// clang-format on
static_assert(std::size(kDayExprKinds) == std::variant_size_v<DayExpr>, "a DayExpr alternative without a kind name");

constexpr std::string_view kind_name(const DayExpr& expr) { return kDayExprKinds[expr.index()]; }

// Resolves `expr` against `now`: a date, none (an occurrence the month
// lacks), or DateOutOfRange when the result leaves CalendarDate's range.
// The five HumanDateExpr alternatives resolve exactly as relative_to; a
// period resolves to its first day. No allocation; bounded time.
Resolution resolve(const DayExpr& expr, CalendarDate now);

// The first and last days, both included, of what `expr` names against
// `now`: (d, d) for a day. None and DateOutOfRange as for resolve.
struct DatePeriod {
  CalendarDate first;
  CalendarDate last;
  friend bool operator==(DatePeriod, DatePeriod) = default;
};
using PeriodResolution = Expected<std::optional<DatePeriod>, ResolutionError>;
PeriodResolution resolve_period(const DayExpr& expr, CalendarDate now);

// How much of the calendar `expr` names: Day for the single days.
Grain grain_of(const DayExpr& expr);
constexpr std::string_view grain_name(Grain grain) { return kGrainNames[static_cast<std::size_t>(grain)]; }

// A readable dump: "LastWeekday{Saturday}", "CalendarDay{17, 3, 2025, -}";
// the five HumanDateExpr alternatives as to_string gives them.
std::string describe(const DayExpr& expr);

}  // namespace datafala
