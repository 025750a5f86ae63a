// Every day of the range, from -262143-01-01 to 262142-12-31: the expected
// year, month and day are advanced here by the plain calendar rules, and
// each day must read back as them, be rebuilt from them, step to its
// successor with add_days(1) and advance the weekday by one.
#include <cstdint>

#include "test_support.h"

namespace datafala {
namespace {

bool leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned month_length(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

TEST(CalendarDateSweep, EveryDayOfTheRange) {
  std::int32_t y = CalendarDate::kMinYear;
  unsigned m = 1;
  unsigned d = 1;
  CalendarDate date = CalendarDate::min();
  ASSERT_EQ(date.weekday(), Weekday::Thursday);
  std::int64_t days = 0;
  int failures = 0;
  // Reports the first few mismatches only; one fault usually breaks millions of days.
  auto report = [&](const char* what) {
    ++failures;
    if (failures <= 5) ADD_FAILURE() << what << " at " << y << "-" << m << "-" << d;
  };
  for (;;) {
    if (date.year() != y || date.month() != m || date.day() != d) report("fields differ");
    const auto rebuilt = CalendarDate::from_ymd(y, m, d);
    if (!rebuilt || *rebuilt != date) report("from_ymd does not give the day back");
    const auto next = date.add_days(1);
    if (y == CalendarDate::kMaxYear && m == 12 && d == 31) {
      if (next) report("add_days(1) passes the last day");
      break;
    }
    if (!next) {
      report("add_days(1) fails inside the range");
      break;
    }
    if (next->day_number() != date.day_number() + 1) report("successor is not the next day number");
    if (static_cast<unsigned>(next->weekday()) != (static_cast<unsigned>(date.weekday()) + 1) % 7) {
      report("weekday does not advance by one");
    }
    if (failures > 100) break;
    date = *next;
    ++days;
    if (++d > month_length(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(days, 191491528);  // steps between the 191491529 days
  EXPECT_EQ(date, CalendarDate::max());
}

}  // namespace
}  // namespace datafala
