#include "calendar_date.h"

#include <cassert>

#include "floor_div.h"

namespace datafala {
namespace {

bool is_leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Both conversions count in 400-year eras starting on March 1st. Years are
// first moved forward by kEraShift eras (kEraShift * 400 = 400,000 years,
// more than the range reaches below year 0), so that every intermediate is
// non-negative and the divisions are unsigned.
constexpr std::int64_t kEraShift = 1000;
constexpr std::int64_t kDaysPerEra = 146097;       // days in 400 years
constexpr std::int64_t kEpochFromMarch0 = 719468;  // 0000-03-01 to 1970-01-01

// (year, month [1, 12], day [1, 31]) -> days since 1970-01-01, for years in
// [-399999, 2^32], and March to December of -400000: January and February
// count with the year before, whose shift would fall below 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  const auto shifted = static_cast<std::uint64_t>(y - (m <= 2) + kEraShift * 400);  // >= 0
  const std::uint64_t era = shifted / 400;
  const auto yoe = static_cast<unsigned>(shifted - era * 400);           // [0, 399]
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
  return (static_cast<std::int64_t>(era) - kEraShift) * kDaysPerEra + doe - kEpochFromMarch0;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// days since 1970-01-01 -> (year, month [1, 12], day [1, 31]), for day
// numbers above -kEraShift eras.
Civil civil_from_days(std::int64_t z) {
  const auto shifted = static_cast<std::uint64_t>(z + kEpochFromMarch0 + kEraShift * kDaysPerEra);
  const std::uint64_t era = shifted / kDaysPerEra;
  const auto doe = static_cast<unsigned>(shifted - era * kDaysPerEra);         // [0, 146096]
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const unsigned mp = (5 * doy + 2) / 153;                                     // [0, 11]
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;                             // [1, 31]
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;                                // [1, 12]
  const std::int64_t y = static_cast<std::int64_t>(yoe) + (static_cast<std::int64_t>(era) - kEraShift) * 400;
  return {y + (m <= 2), m, d};
}

// 1970-01-01 was a Thursday (3); this is the weekday number of a day number.
Weekday weekday_from_days(std::int64_t z) { return static_cast<Weekday>(floor_mod(z + 3, 7)); }

const std::int64_t kMinDays = days_from_civil(CalendarDate::kMinYear, 1, 1);
const std::int64_t kMaxDays = days_from_civil(CalendarDate::kMaxYear, 12, 31);

}  // namespace

unsigned days_in_month(std::int64_t year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

std::optional<CalendarDate> CalendarDate::from_ymd(std::int32_t year, unsigned month, unsigned day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
    return std::nullopt;
  }
  return CalendarDate(days_from_civil(year, month, day));
}

CalendarDate CalendarDate::min() { return CalendarDate(kMinDays); }
CalendarDate CalendarDate::max() { return CalendarDate(kMaxDays); }

YearMonthDay CalendarDate::ymd() const {
  const Civil c = civil_from_days(days_);
  return {static_cast<std::int32_t>(c.year), c.month, c.day};
}

std::int32_t CalendarDate::year() const { return static_cast<std::int32_t>(civil_from_days(days_).year); }
unsigned CalendarDate::month() const { return civil_from_days(days_).month; }
unsigned CalendarDate::day() const { return civil_from_days(days_).day; }
Weekday CalendarDate::weekday() const { return weekday_from_days(days_); }

std::optional<CalendarDate> CalendarDate::add_days(std::uint64_t days) const {
  if (days > kMaxAddDays) return std::nullopt;
  const std::int64_t result = days_ + static_cast<std::int64_t>(days);
  if (result > kMaxDays) return std::nullopt;
  return CalendarDate(result);
}

std::optional<CalendarDate> CalendarDate::shifted(std::int64_t days) const {
  // Both the day number and the shift are far inside int64 once the shift
  // is inside the range's width.
  const std::int64_t kWidth = kMaxDays - kMinDays;
  if (days > kWidth || days < -kWidth) return std::nullopt;
  return from_day_number(days_ + days);
}

std::optional<CalendarDate> CalendarDate::from_day_number(std::int64_t days) {
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  return CalendarDate(days);
}

namespace {

// The day of the month of the n-th `weekday` of year/month (n >= 1,
// month in [1, 12], year in range), or 0 when the month lacks it.
unsigned nth_weekday_day(std::int64_t first_day_number, std::int32_t year, unsigned month, Weekday weekday,
                         std::uint8_t n) {
  const unsigned w1 = static_cast<unsigned>(weekday_from_days(first_day_number));
  const unsigned w = static_cast<unsigned>(weekday);
  const unsigned day = 1 + (w + 7 - w1) % 7 + 7 * (static_cast<unsigned>(n) - 1);  // [1, 1785]
  return day <= days_in_month(year, month) ? day : 0;
}

}  // namespace

std::optional<CalendarDate> CalendarDate::nth_weekday_of_month(std::int32_t year, unsigned month, Weekday weekday,
                                                               std::uint8_t n) {
  if (n == 0 || year < kMinYear || year > kMaxYear || month < 1 || month > 12) return std::nullopt;
  const std::int64_t first = days_from_civil(year, month, 1);
  const unsigned day = nth_weekday_day(first, year, month, weekday, n);
  if (day == 0) return std::nullopt;
  return CalendarDate(first + day - 1);
}

std::optional<YearMonthDay> CalendarDate::nth_weekday_of_month_fields(std::int32_t year, unsigned month,
                                                                      Weekday weekday, std::uint8_t n) {
  if (n == 0 || year < kMinYear || year > kMaxYear || month < 1 || month > 12) return std::nullopt;
  const unsigned day = nth_weekday_day(days_from_civil(year, month, 1), year, month, weekday, n);
  if (day == 0) return std::nullopt;
  return YearMonthDay{year, month, day};
}

std::optional<YearMonthDay> CalendarDate::add_days_to_fields(YearMonthDay fields, std::uint64_t days) const {
  assert(fields.year == ymd().year && fields.month == ymd().month && fields.day == ymd().day);
  if (days >= 28) {
    const std::optional<CalendarDate> later = add_days(days);
    if (!later) return std::nullopt;
    return later->ymd();
  }
  // Fewer days than any month has: the result is in this month or the next.
  YearMonthDay out = fields;
  out.day += static_cast<unsigned>(days);
  const unsigned length = days_in_month(out.year, out.month);
  if (out.day > length) {
    out.day -= length;
    if (++out.month > 12) {
      out.month = 1;
      if (out.year == kMaxYear) return std::nullopt;  // past 262142-12-31
      ++out.year;
    }
  }
  return out;
}

}  // namespace datafala
