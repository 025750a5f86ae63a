// calendar_date.h: a day of the proleptic Gregorian calendar.
//
// `CalendarDate` is a date without time of day or zone, covering every day
// from -262143-01-01 to 262142-12-31, both included, and no other. Inside, a
// date is its day number: days since 1970-01-01, a 64-bit signed integer, so
// construction, weekday and addition are plain integer arithmetic over the
// whole range (std::chrono::year stops at +/-32767, well short of it).
//
//   auto d = CalendarDate::from_ymd(2024, 3, 15);   // a Friday
//   d->weekday();                                   // Weekday::Friday
//   d->add_days(10)->day();                         // 25
#pragma once

#include <cstdint>
#include <optional>

#include "month.h"
#include "weekday.h"

namespace datafala {

struct YearMonthDay {
  std::int32_t year;
  unsigned month;  // [1, 12]
  unsigned day;    // [1, 31]
};

class CalendarDate {
 public:
  static constexpr std::int32_t kMinYear = -262143;
  static constexpr std::int32_t kMaxYear = 262142;
  // The largest count `add_days` accepts: 2^31 - 1.
  static constexpr std::uint64_t kMaxAddDays = 2147483647;

  // The date of year/month/day, or none when they name no real date or the
  // year lies outside [kMinYear, kMaxYear].
  static std::optional<CalendarDate> from_ymd(std::int32_t year, unsigned month, unsigned day);

  // The first and last dates of the range.
  static CalendarDate min();
  static CalendarDate max();

  // All three fields at once (each accessor below computes them all).
  YearMonthDay ymd() const;
  std::int32_t year() const;
  unsigned month() const;  // [1, 12]
  unsigned day() const;    // [1, 31]
  Weekday weekday() const;

  // The date `days` days later; none when `days` exceeds kMaxAddDays or the
  // result lies after 262142-12-31.
  std::optional<CalendarDate> add_days(std::uint64_t days) const;

  // The date `days` days later (earlier when negative); none when the result
  // leaves the range.
  std::optional<CalendarDate> shifted(std::int64_t days) const;

  // The date of day number `days` (days since 1970-01-01); none outside the range.
  static std::optional<CalendarDate> from_day_number(std::int64_t days);

  // The n-th `weekday` of month `month` (1 to 12) of `year`: n = 1 is the
  // first. None when n is 0 or the month holds fewer than n such weekdays
  // (n = 5 exists only in some months, n >= 6 never).
  static std::optional<CalendarDate> nth_weekday_of_month(std::int32_t year, unsigned month, Weekday weekday,
                                                          std::uint8_t n);

  // The same two operations for a caller that holds the fields of the date
  // and wants those of the result, as a date object of another library
  // does: equal to add_days(days)->ymd() and nth_weekday_of_month(...)->
  // ymd(), without turning a day number back into fields where the result
  // lies in the same month or the next (a count below 28 days) or is an
  // n-th weekday. `fields` must be this date's own: ymd() == fields.
  std::optional<YearMonthDay> add_days_to_fields(YearMonthDay fields, std::uint64_t days) const;
  static std::optional<YearMonthDay> nth_weekday_of_month_fields(std::int32_t year, unsigned month, Weekday weekday,
                                                                 std::uint8_t n);

  // Days since 1970-01-01 (negative before it).
  std::int64_t day_number() const { return days_; }

  friend bool operator==(CalendarDate, CalendarDate) = default;
  friend auto operator<=>(CalendarDate, CalendarDate) = default;

 private:
  explicit constexpr CalendarDate(std::int64_t days) : days_(days) {}
  std::int64_t days_;
};

// Number of days in `month` (1 to 12) of `year`; 0 for any other month.
unsigned days_in_month(std::int64_t year, unsigned month);

}  // namespace datafala
