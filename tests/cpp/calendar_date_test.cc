/*
 * Checks calendar dates against hand-picked values: building them from year, month and day, day
 * numbers, weekdays, adding days, and finding the nth weekday of a month. Operations that may have
 * no answer return an optional; the helpers added() and nth() turn it into text, so a missing date
 * compares as "none" and a found one as year-month-day. The tests share no state and can run in
 * any order.
 */
#include <cstdint>
#include <limits>
#include <optional>

#include "test_support.h"

namespace datafala {
namespace {

using testing_support::date;

struct YmdCase {
  std::int32_t year;
  unsigned month;
  unsigned day;
  bool valid;
};

// The ends of the integer types stand beside the near misses because arithmetic done on a year,
// month or day before its range check could wrap to a value that looks valid.
TEST(CalendarDateFromYmd, AcceptsExactlyTheRealDatesOfTheRange) {
  constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();
  constexpr unsigned kUMax = std::numeric_limits<unsigned>::max();
  const YmdCase cases[] = {
      {2024, 3, 15, true},
      // Month and day bounds.
      {2024, 0, 1, false},
      {2024, 13, 1, false},
      {2024, kUMax, 1, false},
      {2024, 1, 0, false},
      {2024, 1, 31, true},
      {2024, 1, 32, false},
      {2024, 4, 30, true},
      {2024, 4, 31, false},
      {2024, 12, 31, true},
      {2024, 12, kUMax, false},
      // Leap years: every 4th, except centuries, except every 400th.
      {2024, 2, 29, true},
      {2024, 2, 30, false},
      {2023, 2, 28, true},
      {2023, 2, 29, false},
      {1900, 2, 29, false},
      {2000, 2, 29, true},
      {2100, 2, 29, false},
      {2400, 2, 29, true},
      // Proleptic before year 1: year 0 and -400 are leap, -100 is not.
      {0, 2, 29, true},
      {-4, 2, 29, true},
      {-100, 2, 29, false},
      {-400, 2, 29, true},
      {-1, 2, 29, false},
      // The year range.
      {-262143, 1, 1, true},
      {-262144, 12, 31, false},
      {262142, 12, 31, true},
      {262143, 1, 1, false},
      {kIntMin, 1, 1, false},
      {kIntMax, 1, 1, false},
  };
  for (const YmdCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
    const auto d = CalendarDate::from_ymd(c.year, c.month, c.day);
    ASSERT_EQ(d.has_value(), c.valid);
    if (d) {
      EXPECT_EQ(d->year(), c.year);
      EXPECT_EQ(d->month(), c.month);
      EXPECT_EQ(d->day(), c.day);
    }
  }
}

TEST(CalendarDateFromYmd, LastDayOfEveryMonth) {
  const unsigned common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (const std::int32_t year : {2023, 2024, 1900, 2000}) {
    // Spelled out for these four years, not computed, so a leap year added to the list must be
    // added here too. The four cover each branch of the rule: 2023 is common, 2024 divides by 4,
    // 1900 by 100 but not by 400, and 2000 by 400.
    const bool leap = year == 2024 || year == 2000;
    for (unsigned month = 1; month <= 12; ++month) {
      SCOPED_TRACE(testing::Message() << year << "-" << month);
      const unsigned last = month == 2 && leap ? 29 : common[month - 1];
      EXPECT_EQ(days_in_month(year, month), last);
      EXPECT_TRUE(CalendarDate::from_ymd(year, month, last).has_value());
      EXPECT_FALSE(CalendarDate::from_ymd(year, month, last + 1).has_value());
    }
  }
}

TEST(CalendarDate, RangeEnds) {
  EXPECT_EQ(CalendarDate::min(), date(-262143, 1, 1));
  EXPECT_EQ(CalendarDate::max(), date(262142, 12, 31));
  EXPECT_EQ(ymd(CalendarDate::min()), "-262143-01-01");
  EXPECT_EQ(ymd(CalendarDate::max()), "262142-12-31");
  // The distance between the ends, so the range holds one day more, 191491529.
  EXPECT_EQ(CalendarDate::max().day_number() - CalendarDate::min().day_number(), 191491528);
}

TEST(CalendarDate, DayNumberCountsFromTheUnixEpoch) {
  EXPECT_EQ(date(1970, 1, 1).day_number(), 0);
  EXPECT_EQ(date(1969, 12, 31).day_number(), -1);
  // 30 years of 365 days and 7 leap days make 10957 for 2000-01-01; January and the leap February
  // add 31 + 29, giving 11017.
  EXPECT_EQ(date(2000, 3, 1).day_number(), 11017);
  EXPECT_LT(date(2024, 3, 15), date(2024, 3, 16));
  EXPECT_LT(date(-1, 12, 31), date(0, 1, 1));
}

// Day 0 is a Thursday and the other weekdays follow from the day number modulo 7: 2024-03-15 is
// day 19797 = 7 * 2828 + 1, one past Thursday. 1969-12-29 is day -3, where the C++ remainder is -3
// and has to count back three days to Monday.
TEST(CalendarDate, Weekday) {
  struct WeekdayCase {
    CalendarDate date;
    Weekday weekday;
  };
  const WeekdayCase cases[] = {
      {date(1970, 1, 1), Weekday::Thursday},
      {date(2024, 3, 15), Weekday::Friday},
      {date(2024, 3, 17), Weekday::Sunday},
      {date(2024, 3, 18), Weekday::Monday},
      {date(2000, 1, 1), Weekday::Saturday},
      {date(1, 1, 1), Weekday::Monday},
      {date(9999, 12, 31), Weekday::Friday},
      // Negative day numbers: the remainder must not go negative.
      {date(1969, 12, 31), Weekday::Wednesday},
      {date(1969, 12, 29), Weekday::Monday},
      {CalendarDate::min(), Weekday::Thursday},
      {CalendarDate::max(), Weekday::Monday},
  };
  for (const WeekdayCase& c : cases) {
    EXPECT_EQ(c.date.weekday(), c.weekday) << ymd(c.date);
  }
}

// The count stays 64 bits wide up to add_days(), so the oversized counts below arrive there whole.
std::string added(CalendarDate from, std::uint64_t days) {
  const auto result = from.add_days(days);
  return result ? ymd(*result) : "none";
}

TEST(CalendarDateAddDays, WithinTheRange) {
  const CalendarDate ref = date(2024, 3, 15);
  EXPECT_EQ(added(ref, 0), "2024-03-15");
  EXPECT_EQ(added(ref, 1), "2024-03-16");
  EXPECT_EQ(added(ref, 17), "2024-04-01");
  EXPECT_EQ(added(ref, 366), "2025-03-16");
  EXPECT_EQ(added(date(2024, 12, 31), 1), "2025-01-01");
  EXPECT_EQ(added(date(2024, 2, 28), 1), "2024-02-29");
  EXPECT_EQ(added(date(2023, 2, 28), 1), "2023-03-01");
  EXPECT_EQ(added(date(-1, 12, 31), 1), "0000-01-01");
  EXPECT_EQ(added(CalendarDate::min(), 191491528), "262142-12-31");
  EXPECT_EQ(added(CalendarDate::max(), 0), "262142-12-31");
}

TEST(CalendarDateAddDays, FailsPastTheLastDateOrAboveTheCountLimit) {
  const CalendarDate ref = date(2024, 3, 15);
  EXPECT_EQ(added(ref, 95006439), "262142-12-31");
  EXPECT_EQ(added(ref, 95006440), "none");
  EXPECT_EQ(added(CalendarDate::max(), 1), "none");
  EXPECT_EQ(added(CalendarDate::min(), 191491529), "none");
  EXPECT_EQ(added(CalendarDate::min(), CalendarDate::kMaxAddDays), "none");
  // Counts that wrap to small or negative values if narrowed carelessly.
  for (const std::uint64_t days :
       {std::uint64_t{2147483648}, std::uint64_t{4294967296}, std::uint64_t{4294967297}, std::uint64_t{1} << 63,
        (std::uint64_t{1} << 63) + 1, std::numeric_limits<std::uint64_t>::max()}) {
    EXPECT_EQ(added(CalendarDate::min(), days), "none") << days;
    // The mid-range start catches wraps that min() would hide. Cut to 32 bits, 4294967297 is 1 and
    // would give 2024-03-16; the largest count read as signed is -1 and would give 2024-03-14,
    // while from min() that step back leaves the range and yields "none" anyway.
    EXPECT_EQ(added(ref, days), "none") << days;
  }
}

std::string nth(std::int32_t year, unsigned month, Weekday weekday, std::uint8_t n) {
  const auto result = CalendarDate::nth_weekday_of_month(year, month, weekday, n);
  return result ? ymd(*result) : "none";
}

// 1 March 2024 is a Friday, so the first Monday is 3 days on, the 4th, and the first Thursday 6
// days on, the 7th. Each further occurrence adds 7 days: the fifth Friday is 1 + 28 = 29, while a
// fifth Monday would be 4 + 28 = 32, past the month's end.
TEST(CalendarDateNthWeekdayOfMonth, Examples) {
  EXPECT_EQ(nth(2024, 3, Weekday::Monday, 1), "2024-03-04");
  EXPECT_EQ(nth(2024, 3, Weekday::Friday, 1), "2024-03-01");    // the month's first day
  EXPECT_EQ(nth(2024, 3, Weekday::Thursday, 1), "2024-03-07");  // six days in
  EXPECT_EQ(nth(2024, 3, Weekday::Friday, 5), "2024-03-29");
  EXPECT_EQ(nth(2024, 3, Weekday::Sunday, 5), "2024-03-31");
  EXPECT_EQ(nth(2024, 3, Weekday::Monday, 5), "none");
  EXPECT_EQ(nth(2024, 1, Weekday::Monday, 1), "2024-01-01");
  EXPECT_EQ(nth(2024, 2, Weekday::Thursday, 5), "2024-02-29");
  EXPECT_EQ(nth(2023, 2, Weekday::Thursday, 5), "none");
  EXPECT_EQ(nth(262142, 12, Weekday::Monday, 5), "262142-12-31");
  EXPECT_EQ(nth(-262143, 1, Weekday::Thursday, 1), "-262143-01-01");
}

TEST(CalendarDateNthWeekdayOfMonth, ZeroNeverAndSixOrMoreNever) {
  for (unsigned w = 0; w < 7; ++w) {
    const auto weekday = static_cast<Weekday>(w);
    // n counts from 1. Taken as a plain offset, 0 would point a week before the first occurrence,
    // and 6 would land on day 36 or later, which no month has.
    EXPECT_EQ(nth(2024, 3, weekday, 0), "none");
    EXPECT_EQ(nth(2024, 3, weekday, 6), "none");
    EXPECT_EQ(nth(2024, 3, weekday, 255), "none");
  }
}

// For every month and weekday: occurrences 1 to 4 always exist, fall on that
// weekday and lie 7 days apart; the 5th exists exactly when the month is
// long enough for it.
TEST(CalendarDateNthWeekdayOfMonth, OccurrencesOfEveryMonth) {
  for (const std::int32_t year : {2015, 2023, 2024, 1900, 2000, -262143, 262142}) {
    for (unsigned month = 1; month <= 12; ++month) {
      for (unsigned w = 0; w < 7; ++w) {
        SCOPED_TRACE(testing::Message() << year << "-" << month << " weekday " << w);
        const auto weekday = static_cast<Weekday>(w);
        const auto first = CalendarDate::nth_weekday_of_month(year, month, weekday, 1);
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->year(), year);
        EXPECT_EQ(first->month(), month);
        EXPECT_LE(first->day(), 7u);
        EXPECT_EQ(first->weekday(), weekday);
        for (std::uint8_t n = 2; n <= 4; ++n) {
          const auto nth_date = CalendarDate::nth_weekday_of_month(year, month, weekday, n);
          ASSERT_TRUE(nth_date.has_value()) << int{n};
          EXPECT_EQ(nth_date->day_number() - first->day_number(), 7 * (n - 1));
        }
        const auto fifth = CalendarDate::nth_weekday_of_month(year, month, weekday, 5);
        // Worked out from the month length alone: with 31 days a fifth exists if the first falls
        // on day 1 to 3, with 29 only on day 1, and with 28 not at all.
        const bool fits = first->day() + 28 <= days_in_month(year, month);
        ASSERT_EQ(fifth.has_value(), fits);
        if (fifth) {
          EXPECT_EQ(fifth->day(), first->day() + 28);
        }
      }
    }
  }
}

}  // namespace
}  // namespace datafala
