/*
 * Turns the rows of kHolidays into dates and answers holiday and business-day questions from them.
 * holiday_in resolves one row by its rule, counting moving days from easter_sunday. The
 * single-date check and the yearly count both filter rows through national_in, but the check stops
 * at its first match while the count gathers a whole year. Nothing is cached between calls.
 */
#include "holidays.h"

#include <algorithm>
#include <array>

#include "floor_div.h"

namespace datafala {

std::optional<CalendarDate> easter_sunday(std::int32_t year) {
  // The anonymous Gregorian computus, with floor division so that it holds
  // for years before 1 too.
  const std::int64_t y = year;
  const std::int64_t a = floor_mod(y, 19);
  const std::int64_t b = floor_div(y, 100);
  const std::int64_t c = floor_mod(y, 100);
  const std::int64_t d = floor_div(b, 4);
  const std::int64_t e = floor_mod(b, 4);
  const std::int64_t f = floor_div(b + 8, 25);
  const std::int64_t g = floor_div(b - f + 1, 3);
  // For 2025, a = 11, b = 20, d = 5 and g = 6, so h = 233 mod 30 = 23; then l = 6 and m = 0, and
  // 143 splits by 31 into month 4 and day 19 + 1: 20 April.
  const std::int64_t h = floor_mod(19 * a + b - d - g + 15, 30);
  const std::int64_t i = floor_div(c, 4);
  const std::int64_t k = floor_mod(c, 4);
  const std::int64_t l = floor_mod(32 + 2 * e + 2 * i - h - k, 7);
  const std::int64_t m = floor_div(a + 11 * h + 22 * l, 451);
  const std::int64_t month = floor_div(h + l - 7 * m + 114, 31);
  const std::int64_t day = floor_mod(h + l - 7 * m + 114, 31) + 1;
  return CalendarDate::from_ymd(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::optional<CalendarDate> holiday_in(HolidayId id, std::int32_t year) {
  const Holiday& h = holiday(id);
  switch (h.rule) {
    case Holiday::Rule::Fixed: return CalendarDate::from_ymd(year, h.month, h.day);
    case Holiday::Rule::NthWeekday: return CalendarDate::nth_weekday_of_month(year, h.month, h.weekday, h.day);
    case Holiday::Rule::FromEaster: {
      const auto easter = easter_sunday(year);
      if (!easter) return std::nullopt;
      return easter->shifted(h.from_easter);
    }
  }
  return std::nullopt;
}

namespace {

bool national_in(const Holiday& h, std::int32_t year) {
  // The first test matters for year INT32_MAX, which would otherwise satisfy the comparison with
  // the sentinel.
  return h.national_since != kNeverNational && year >= h.national_since;
}

}  // namespace

bool is_brazilian_national_holiday(CalendarDate date) {
  const YearMonthDay f = date.ymd();
  std::optional<CalendarDate> easter;
  for (const Holiday& h : kHolidays) {
    if (!national_in(h, f.year)) continue;
    if (h.rule == Holiday::Rule::Fixed) {
      if (h.month == f.month && h.day == f.day) return true;
    } else if (h.rule == Holiday::Rule::FromEaster) {
      // Computed when first needed, then reused by later rows. The date's own year suffices, since
      // no offset in the table carries a day out of Easter's year.
      if (!easter) easter = easter_sunday(f.year);
      if (easter && easter->day_number() + h.from_easter == date.day_number()) return true;
    } else if (holiday_in(h.id, f.year) == date) {
      return true;
    }
  }
  return false;
}

std::uint64_t business_days_in(std::int32_t year) {
  const CalendarDate first = *CalendarDate::from_ymd(year, 1, 1);
  const std::int64_t length = CalendarDate::from_ymd(year, 12, 31)->day_number() - first.day_number() + 1;
  const unsigned w0 = static_cast<unsigned>(first.weekday());
  // 52 whole weeks hold 260 weekdays; the one or two days left over count
  // when they are weekdays.
  std::uint64_t weekdays = 260;
  // Day 364 falls on the weekday of 1 January. In 2024, a leap year starting on Monday (0), the
  // extra days are Monday and Tuesday, giving 262.
  for (std::int64_t k = 364; k < length; ++k) weekdays += (w0 + static_cast<unsigned>(k)) % 7 < 5;
  // The national holidays on a weekday, each day once (Good Friday is 21
  // April when Easter falls on the 23rd).
  std::array<std::int64_t, std::size(kHolidays)> days{};
  std::size_t n = 0;
  for (const Holiday& h : kHolidays) {
    if (!national_in(h, year)) continue;
    const auto d = holiday_in(h.id, year);
    if (d && static_cast<unsigned>(d->weekday()) < 5) days[n++] = d->day_number();
  }
  // std::unique drops only adjacent repeats, so equal day numbers must be brought together first.
  std::sort(days.begin(), days.begin() + static_cast<std::ptrdiff_t>(n));
  return weekdays - static_cast<std::uint64_t>(
                        std::unique(days.begin(), days.begin() + static_cast<std::ptrdiff_t>(n)) - days.begin());
}

}  // namespace datafala
