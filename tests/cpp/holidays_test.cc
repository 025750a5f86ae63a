// The holiday table: each named day's date over the years, the national
// holidays that business days skip, and business-day counts that step by
// years and 400-year cycles, against a walk day by day.
#include <string>

#include "lib/day_expr.h"
#include "lib/holidays.h"
#include "test_support.h"

namespace datafala {
namespace {

using testing_support::date;

std::string days(HolidayId id, int year) {
  const auto first = holiday_in(id, year);
  if (!first) return "none";
  const auto last = first->shifted(holiday(id).length - 1);
  return ymd(*first) + (*last == *first ? "" : ".." + ymd(*last));
}

TEST(Holidays, DatesOverTheYears) {
  const struct {
    HolidayId id;
    int year;
    std::string_view days;
  } cases[] = {
      {HolidayId::Carnival, 2024, "2024-02-10..2024-02-13"},
      {HolidayId::Carnival, 2025, "2025-03-01..2025-03-04"},
      {HolidayId::Carnival, 2026, "2026-02-14..2026-02-17"},
      {HolidayId::CarnivalTuesday, 2027, "2027-02-09"},
      {HolidayId::AshWednesday, 2024, "2024-02-14"},
      {HolidayId::GoodFriday, 2025, "2025-04-18"},
      {HolidayId::GoodFriday, 2000, "2000-04-21"},  // Easter on 23 April: Good Friday is Tiradentes
      {HolidayId::Easter, 2024, "2024-03-31"},
      {HolidayId::CorpusChristi, 2024, "2024-05-30"},
      {HolidayId::CorpusChristi, 2026, "2026-06-04"},
      {HolidayId::MothersDay, 2024, "2024-05-12"},
      {HolidayId::MothersDay, 2026, "2026-05-10"},
      {HolidayId::FathersDay, 2024, "2024-08-11"},
      {HolidayId::FathersDay, 2027, "2027-08-08"},
      {HolidayId::Christmas, 2024, "2024-12-25"},
      {HolidayId::NewYearsEve, 2024, "2024-12-31"},
      {HolidayId::LoversDay, 2025, "2025-06-12"},
      {HolidayId::BlackConsciousness, 2023, "2023-11-20"},
  };
  for (const auto& c : cases) EXPECT_EQ(days(c.id, c.year), c.days) << holiday(c.id).name << " " << c.year;
}

TEST(Holidays, NationalOnesAreWhatBusinessDaysSkip) {
  EXPECT_TRUE(is_brazilian_national_holiday(date(2024, 3, 29)));   // Good Friday
  EXPECT_FALSE(is_brazilian_national_holiday(date(2024, 3, 31)));  // Easter Sunday
  EXPECT_FALSE(is_brazilian_national_holiday(date(2024, 2, 13)));  // Carnival Tuesday
  EXPECT_FALSE(is_brazilian_national_holiday(date(2024, 5, 30)));  // Corpus Christi
  EXPECT_FALSE(is_brazilian_national_holiday(date(2024, 12, 24)));
  EXPECT_TRUE(is_brazilian_national_holiday(date(2024, 11, 20)));
  EXPECT_FALSE(is_brazilian_national_holiday(date(2023, 11, 20)));
}

bool business(CalendarDate d) { return static_cast<unsigned>(d.weekday()) < 5 && !is_brazilian_national_holiday(d); }

TEST(Holidays, BusinessDaysOfAYearCountDayByDay) {
  for (int year = 1500; year <= 2600; ++year) {
    std::uint64_t count = 0;
    for (auto d = *CalendarDate::from_ymd(year, 1, 1); d.year() == year; d = *d.shifted(1)) count += business(d);
    ASSERT_EQ(business_days_in(year), count) << year;
  }
}

// The walk of InNBusinessDays skips whole years and 400-year cycles; over
// about 1,100 years, on both sides of 2024 and both ways, it lands where a
// walk day by day does.
TEST(Holidays, BusinessDayCountsAcrossCyclesLandAsDayByDay) {
  const auto walk = [](CalendarDate from, std::uint64_t count, bool back) {
    CalendarDate d = from;
    while (count > 0) {
      d = *d.shifted(back ? -1 : 1);
      count -= business(d);
    }
    return d;
  };
  for (const CalendarDate from : {date(1500, 6, 1), date(2024, 3, 13), date(2023, 12, 31), date(2400, 1, 1)}) {
    for (const std::uint64_t count : {std::uint64_t{1}, std::uint64_t{261}, std::uint64_t{104000},
                                      std::uint64_t{104355 * 2 + 17}, std::uint64_t{287654}}) {
      for (const bool back : {false, true}) {
        const Resolution r = resolve(InNBusinessDays{count, back}, from);
        ASSERT_TRUE(r && *r);
        EXPECT_EQ(ymd(**r), ymd(walk(from, count, back))) << ymd(from) << " " << count << (back ? " back" : "");
      }
    }
  }
}

TEST(Holidays, BusinessDayCountsPastTheCalendarAreRefused) {
  for (const std::uint64_t count : {std::uint64_t{99999999}, std::uint64_t{70000000}, ~std::uint64_t{0}}) {
    EXPECT_FALSE(resolve(InNBusinessDays{count}, date(2024, 3, 13))) << count;
    EXPECT_FALSE(resolve(InNBusinessDays{count, true}, date(2024, 3, 13))) << count;
  }
  // The last business days of the calendar are reached.
  const Resolution near_end = resolve(InNBusinessDays{10}, date(262142, 12, 1));
  ASSERT_TRUE(near_end && *near_end);
  EXPECT_EQ((*near_end)->year(), 262142);
}

}  // namespace
}  // namespace datafala
