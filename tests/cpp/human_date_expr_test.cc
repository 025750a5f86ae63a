/*
 * Pins down how date expressions turn into calendar dates, how they compare and how they print.
 * Each expression goes with a reference date into relative_to, and the outcome is a date, no such
 * date, or a date past the end of the calendar. Fixed tables check known answers. A weekday grid
 * then checks the arithmetic by formula, and a large cross product holds relative_to_fields to the
 * results of relative_to.
 */
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

#include "test_support.h"

namespace datafala {
namespace {

using testing_support::date;
using testing_support::resolved;

static_assert(std::is_trivially_copyable_v<HumanDateExpr>);
// A day count needs a full 64 bits, and its alignment leaves 8 more bytes for telling the kinds
// apart. A second 64-bit member in any kind would break this bound.
static_assert(sizeof(HumanDateExpr) <= 16);

// The expected text is a date, "none" when the month lacks that weekday occurrence, or "out of
// range" when the result lies past the calendar.
struct ResolutionCase {
  HumanDateExpr expr;
  std::string_view expected;
};

TEST(RelativeTo, AgainstFriday2024_03_15) {
  // Ordinals count from 0: March 2024 has Fridays on 1, 8, 15, 22 and 29, so index 4 gives the
  // 29th, while its Mondays end on the 25th and index 4 gives "none". 95006439 days land exactly
  // on the last date, and one more is refused. The larger counts, 2^31, 2^63 and 2^64 - 1, would
  // turn negative in a signed 32-bit or 64-bit conversion, so they must be rejected before any
  // narrowing.
  const ResolutionCase cases[] = {
      {NamedDay::Today, "2024-03-15"},
      {NamedDay::Tomorrow, "2024-03-16"},
      {NamedDay::DayAfterTomorrow, "2024-03-17"},
      {InNDays{0}, "2024-03-15"},
      {InNDays{10}, "2024-03-25"},
      {ThisWeekWeekday{Weekday::Friday}, "2024-03-15"},
      {ThisWeekWeekday{Weekday::Saturday}, "2024-03-16"},
      {ThisWeekWeekday{Weekday::Monday}, "2024-03-18"},
      {ThisWeekWeekday{Weekday::Thursday}, "2024-03-21"},
      {NextWeekWeekday{Weekday::Friday}, "2024-03-22"},
      {NextWeekWeekday{Weekday::Monday}, "2024-03-25"},
      {NextWeekWeekday{Weekday::Thursday}, "2024-03-28"},
      {OrdinalWeekdayOfMonth{Month::March, Weekday::Monday, 0}, "2024-03-04"},
      {OrdinalWeekdayOfMonth{Month::January, Weekday::Monday, 0}, "2024-01-01"},
      {OrdinalWeekdayOfMonth{Month::March, Weekday::Friday, 4}, "2024-03-29"},
      {OrdinalWeekdayOfMonth{Month::March, Weekday::Monday, 4}, "none"},
      {OrdinalWeekdayOfMonth{Month::February, Weekday::Thursday, 4}, "2024-02-29"},
      {OrdinalWeekdayOfMonth{Month::December, Weekday::Tuesday, 2}, "2024-12-17"},
      {InNDays{95006439}, "262142-12-31"},
      {InNDays{95006440}, "out of range"},
      {InNDays{2147483648}, "out of range"},
      {InNDays{std::uint64_t{1} << 63}, "out of range"},
      {InNDays{std::numeric_limits<std::uint64_t>::max()}, "out of range"},
  };
  const CalendarDate now = date(2024, 3, 15);
  for (const ResolutionCase& c : cases) {
    EXPECT_EQ(resolved(c.expr, now), c.expected) << to_string(c.expr);
  }
}

TEST(RelativeTo, OtherReferenceDates) {
  EXPECT_EQ(resolved(NamedDay::Tomorrow, date(2024, 12, 31)), "2025-01-01");
  // 2024-12-31 is itself a Tuesday, so this week's Tuesday is 0 days ahead and next week's is 7.
  EXPECT_EQ(resolved(NextWeekWeekday{Weekday::Tuesday}, date(2024, 12, 31)), "2025-01-07");
  EXPECT_EQ(resolved(NamedDay::Tomorrow, date(2024, 2, 28)), "2024-02-29");
  EXPECT_EQ(resolved(NamedDay::DayAfterTomorrow, date(2024, 2, 28)), "2024-03-01");
  EXPECT_EQ(resolved(NamedDay::Tomorrow, date(2023, 2, 28)), "2023-03-01");
  // February 2023 begins on a Wednesday: its fifth Thursday would be day 30.
  EXPECT_EQ(resolved(OrdinalWeekdayOfMonth{Month::February, Weekday::Thursday, 4}, date(2023, 6, 1)), "none");
  // Always the reference year, even for a month already past.
  EXPECT_EQ(resolved(OrdinalWeekdayOfMonth{Month::January, Weekday::Sunday, 0}, date(2023, 12, 31)), "2023-01-01");
}

TEST(RelativeTo, AtTheLastDateOfTheRange) {
  const CalendarDate last = CalendarDate::max();  // a Monday
  EXPECT_EQ(resolved(NamedDay::Today, last), "262142-12-31");
  EXPECT_EQ(resolved(InNDays{0}, last), "262142-12-31");
  EXPECT_EQ(resolved(ThisWeekWeekday{Weekday::Monday}, last), "262142-12-31");
  EXPECT_EQ(resolved(NamedDay::Tomorrow, last), "out of range");
  EXPECT_EQ(resolved(NamedDay::DayAfterTomorrow, last), "out of range");
  EXPECT_EQ(resolved(ThisWeekWeekday{Weekday::Tuesday}, last), "out of range");
  EXPECT_EQ(resolved(NextWeekWeekday{Weekday::Monday}, last), "out of range");
  // Counting back from Monday the 31st gives 24, 17, 10 and 3, so the last date is the fifth
  // Monday, index 4.
  EXPECT_EQ(resolved(OrdinalWeekdayOfMonth{Month::December, Weekday::Monday, 4}, last), "262142-12-31");
}

// For each reference weekday r and target w: this week's w lies (w - r) mod 7
// days ahead and falls on w; next week's lies exactly 7 days after it.
TEST(RelativeTo, WeekdayGrid) {
  for (unsigned day = 11; day <= 17; ++day) {  // Monday 2024-03-11 to Sunday 2024-03-17
    const CalendarDate now = date(2024, 3, day);
    const auto r = static_cast<unsigned>(now.weekday());
    ASSERT_EQ(r, day - 11);
    for (unsigned w = 0; w < 7; ++w) {
      SCOPED_TRACE(testing::Message() << "reference " << ymd(now) << ", weekday " << w);
      const auto weekday = static_cast<Weekday>(w);
      const Resolution this_week = relative_to(ThisWeekWeekday{weekday}, now);
      const Resolution next_week = relative_to(NextWeekWeekday{weekday}, now);
      // Both levels must hold a value before the double dereference below: the outer one is empty
      // when out of range, the inner one when no such date exists.
      ASSERT_TRUE(this_week && *this_week);
      ASSERT_TRUE(next_week && *next_week);
      const CalendarDate a = **this_week;
      const CalendarDate b = **next_week;
      EXPECT_EQ(a.weekday(), weekday);
      // Adding 7 first keeps the unsigned subtraction from wrapping. From Sunday (r = 6) to Monday
      // (w = 0) it gives (0 + 7 - 6) % 7 = 1.
      EXPECT_EQ(a.day_number() - now.day_number(), static_cast<std::int64_t>((w + 7 - r) % 7));
      EXPECT_EQ(b.day_number() - a.day_number(), 7);
    }
  }
}

// relative_to_fields must be relative_to read through ymd(), for every kind
// of expression and reference dates at every month's end, the leap days,
// and both ends of the range.
TEST(RelativeTo, InFieldsAgreesWithDayNumbers) {
  std::vector<HumanDateExpr> exprs = {NamedDay::Today, NamedDay::Tomorrow, NamedDay::DayAfterTomorrow};
  // 27 to 31 step around the month lengths, and the last two counts sit on either side of the
  // signed 32-bit limit.
  for (const std::uint64_t n : {0ull, 1ull, 13ull, 27ull, 28ull, 29ull, 31ull, 365ull, 2147483647ull, 2147483648ull}) {
    exprs.push_back(InNDays{n});
  }
  for (unsigned w = 0; w < 7; ++w) {
    exprs.push_back(ThisWeekWeekday{static_cast<Weekday>(w)});
    exprs.push_back(NextWeekWeekday{static_cast<Weekday>(w)});
    for (unsigned m = 0; m < 12; ++m) {
      // Index 4 exists only in some months. Index 5 would be day 36 at the earliest, so 5 and 255
      // must give no date in every month.
      for (std::uint8_t n : {0, 3, 4, 5, 255}) {
        exprs.push_back(OrdinalWeekdayOfMonth{static_cast<Month>(m), static_cast<Weekday>(w), n});
      }
    }
  }
  std::vector<CalendarDate> nows = {CalendarDate::min(), CalendarDate::max()};
  for (const std::int32_t y : {-262143, -1, 0, 1900, 2000, 2023, 2024, 9999, 262142}) {
    for (unsigned m = 1; m <= 12; ++m) {
      for (const unsigned d : {1u, 15u, 27u, 28u, 29u, 30u, 31u}) {
        // Days such as 30 February yield no value and are dropped, so one day list serves every
        // month. Months count from 1 here, but from 0 in the Month casts above.
        if (auto now = CalendarDate::from_ymd(y, m, d)) nows.push_back(*now);
      }
    }
  }
  for (const CalendarDate now : nows) {
    for (const HumanDateExpr& expr : exprs) {
      const Resolution by_days = relative_to(expr, now);
      // The second and third arguments must describe the same day.
      const FieldResolution by_fields = relative_to_fields(expr, now, now.ymd());
      // The checks go from range to existence to fields, since each level can be read only if the
      // one before it holds. ASSERT ends the test at a mismatch, before fields() is read from a
      // result that has none.
      ASSERT_EQ(by_days.has_value(), by_fields.in_range()) << to_string(expr) << " " << ymd(now);
      if (!by_days) continue;
      ASSERT_EQ(by_days->has_value(), by_fields.has_date()) << to_string(expr) << " " << ymd(now);
      if (!*by_days) continue;
      const YearMonthDay want = (*by_days)->ymd();
      const YearMonthDay got = by_fields.fields();
      EXPECT_TRUE(want.year == got.year && want.month == got.month && want.day == got.day)
          << to_string(expr) << " from " << ymd(now) << ": " << got.year << "-" << got.month << "-" << got.day;
    }
  }
}

TEST(HumanDateExpr, EqualityComparesVariantAndPayload) {
  EXPECT_EQ(HumanDateExpr(InNDays{3}), HumanDateExpr(InNDays{3}));
  EXPECT_NE(HumanDateExpr(InNDays{3}), HumanDateExpr(InNDays{4}));
  EXPECT_NE(HumanDateExpr(ThisWeekWeekday{Weekday::Friday}), HumanDateExpr(NextWeekWeekday{Weekday::Friday}));
  // Both mean the next day, yet equality looks at the kind and its payload and not at the resolved
  // date.
  EXPECT_NE(HumanDateExpr(NamedDay::Tomorrow), HumanDateExpr(InNDays{1}));
  const HumanDateExpr first = OrdinalWeekdayOfMonth{Month::March, Weekday::Monday, 0};
  EXPECT_EQ(first, HumanDateExpr(OrdinalWeekdayOfMonth{Month::March, Weekday::Monday, 0}));
  EXPECT_NE(first, HumanDateExpr(OrdinalWeekdayOfMonth{Month::March, Weekday::Monday, 1}));
  EXPECT_NE(first, HumanDateExpr(OrdinalWeekdayOfMonth{Month::March, Weekday::Tuesday, 0}));
  EXPECT_NE(first, HumanDateExpr(OrdinalWeekdayOfMonth{Month::April, Weekday::Monday, 0}));
}

TEST(HumanDateExpr, Dump) {
  EXPECT_EQ(to_string(NamedDay::Today), "NamedDay{Today}");
  EXPECT_EQ(to_string(NamedDay::DayAfterTomorrow), "NamedDay{DayAfterTomorrow}");
  // The largest 64-bit count must print unsigned and in full.
  EXPECT_EQ(to_string(InNDays{18446744073709551615u}), "InNDays{18446744073709551615}");
  EXPECT_EQ(to_string(ThisWeekWeekday{Weekday::Sunday}), "ThisWeekWeekday{Sunday}");
  EXPECT_EQ(to_string(NextWeekWeekday{Weekday::Friday}), "NextWeekWeekday{Friday}");
  // The dump shows the stored index, so a fifth Wednesday prints as 4.
  EXPECT_EQ(to_string(OrdinalWeekdayOfMonth{Month::December, Weekday::Wednesday, 4}),
            "OrdinalWeekdayOfMonth{December, Wednesday, 4}");
}

}  // namespace
}  // namespace datafala
