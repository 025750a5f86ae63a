// relative_to_fuzzer: resolution of any expression against any date, by day
// numbers and in fields.
//
// The input chooses an expression (any variant; weekdays, months and named
// days from their enumerations; any 64-bit count; any 8-bit ordinal) and a
// reference date anywhere in -262143-01-01 .. 262142-12-31, either as an
// offset from CalendarDate::min() or through from_ymd() with arbitrary
// numbers. Checked:
//  - from_ymd() gives a date exactly when the numbers name one (leap years
//    worked out here), and the date gives its numbers back;
//  - Today is the date itself; Tomorrow, DayAfterTomorrow and InNDays k are
//    the date plus 1, 2 and k days, and fail exactly when the count exceeds
//    2147483647 or the result would pass 262142-12-31;
//  - ThisWeekWeekday w lies 0 to 6 days ahead, NextWeekWeekday w 7 to 13,
//    both on weekday w (failing only past the end of the range);
//  - OrdinalWeekdayOfMonth never fails; it gives a date in that month of the
//    reference year on that weekday, the (ordinal + 1)-th of the month, and
//    none exactly when the month has no such occurrence;
//  - nth_weekday_of_month() with any year, month and n does not crash, and
//    gives none outside the year and month ranges.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_check.h"

namespace datafala::fuzz {
namespace {

bool is_leap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

unsigned month_length(std::int64_t y, unsigned m) {
  if (m == 2) return is_leap(y) ? 29 : 28;
  return (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31;
}

bool names_a_date(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  return y >= -262143 && y <= 262142 && m >= 1 && m <= 12 && d >= 1 && d <= month_length(y, m);
}

HumanDateExpr some_expression(ByteReader& in) {
  const std::uint8_t tag = in.u8();
  switch (tag % 5) {
    case 0: return static_cast<NamedDay>(in.u8() % 3);
    case 1: {
      // Counts near the limits matter most; mix them in often.
      const std::uint8_t kind = in.u8();
      const std::uint64_t raw = in.u64();
      switch (kind % 4) {
        case 0: return InNDays{raw};
        case 1: return InNDays{raw % 400};
        case 2: return InNDays{CalendarDate::kMaxAddDays - 2 + raw % 5};
        default: return InNDays{raw % 200'000'000};
      }
    }
    case 2: return ThisWeekWeekday{static_cast<Weekday>(in.u8() % 7)};
    case 3: return NextWeekWeekday{static_cast<Weekday>(in.u8() % 7)};
    default: {
      const auto month = static_cast<Month>(in.u8() % 12);
      const auto weekday = static_cast<Weekday>(in.u8() % 7);
      return OrdinalWeekdayOfMonth{month, weekday, in.u8()};
    }
  }
}

std::optional<CalendarDate> some_date(ByteReader& in) {
  const std::int64_t span = CalendarDate::max().day_number() - CalendarDate::min().day_number();
  const std::uint8_t how = in.u8();
  if (how % 4 == 0) {
    // Arbitrary numbers through from_ymd, checked against the calendar.
    const auto year = static_cast<std::int32_t>(in.u32());
    const std::uint32_t month = in.u8() % 16;
    const std::uint32_t day = in.u8() % 34;
    const auto date = CalendarDate::from_ymd(year, month, day);
    FUZZ_CHECK(date.has_value() == names_a_date(year, month, day), "from_ymd accepts exactly the real dates");
    if (date) {
      FUZZ_CHECK(date->year() == year && date->month() == month && date->day() == day,
                 "from_ymd does not give its numbers back");
    }
    return date;
  }
  const std::uint64_t raw = in.u64();
  std::uint64_t offset;
  if (how % 4 == 1) {
    offset = raw % 800;  // near the first date
  } else if (how % 4 == 2) {
    offset = static_cast<std::uint64_t>(span) - raw % 800;  // near the last
  } else {
    offset = raw % (static_cast<std::uint64_t>(span) + 1);
  }
  const auto date = CalendarDate::min().add_days(offset);
  FUZZ_CHECK(date.has_value(), "a date inside the range is out of range");
  return date;
}

// The date `days` after `now`, or none when that passes the end of the range.
std::optional<std::int64_t> day_number_after(CalendarDate now, std::uint64_t days) {
  if (days > CalendarDate::kMaxAddDays) return std::nullopt;
  const std::int64_t n = now.day_number() + static_cast<std::int64_t>(days);
  if (n > CalendarDate::max().day_number()) return std::nullopt;
  return n;
}

void check_addition(const Resolution& r, CalendarDate now, std::uint64_t days) {
  const auto expected = day_number_after(now, days);
  FUZZ_CHECK(r.has_value() == expected.has_value(), "an addition fails exactly when it leaves the range");
  if (!r) return;
  FUZZ_CHECK(r->has_value(), "an addition of days gave no date");
  const CalendarDate date = **r;
  FUZZ_CHECK(date.day_number() == *expected, "an addition gave the wrong date");
  const unsigned weekday = static_cast<unsigned>((static_cast<unsigned>(now.weekday()) + days % 7) % 7);
  FUZZ_CHECK(static_cast<unsigned>(date.weekday()) == weekday, "an addition gave the wrong weekday");
  FUZZ_CHECK(CalendarDate::from_ymd(date.year(), date.month(), date.day()) == date,
             "a resolved date does not round-trip through its numbers");
}

void check_weekday(const Resolution& r, CalendarDate now, Weekday w, std::int64_t lo) {
  const std::uint64_t ahead = (static_cast<unsigned>(w) + 7 - static_cast<unsigned>(now.weekday())) % 7;
  check_addition(r, now, ahead + static_cast<std::uint64_t>(lo));
  if (!r) return;  // past the end of the range, as check_addition made sure
  const std::int64_t delta = (**r).day_number() - now.day_number();
  FUZZ_CHECK(delta >= lo && delta <= lo + 6, "a weekday outside its week");
  FUZZ_CHECK((**r).weekday() == w, "a weekday resolved to another weekday");
}

void check_ordinal(const Resolution& r, CalendarDate now, const OrdinalWeekdayOfMonth& e) {
  FUZZ_CHECK(r.has_value(), "OrdinalWeekdayOfMonth failed");
  const std::int32_t year = now.year();
  const unsigned month = static_cast<unsigned>(e.month) + 1;
  unsigned first = 1;
  while (CalendarDate::from_ymd(year, month, first)->weekday() != e.weekday) ++first;
  const unsigned day = first + 7u * e.ordinal;  // the (ordinal + 1)-th occurrence
  const bool exists = day <= month_length(year, month);
  FUZZ_CHECK(r->has_value() == exists, "OrdinalWeekdayOfMonth gives none exactly for a missing occurrence");
  if (!exists) return;
  const CalendarDate date = **r;
  FUZZ_CHECK(date.year() == year && date.month() == month && date.day() == day,
             "OrdinalWeekdayOfMonth gave another day");
  FUZZ_CHECK(date.weekday() == e.weekday, "OrdinalWeekdayOfMonth gave another weekday");
}

void check_resolution(const HumanDateExpr& expr, CalendarDate now) {
  const Resolution r = relative_to(expr, now);
  if (const auto* d = std::get_if<NamedDay>(&expr)) {
    if (*d == NamedDay::Today) {
      FUZZ_CHECK(r.has_value() && r->has_value() && **r == now, "Today is not the reference date");
    } else {
      check_addition(r, now, *d == NamedDay::Tomorrow ? 1 : 2);
    }
  } else if (const auto* n = std::get_if<InNDays>(&expr)) {
    check_addition(r, now, n->days);
  } else if (const auto* t = std::get_if<ThisWeekWeekday>(&expr)) {
    check_weekday(r, now, t->weekday, 0);
  } else if (const auto* x = std::get_if<NextWeekWeekday>(&expr)) {
    check_weekday(r, now, x->weekday, 7);
  } else {
    check_ordinal(r, now, std::get<OrdinalWeekdayOfMonth>(expr));
  }
  // Pure: the same answer again.
  const Resolution again = relative_to(expr, now);
  FUZZ_CHECK(again.has_value() == r.has_value() && (!r || *again == *r), "relative_to is not repeatable");
  // In fields: the same date.
  const FieldResolution f = relative_to_fields(expr, now, now.ymd());
  FUZZ_CHECK(f.in_range() == r.has_value(), "relative_to_fields fails where relative_to does not, or the reverse");
  if (r) {
    FUZZ_CHECK(f.has_date() == r->has_value(), "relative_to_fields and relative_to disagree on none");
    if (*r) {
      const YearMonthDay want = (**r).ymd();
      const YearMonthDay got = f.fields();
      FUZZ_CHECK(want.year == got.year && want.month == got.month && want.day == got.day,
                 "relative_to_fields gave another date than relative_to");
    }
  }
  (void)to_string(expr);
}

void check_nth_weekday(ByteReader& in) {
  const auto year = static_cast<std::int32_t>(in.u32());
  const std::uint32_t month = in.u8();
  const auto weekday = static_cast<Weekday>(in.u8() % 7);
  const std::uint8_t n = in.u8();
  const auto date = CalendarDate::nth_weekday_of_month(year, month, weekday, n);
  if (!names_a_date(year, month, 1) || n == 0) {
    FUZZ_CHECK(!date, "nth_weekday_of_month outside the year or month range, or for n = 0");
  } else if (date) {
    FUZZ_CHECK(date->year() == year && date->month() == month && date->weekday() == weekday,
               "nth_weekday_of_month gave another month or weekday");
    FUZZ_CHECK((date->day() - 1) / 7 + 1 == n, "nth_weekday_of_month gave another occurrence");
  }
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datafala::fuzz::ByteReader in(data, size);
  const datafala::HumanDateExpr expr = datafala::fuzz::some_expression(in);
  if (const auto now = datafala::fuzz::some_date(in)) datafala::fuzz::check_resolution(expr, *now);
  datafala::fuzz::check_nth_weekday(in);
  return 0;
}
