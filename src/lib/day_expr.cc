/*
 * Turns a parsed day expression into a calendar date, a first-and-last-day period, a grain or a
 * debug text, relative to a given day. The work is a dispatch over the variant: the five kinds
 * shared with HumanDateExpr are converted and handed to the functions for that type, and the rest
 * go to the helpers here. A kind that spans days has a resolve_days overload, from which resolve
 * takes the first day and resolve_period the whole. Results have three states that the helpers
 * pass along unchanged: an error when the search or the calendar runs out, a success holding
 * nothing when the phrase names no such day, or a value. Month arithmetic runs on one running
 * month number, so that crossing a year needs no special case.
 */
#include "day_expr.h"

#include <type_traits>

#include "floor_div.h"

namespace datafala {
namespace {

// One handler per alternative: a visit that misses one does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

template <std::size_t... I>
std::optional<HumanDateExpr> first_five(const DayExpr& expr, std::index_sequence<I...>) {
  std::optional<HumanDateExpr> out;
  ((expr.index() == I ? (out = HumanDateExpr(std::in_place_index<I>, std::get<I>(expr)), 0) : 0), ...);
  return out;
}

// first_five copies by position, so both variants must begin with the same alternatives in the
// same order. This compares positions 0 and 4, the two ends of the shared run.
template <class T>
constexpr bool kSameFirstFive = [] {
  return std::is_same_v<std::variant_alternative_t<0, T>, NamedDay> &&
         std::is_same_v<std::variant_alternative_t<4, T>, OrdinalWeekdayOfMonth>;
}();
static_assert(kSameFirstFive<DayExpr> && kSameFirstFive<HumanDateExpr>);

// Here a missing date means that a shift left the calendar, so it becomes an error. Code that
// means "no such day" returns an empty optional itself and does not come through here.
Resolution date(std::optional<CalendarDate> d) {
  if (!d) return Unexpected(ResolutionError::DateOutOfRange);
  return std::optional<CalendarDate>(*d);
}

// Counted from Monday as 0 to Sunday as 6; the week arithmetic and the `< 5` weekday test below
// depend on this order.
unsigned weekday_number(Weekday w) { return static_cast<unsigned>(w); }

// The date `months` months from (year, month), day `day` clamped to the
// month's length.
Resolution months_from(YearMonthDay from, std::int64_t months) {
  // Months are numbered from January of year 0. One month from 31 January 2024 is 2024 * 12 + 0 +
  // 1 = 24289, which divides back into year 2024, remainder 1, so February, and day 31 is clamped
  // to 29. Floor division keeps the remainder in 0..11 for a negative index too.
  const std::int64_t index = std::int64_t{from.year} * 12 + (from.month - 1) + months;
  const std::int64_t year = floor_div(index, 12);
  // Tested while the year is still 64 bits wide: a count near the caller's limit gives a year that
  // would not fit the 32-bit cast below.
  if (year < CalendarDate::kMinYear || year > CalendarDate::kMaxYear) {
    return Unexpected(ResolutionError::DateOutOfRange);
  }
  const auto month = static_cast<unsigned>(floor_mod(index, 12) + 1);
  const unsigned length = days_in_month(year, month);
  return date(CalendarDate::from_ymd(static_cast<std::int32_t>(year), month, from.day < length ? from.day : length));
}

Resolution relative_offset(const RelativeOffset& e, CalendarDate now) {
  // Any count past the range's width in days leaves the range.
  constexpr std::uint64_t kFar = std::uint64_t{1} << 40;
  // This has to come before the cast and the products: with the count at most 2^40, it fits a
  // signed 64-bit number and so does the count times 12.
  if (e.count > kFar) return Unexpected(ResolutionError::DateOutOfRange);
  const auto count = static_cast<std::int64_t>(e.count);
  const std::int64_t sign = e.back ? -1 : 1;
  switch (e.unit) {
    case PeriodUnit::Day: return date(now.shifted(sign * count));
    case PeriodUnit::Week: return date(now.shifted(sign * count * 7));
    case PeriodUnit::Month: return months_from(now.ymd(), sign * count);
    // Years go through the month path for its clamping: one year from 29 February 2024 is 28
    // February 2025.
    case PeriodUnit::Year: return months_from(now.ymd(), sign * count * 12);
  }
  // Reached when the unit holds none of the four enumerators.
  return Unexpected(ResolutionError::DateOutOfRange);
}

Resolution last_of_month(std::int32_t year, unsigned month, Weekday weekday) {
  const auto last = CalendarDate::from_ymd(year, month, days_in_month(year, month));
  if (!last) return std::optional<CalendarDate>();
  // Steps back from the month's last day; adding 7 first keeps the unsigned subtraction from
  // wrapping. March 2024 ends on a Sunday (6), so its last Friday (4) is (6 + 7 - 4) % 7 = 2 days
  // earlier, the 29th.
  const unsigned back = (weekday_number(last->weekday()) + 7 - weekday_number(weekday)) % 7;
  return date(last->shifted(-static_cast<std::int64_t>(back)));
}

Resolution relative_month(const OrdinalWeekdayOfRelativeMonth& e, CalendarDate now) {
  const YearMonthDay today = now.ymd();
  const std::int64_t index = std::int64_t{today.year} * 12 + (today.month - 1) + e.months_ahead;
  const std::int64_t year = floor_div(index, 12);
  if (year > CalendarDate::kMaxYear) return Unexpected(ResolutionError::DateOutOfRange);
  const auto month = static_cast<unsigned>(floor_mod(index, 12) + 1);
  if (e.ordinal == OrdinalWeekdayOfRelativeMonth::kLast) {
    return last_of_month(static_cast<std::int32_t>(year), month, e.weekday);
  }
  // The ordinal is kept from zero while the calendar call counts from one, so 0 asks for the first
  // such weekday.
  return CalendarDate::nth_weekday_of_month(static_cast<std::int32_t>(year), month, e.weekday,
                                            static_cast<std::uint8_t>(e.ordinal + 1));
}

Resolution calendar_day(const CalendarDay& e, CalendarDate now) {
  // With a year given there is nothing to search. A date the calendar lacks, such as 30 February,
  // comes out as a success holding nothing, unlike the searches below, which end in an error.
  if (e.year != CalendarDay::kNoYear) return CalendarDate::from_ymd(e.year, e.month, e.day);
  const YearMonthDay today = now.ymd();
  if (e.month != CalendarDay::kNoMonth) {
    // 29 February comes back within eight years.
    for (std::int64_t year = today.year; year <= today.year + 8; ++year) {
      if (year > CalendarDate::kMaxYear) break;
      // The first candidate on or after `now` wins, so today itself counts. From 1 March 2096 the
      // search for 29 February needs its full span, since 2100 is no leap year and the next one is
      // in 2104.
      const auto d = CalendarDate::from_ymd(static_cast<std::int32_t>(year), e.month, e.day);
      if (d && *d >= now) return std::optional<CalendarDate>(*d);
    }
    return Unexpected(ResolutionError::DateOutOfRange);
  }
  // The weekdays of the calendar repeat every 400 years (146097 days, a
  // whole number of weeks), so that many months hold every combination.
  constexpr std::int64_t kCycleMonths = 400 * 12;
  // With the day alone, the search walks month by month from the current one. Friday the 13th
  // asked for on 15 March 2024 passes March as already gone, April to August on the weekday, and
  // stops at 13 September.
  const std::int64_t first = std::int64_t{today.year} * 12 + (today.month - 1);
  for (std::int64_t index = first; index <= first + kCycleMonths; ++index) {
    const std::int64_t year = floor_div(index, 12);
    if (year > CalendarDate::kMaxYear) break;
    const auto month = static_cast<unsigned>(floor_mod(index, 12) + 1);
    const auto d = CalendarDate::from_ymd(static_cast<std::int32_t>(year), month, e.day);
    // A month too short for the day is skipped and not clamped: day 31 asked for on 1 February
    // gives 31 March.
    if (!d || *d < now) continue;
    if (e.weekday == CalendarDay::kNoWeekday || weekday_number(d->weekday()) == e.weekday) {
      return std::optional<CalendarDate>(*d);
    }
  }
  return Unexpected(ResolutionError::DateOutOfRange);
}

bool is_business_day(CalendarDate d) { return weekday_number(d.weekday()) < 5 && !is_brazilian_national_holiday(d); }

// Whole 400-year cycles of business days. A cycle holds 146097 days, a
// whole number of weeks, so its weekdays, and the weekdays its fixed
// holidays fall on, are the same in every cycle; only Good Friday moves, and
// it is a weekday of its own but in the years whose Easter is 23 April (it
// is then 21 April). So one cycle is counted in full, and later ones on the
// same side of each year a holiday became national differ from it only by
// those Good Fridays.
class BusinessCycles {
 public:
  static constexpr std::int64_t kYears = 400;

  // The business days of the years [start, start + kYears), or none when a
  // holiday becomes national inside them.
  std::optional<std::uint64_t> days(std::int64_t start) {
    // A change in the year `start` itself does not split the run, because the holiday then has the
    // same status in all 400 years. A year strictly inside does, and the caller must go on with
    // shorter steps.
    for (const Holiday& h : kHolidays) {
      if (changes(h) && start < h.national_since && start + kYears > h.national_since) return std::nullopt;
    }
    // The full count is done on first use, and again when the new run lies on the other side of
    // some holiday's starting year from the counted one.
    if (!counted_ || !same_side(counted_start_, start)) {
      counted_ = true;
      counted_start_ = start;
      counted_days_ = 0;
      for (std::int64_t y = start; y < start + kYears; ++y)
        counted_days_ += business_days_in(static_cast<std::int32_t>(y));
      counted_fixed_fridays_ = fixed_good_fridays(start);
      return counted_days_;
    }
    // In a year whose Good Friday falls on the fixed holiday, two holidays take one weekday and
    // one more business day is left. The counted run's number of such years is taken out and this
    // run's put in: 15 there and 14 here make the result one day smaller.
    return counted_days_ - counted_fixed_fridays_ + fixed_good_fridays(start);
  }

 private:
  // The two sentinel values stand for no change of status, so they must not be compared as if they
  // were years.
  static bool changes(const Holiday& h) {
    return h.national_since != kNeverNational && h.national_since != kAlwaysNational;
  }
  // Two runs can share a count when no holiday has its starting year after one start and not after
  // the other. `days` has already refused runs with a change inside, so comparing the starts is
  // enough.
  static bool same_side(std::int64_t a, std::int64_t b) {
    for (const Holiday& h : kHolidays) {
      if (changes(h) && (a < h.national_since) != (b < h.national_since)) return false;
    }
    return true;
  }
  static std::uint64_t fixed_good_fridays(std::int64_t start) {
    std::uint64_t n = 0;
    for (std::int64_t y = start; y < start + kYears; ++y) {
      const auto easter = easter_sunday(static_cast<std::int32_t>(y));
      // Adds 0 or 1 per year; a year without an Easter date adds 0. The year 2000 is one that
      // counts, with Easter on 23 April and Good Friday on the 21st.
      n += easter && easter->month() == 4 && easter->day() == 23;
    }
    return n;
  }

  // The last run counted in full. The other three fields mean nothing until `counted_` is set, and
  // they must change together, since later answers are worked out from the days and the Good
  // Fridays of the same start.
  bool counted_ = false;
  std::int64_t counted_start_ = 0;
  std::uint64_t counted_days_ = 0;
  std::uint64_t counted_fixed_fridays_ = 0;
};

// The `count`-th business day after (before) `now`: day by day to the end
// (start) of the year, then whole cycles and years while the count lasts,
// then day by day. A count past the weekdays left in the calendar is refused
// at once.
Resolution business_days(std::uint64_t count, bool back, CalendarDate now) {
  const std::int64_t left = back ? now.day_number() - CalendarDate::min().day_number()
                                 : CalendarDate::max().day_number() - now.day_number();
  // An upper bound that ignores holidays: five weekdays for each full week left, plus at most five
  // in the remainder. With 10 days left it is 1 * 5 + 5 = 10. A count that passes can still run
  // off the calendar in the day-by-day walk.
  if (count > static_cast<std::uint64_t>(left / 7 * 5 + 5)) return Unexpected(ResolutionError::DateOutOfRange);
  const std::int64_t step = back ? -1 : 1;
  CalendarDate d = now;
  bool years_skipped = false;
  while (count > 0) {
    const YearMonthDay f = d.ymd();
    // Skipping starts on the last day of a year (the first when going back), because only then are
    // the years ahead whole. The flag allows it once: if no year can be skipped, `d` stays on the
    // same edge day, and without the flag the loop would come back here forever.
    if (!years_skipped && (back ? (f.month == 1 && f.day == 1) : (f.month == 12 && f.day == 31))) {
      years_skipped = true;
      BusinessCycles cycles;
      // The next whole year after d (before it), and how many lie beyond it.
      std::int64_t year = f.year + step;
      const auto in_range = [&](std::int64_t y) { return y >= CalendarDate::kMinYear && y <= CalendarDate::kMaxYear; };
      // Tests the far end of the 400 years; the near end is `year` itself.
      while (in_range(year + step * (BusinessCycles::kYears - 1))) {
        // `days` takes the lowest year of the run. Going back from 2023, the run is 1624 to 2023.
        const std::int64_t start = back ? year - BusinessCycles::kYears + 1 : year;
        const std::optional<std::uint64_t> n = cycles.days(start);
        // A count equal to the run's days must stop here too. Subtracting it would leave zero, and
        // the result would be the edge day of the year, which need not be a business day, instead
        // of the run's last business day.
        if (!n || count <= *n) break;
        count -= *n;
        year += step * BusinessCycles::kYears;
      }
      while (in_range(year)) {
        const std::uint64_t n = business_days_in(static_cast<std::int32_t>(year));
        // Stops on equality for the same reason as the cycles above: the year holding the target
        // has to be walked day by day.
        if (count <= n) break;
        count -= n;
        year += step;
      }
      // d becomes the last day before `year` (the first after it).
      const std::int64_t edge = year - step;
      // The dereference holds because `edge` is either the year of `d` or a year that passed
      // in_range above.
      d = back ? *CalendarDate::from_ymd(static_cast<std::int32_t>(edge), 1, 1)
               : *CalendarDate::from_ymd(static_cast<std::int32_t>(edge), 12, 31);
      continue;
    }
    // The move comes before the test, so `now` is not counted: one business day from Friday 15
    // March 2024 passes the 16th and 17th and ends on Monday the 18th, if that is no holiday. A
    // count of zero skips the loop and returns `now`, whatever day it is.
    const auto next = d.shifted(step);
    if (!next) return Unexpected(ResolutionError::DateOutOfRange);
    d = *next;
    if (is_business_day(d)) --count;
  }
  return std::optional<CalendarDate>(d);
}

// --- Periods --------------------------------------------------------------

PeriodResolution period(std::optional<CalendarDate> first, std::optional<CalendarDate> last) {
  // A period with one end outside the calendar is refused, not cut short at the edge.
  if (!first || !last) return Unexpected(ResolutionError::DateOutOfRange);
  return std::optional<DatePeriod>(DatePeriod{*first, *last});
}

// Widens a day to a period that starts and ends on it, keeping the error and the "no such day"
// result apart.
PeriodResolution one_day(const Resolution& r) {
  if (!r) return Unexpected(r.error());
  if (!*r) return std::optional<DatePeriod>();
  return std::optional<DatePeriod>(DatePeriod{**r, **r});
}

// Months counted from year 0: index = year * 12 + month - 1.
std::int64_t month_index(std::int64_t year, unsigned month) { return year * 12 + month - 1; }

// Both indexes are inclusive and must be in order, since the lower limit is tested on the first
// and the upper on the last. The limits come before the casts to 32 bits.
PeriodResolution months(std::int64_t first_index, std::int64_t last_index) {
  const std::int64_t y0 = floor_div(first_index, 12);
  const std::int64_t y1 = floor_div(last_index, 12);
  if (y0 < CalendarDate::kMinYear || y1 > CalendarDate::kMaxYear) return Unexpected(ResolutionError::DateOutOfRange);
  const auto m0 = static_cast<unsigned>(floor_mod(first_index, 12) + 1);
  const auto m1 = static_cast<unsigned>(floor_mod(last_index, 12) + 1);
  return period(CalendarDate::from_ymd(static_cast<std::int32_t>(y0), m0, 1),
                CalendarDate::from_ymd(static_cast<std::int32_t>(y1), m1, days_in_month(y1, m1)));
}

// Months in a unit of each grain that counts months.
std::int64_t months_in(Grain grain) {
  switch (grain) {
    case Grain::Month: return 1;
    case Grain::Quarter: return 3;
    case Grain::Semester: return 6;
    // Any other grain counts as a year. Weeks and weekends have no length in months, and
    // relative_period_at deals with them before calling this.
    default: return 12;
  }
}

PeriodResolution relative_period_at(Grain grain, std::int64_t offset, CalendarDate now) {
  // The shift from `now` to the Monday of its week. On Friday 15 March 2024 it is -4, so the next
  // week (offset 1) runs from +3 to +9, the 18th to the 24th, and the current weekend is +1 to +2.
  const std::int64_t monday = -static_cast<std::int64_t>(weekday_number(now.weekday()));
  switch (grain) {
    case Grain::Week: return period(now.shifted(monday + 7 * offset), now.shifted(monday + 7 * offset + 6));
    case Grain::Weekend: return period(now.shifted(monday + 7 * offset + 5), now.shifted(monday + 7 * offset + 6));
    default: break;
  }
  const std::int64_t size = months_in(grain);
  const YearMonthDay t = now.ymd();
  // Numbers the units from year 0; since 3, 6 and 12 divide 12, quarters and semesters line up
  // with January. March 2024 is month 24290, quarter 8096; the next one, 8097, covers months 24291
  // to 24293, April to June.
  const std::int64_t unit = floor_div(month_index(t.year, t.month), size) + offset;
  return months(unit * size, unit * size + size - 1);
}

PeriodResolution relative_period(const RelativePeriod& e, CalendarDate now) {
  PeriodResolution p = relative_period_at(e.grain, e.offset, now);
  // A coming period must start after today. One that has begun, even this morning, gives way to
  // the next, so on a Saturday the coming weekend is a week away.
  if (e.coming && p && *p && (*p)->first <= now) return relative_period_at(e.grain, std::int64_t{e.offset} + 1, now);
  return p;
}

// The first year from `now`'s on in which `make(year)` has not ended on
// `now`; the period of `year` when one is given.
template <class Make>
PeriodResolution first_not_ended(std::int32_t year, CalendarDate now, Make make) {
  if (year != CalendarDay::kNoYear) return make(year);
  const std::int32_t from = now.year();
  for (std::int64_t y = from; y <= std::int64_t{from} + 8 && y <= CalendarDate::kMaxYear; ++y) {
    PeriodResolution p = make(static_cast<std::int32_t>(y));
    // An error ends the search, while a year in which the period does not exist, such as one
    // without a fifth weekend in the month, is passed over.
    if (!p) return p;
    if (*p && (*p)->last >= now) return p;
  }
  return Unexpected(ResolutionError::DateOutOfRange);
}

PeriodResolution named_period(const NamedPeriod& e, CalendarDate now) {
  return first_not_ended(e.year, now, [&](std::int32_t year) {
    const std::int64_t size = months_in(e.grain);
    // The index counts from one: quarter 2 of 2024 starts at month 24288 + 1 * 3 = 24291, April.
    const std::int64_t first = month_index(year, 1) + (e.index - 1) * size;
    return months(first, first + size - 1);
  });
}

// The month `ref` names, made into a period by `part` (month index in);
// a named month without a year is the first whose part has not ended.
template <class Part>
PeriodResolution in_month(const MonthRef& ref, CalendarDate now, Part part) {
  // Month 0 marks a reference relative to the current month, and any year in it is ignored.
  if (ref.month == 0) {
    const YearMonthDay t = now.ymd();
    PeriodResolution p = part(month_index(t.year, t.month) + ref.months_ahead);
    // Moves on a month when the part has already ended. A part still running today is kept, unlike
    // in relative_period, where having started is enough to move on.
    if (ref.coming && p && *p && (*p)->last < now) return part(month_index(t.year, t.month) + ref.months_ahead + 1);
    return p;
  }
  return first_not_ended(ref.year, now, [&](std::int32_t year) { return part(month_index(year, ref.month)); });
}

PeriodResolution month_days(std::int64_t index, unsigned first_day, unsigned last_day) {
  const std::int64_t year = floor_div(index, 12);
  if (year < CalendarDate::kMinYear || year > CalendarDate::kMaxYear)
    return Unexpected(ResolutionError::DateOutOfRange);
  const auto month = static_cast<unsigned>(floor_mod(index, 12) + 1);
  const unsigned length = days_in_month(year, month);
  const auto y = static_cast<std::int32_t>(year);
  // A last day of 0, or one past the month's length, means the month's end: 21 to 0 in February
  // 2024 is the 21st to the 29th. The first day is not clamped, so one the month lacks ends in an
  // error.
  return period(CalendarDate::from_ymd(y, month, first_day),
                CalendarDate::from_ymd(y, month, last_day == 0 || last_day > length ? length : last_day));
}

PeriodResolution weekend_of_month(const WeekendOfMonth& e, CalendarDate now) {
  return in_month(e.month, now, [&](std::int64_t index) -> PeriodResolution {
    const std::int64_t year = floor_div(index, 12);
    if (year < CalendarDate::kMinYear || year > CalendarDate::kMaxYear)
      return Unexpected(ResolutionError::DateOutOfRange);
    const auto y = static_cast<std::int32_t>(year);
    const auto month = static_cast<unsigned>(floor_mod(index, 12) + 1);
    // A weekend belongs to the month of its Saturday, and its Sunday may fall in the next: the
    // last weekend of August 2024 is 31 August to 1 September.
    Resolution saturday = e.ordinal == WeekendOfMonth::kLast
                              ? last_of_month(y, month, Weekday::Saturday)
                              : CalendarDate::nth_weekday_of_month(y, month, Weekday::Saturday,
                                                                   static_cast<std::uint8_t>(e.ordinal + 1));
    if (!saturday) return Unexpected(saturday.error());
    // Empty and not an error, so that a search over years in in_month can try the next year.
    if (!*saturday) return std::optional<DatePeriod>();
    return period(**saturday, (*saturday)->shifted(1));
  });
}

PeriodResolution rolling_period(const RollingPeriod& e, CalendarDate now) {
  constexpr std::uint64_t kFar = std::uint64_t{1} << 40;
  if (e.count == 0) return std::optional<DatePeriod>();
  if (e.count > kFar) return Unexpected(ResolutionError::DateOutOfRange);
  const auto n = static_cast<std::int64_t>(e.count);
  switch (e.unit) {
    case PeriodUnit::Day:
      // Today belongs to neither side: on 15 March, three days ahead are the 16th to the 18th and
      // three days back the 12th to the 14th.
      return e.back ? period(now.shifted(-n), now.shifted(-1)) : period(now.shifted(1), now.shifted(n));
    case PeriodUnit::Week: {
      // Whole weeks from Monday to Sunday, leaving out the current one. Two weeks ahead of Friday
      // 15 March 2024 run from -4 + 7 = +3 to -4 + 14 + 6 = +16, the 18th to the 31st.
      const std::int64_t monday = -static_cast<std::int64_t>(weekday_number(now.weekday()));
      return e.back ? period(now.shifted(monday - 7 * n), now.shifted(monday - 1))
                    : period(now.shifted(monday + 7), now.shifted(monday + 7 * n + 6));
    }
    case PeriodUnit::Month:
    case PeriodUnit::Year: {
      const std::int64_t size = e.unit == PeriodUnit::Month ? 1 : 12;
      const YearMonthDay t = now.ymd();
      // The current month or year is left out on both sides. In March 2024 two months ahead are
      // 24291 to 24292, April and May; one year back is 2023 * 12 to 2024 * 12 - 1, all of 2023.
      const std::int64_t unit = floor_div(month_index(t.year, t.month), size);
      return e.back ? months((unit - n) * size, unit * size - 1) : months((unit + 1) * size, (unit + n + 1) * size - 1);
    }
  }
  return Unexpected(ResolutionError::DateOutOfRange);
}

// The latest date with `day`'s month and day on or before `last` (within a
// year of it), its year when `day` has one.
std::optional<CalendarDate> latest_on_or_before(const CalendarDay& day, CalendarDate last) {
  // A stated year is taken as it is, even if the date falls after `last`; date_range tests the
  // order afterwards.
  if (day.year != CalendarDay::kNoYear) return CalendarDate::from_ymd(day.year, day.month, day.day);
  const YearMonthDay l = last.ymd();
  const unsigned month = day.month == CalendarDay::kNoMonth ? l.month : day.month;
  // Walks back from the year of `last`. For 20 December before 5 January 2025, the 2025 date is
  // too late and 2024 gives the answer. The further years serve 29 February.
  for (std::int64_t year = l.year; year >= std::int64_t{l.year} - 8 && year >= CalendarDate::kMinYear; --year) {
    const auto d = CalendarDate::from_ymd(static_cast<std::int32_t>(year), month, day.day);
    if (d && *d <= last) return d;
  }
  return std::nullopt;
}

PeriodResolution date_range(const DateRange& e, CalendarDate now) {
  // An end before the start, as said: "de 15 a 10 de março".
  const bool same_month = e.first.month == CalendarDay::kNoMonth ||
                          (e.first.year == CalendarDay::kNoYear && e.first.month == e.last.month);
  if (same_month && e.first.day > e.last.day) return std::optional<DatePeriod>();
  // The end is resolved first and the start is then sought backwards from it. Resolving the start
  // from `now` would break a range already under way: on 15 March, the 10th to the 20th must start
  // five days ago, not next year.
  const Resolution last = calendar_day(e.last, now);
  if (!last) return Unexpected(last.error());
  if (!*last) return std::optional<DatePeriod>();
  const std::optional<CalendarDate> first = latest_on_or_before(e.first, **last);
  if (!first) return Unexpected(ResolutionError::DateOutOfRange);
  if (*first > **last) return std::optional<DatePeriod>();
  return period(*first, **last);
}

PeriodResolution month_range(const MonthRange& e, CalendarDate now) {
  // With a stated year, months in falling order name nothing. Without one they are read as
  // crossing the new year.
  if (e.first == e.last || (e.year != CalendarDay::kNoYear && e.first > e.last)) return std::optional<DatePeriod>();
  // Across the new year, the first month is of the year before the last's.
  const std::int64_t before = e.first > e.last ? 12 : 0;
  // The year tried is that of the last month. For November to February on 15 March 2024, the run
  // ending in February 2024 is over, so 2025 is taken and the start is November 2025 less 12
  // months, November 2024.
  return first_not_ended(e.year, now, [&](std::int32_t year) {
    return months(month_index(year, e.first) - before, month_index(year, e.last));
  });
}

PeriodResolution holiday_of(HolidayId id, std::int64_t year) {
  if (year < CalendarDate::kMinYear || year > CalendarDate::kMaxYear)
    return Unexpected(ResolutionError::DateOutOfRange);
  const auto first = holiday_in(id, static_cast<std::int32_t>(year));
  if (!first) return Unexpected(ResolutionError::DateOutOfRange);
  // The length includes the first day, so a one-day holiday starts and ends on the same date.
  return period(first, first->shifted(holiday(id).length - 1));
}

PeriodResolution holiday_day(const HolidayDay& e, CalendarDate now) {
  if (e.year != CalendarDay::kNoYear) return holiday_of(e.id, e.year);
  const std::int32_t year = now.year();
  // The latest occurrence that ended before today. One that includes today does not count as past,
  // so asking on the day itself gives last year's.
  if (e.past) {
    for (std::int64_t y = year; y >= std::int64_t{year} - 1; --y) {
      PeriodResolution p = holiday_of(e.id, y);
      if (!p || !*p || (*p)->last < now) return p;
    }
    return Unexpected(ResolutionError::DateOutOfRange);
  }
  return first_not_ended(CalendarDay::kNoYear, now, [&](std::int32_t y) { return holiday_of(e.id, y); });
}

PeriodResolution resolve_days(const RelativePeriod& e, CalendarDate now) { return relative_period(e, now); }
PeriodResolution resolve_days(const NamedPeriod& e, CalendarDate now) { return named_period(e, now); }
PeriodResolution resolve_days(const PartOfMonth& e, CalendarDate now) {
  return in_month(e.month, now, [&](std::int64_t index) { return month_days(index, e.first_day, e.last_day); });
}
PeriodResolution resolve_days(const WeekendOfMonth& e, CalendarDate now) { return weekend_of_month(e, now); }
PeriodResolution resolve_days(const RollingPeriod& e, CalendarDate now) { return rolling_period(e, now); }
PeriodResolution resolve_days(const DateRange& e, CalendarDate now) { return date_range(e, now); }
PeriodResolution resolve_days(const MonthRange& e, CalendarDate now) { return month_range(e, now); }
PeriodResolution resolve_days(const HolidayDay& e, CalendarDate now) { return holiday_day(e, now); }

// The kinds that name more than a day: each has a resolve_days.
template <class E>
concept PeriodKind = requires(const E& e, CalendarDate now) {
  // This is what sorts the kinds: resolve_period and grain_of treat a kind as a period as soon as
  // an overload accepts it. A new overload must stand above this point, because ordinary name
  // lookup in a template does not see functions declared after it.
  resolve_days(e, now);
};

// The day each kind names: a period's first.
Resolution resolve_day(const DayExpr& expr, CalendarDate now) {
  // The five shared kinds leave here, so their handlers below are not reached; they are there
  // because the visit needs a handler for each alternative.
  if (auto exact = as_human_date_expr(expr)) return relative_to(*exact, now);
  const auto r = static_cast<std::int64_t>(weekday_number(now.weekday()));
  const auto period_start = [&](const auto& e) -> Resolution {
    // An error and an absent period are passed on as such before the first day is read.
    PeriodResolution p = resolve_days(e, now);
    if (!p) return Unexpected(p.error());
    if (!*p) return std::optional<CalendarDate>();
    return std::optional<CalendarDate>((*p)->first);
  };
  // The week shifts start from -r, this week's Monday. On Friday 15 March 2024 (r = 4), Tuesday
  // (1) of next week is 7 - 4 + 1 = 4 days ahead, the 19th. PastNamedDay is used as the number of
  // days to go back, so its enumerators' values matter.
  return std::visit(
      Overloaded{
          [&](const NamedDay&) { return relative_to(*as_human_date_expr(expr), now); },
          [&](const InNDays&) { return relative_to(*as_human_date_expr(expr), now); },
          [&](const ThisWeekWeekday&) { return relative_to(*as_human_date_expr(expr), now); },
          [&](const NextWeekWeekday&) { return relative_to(*as_human_date_expr(expr), now); },
          [&](const OrdinalWeekdayOfMonth&) { return relative_to(*as_human_date_expr(expr), now); },
          [&](const PastNamedDay& e) { return date(now.shifted(-static_cast<std::int64_t>(e))); },
          [&](const RelativeOffset& e) { return relative_offset(e, now); },
          [&](const WeekdayOfNextWeek& e) { return date(now.shifted(7 - r + weekday_number(e.weekday))); },
          [&](const LastWeekday& e) {
            // Today does not count as the last such weekday. On a Friday (4), Tuesday (1) is (4 -
            // 1 + 7) % 7 = 3 days back, while Friday itself gives 0 and becomes a full week.
            const std::int64_t back = (r - weekday_number(e.weekday) + 7) % 7;
            return date(now.shifted(back == 0 ? -7 : -back));
          },
          [&](const WeekdayOfLastWeek& e) { return date(now.shifted(-r - 7 + weekday_number(e.weekday))); },
          [&](const WeekdayOfThisWeek& e) { return date(now.shifted(-r + weekday_number(e.weekday))); },
          [&](const LastWeekdayOfMonth& e) {
            // Month counts from zero and the calendar functions from one.
            return last_of_month(now.year(), static_cast<unsigned>(e.month) + 1, e.weekday);
          },
          [&](const OrdinalWeekdayOfRelativeMonth& e) { return relative_month(e, now); },
          [&](const CalendarDay& e) { return calendar_day(e, now); },
          [&](const InNBusinessDays& e) { return business_days(e.count, e.back, now); },
          [&](const RelativePeriod& e) { return period_start(e); },
          [&](const NamedPeriod& e) { return period_start(e); },
          [&](const PartOfMonth& e) { return period_start(e); },
          [&](const WeekendOfMonth& e) { return period_start(e); },
          [&](const RollingPeriod& e) { return period_start(e); },
          [&](const DateRange& e) { return period_start(e); },
          [&](const MonthRange& e) { return period_start(e); },
          [&](const HolidayDay& e) { return period_start(e); },
      },
      expr);
}

}  // namespace

std::optional<HumanDateExpr> as_human_date_expr(const DayExpr& expr) {
  return first_five(expr, std::make_index_sequence<kHumanDateExprKinds>{});
}

Resolution resolve(const DayExpr& expr, CalendarDate now) { return resolve_day(expr, now); }

PeriodResolution resolve_period(const DayExpr& expr, CalendarDate now) {
  return std::visit(
      [&]<class E>(const E& e) -> PeriodResolution {
        // Decided per kind at compile time. A kind without a resolve_days overload goes through
        // resolve_day, which does not call back here, so the two cannot recurse.
        if constexpr (PeriodKind<E>) {
          return resolve_days(e, now);
        } else {
          return one_day(resolve_day(expr, now));
        }
      },
      expr);
}

Grain grain_of(const DayExpr& expr) {
  // The generic handler serves the kinds without one of their own, as a plain lambda is preferred
  // to a template on an equal match. Holidays need their own: they resolve as periods, yet one
  // that lasts a single day has the grain of a day.
  return std::visit(Overloaded{
                        [](const RelativePeriod& e) { return e.grain; },
                        [](const NamedPeriod& e) { return e.grain; },
                        [](const WeekendOfMonth&) { return Grain::Weekend; },
                        [](const HolidayDay& e) { return holiday(e.id).length > 1 ? Grain::Range : Grain::Day; },
                        []<class E>(const E&) { return PeriodKind<E> ? Grain::Range : Grain::Day; },
                    },
                    expr);
}

namespace {

std::string optional_number(std::int64_t value, bool present) { return present ? std::to_string(value) : "-"; }

std::string signed_count(std::uint64_t count, bool back) {
  std::string s(1, back ? '-' : '+');
  return s += std::to_string(count);
}

std::string month_ref(const MonthRef& m) {
  if (m.month == 0) {
    // The sign is split off because signed_count takes an unsigned magnitude: -1 is passed as 1
    // with `back` set, and the current month prints as +0.
    return signed_count(static_cast<std::uint64_t>(m.months_ahead < 0 ? -m.months_ahead : m.months_ahead),
                        m.months_ahead < 0) +
           (m.coming ? " coming" : "");
  }
  return month_label(static_cast<Month>(m.month - 1)) + std::string(" ") +
         optional_number(m.year, m.year != CalendarDay::kNoYear);
}

std::string calendar_day_fields(const CalendarDay& e) {
  // Missing fields print as a dash to keep their places: day 15 of month 3 without a year gives
  // "15, 3, -". The weekday is added only when there is one.
  std::string s = std::to_string(e.day) + ", " + optional_number(e.month, e.month != CalendarDay::kNoMonth) + ", " +
                  optional_number(e.year, e.year != CalendarDay::kNoYear);
  if (e.weekday != CalendarDay::kNoWeekday) s += std::string(", ") + weekday_label(static_cast<Weekday>(e.weekday));
  return s;
}

// Indexed by the value of a PeriodUnit, so the order must follow that of its enumerators.
constexpr const char* kUnitLabels[] = {"Day", "Week", "Month", "Year"};

}  // namespace

std::string describe(const DayExpr& expr) {
  // The shared kinds print through to_string, so the "?" handlers below are not reached and only
  // complete the visit.
  if (auto exact = as_human_date_expr(expr)) return to_string(*exact);
  using std::string;
  return std::visit(
      Overloaded{
          [](const NamedDay&) -> string { return "?"; },
          [](const InNDays&) -> string { return "?"; },
          [](const ThisWeekWeekday&) -> string { return "?"; },
          [](const NextWeekWeekday&) -> string { return "?"; },
          [](const OrdinalWeekdayOfMonth&) -> string { return "?"; },
          [](const PastNamedDay& e) -> string {
            return e == PastNamedDay::Yesterday ? "PastNamedDay{Yesterday}" : "PastNamedDay{DayBeforeYesterday}";
          },
          [](const RelativeOffset& e) -> string {
            return "RelativeOffset{" + signed_count(e.count, e.back) + " " +
                   kUnitLabels[static_cast<unsigned>(e.unit)] + "}";
          },
          [](const WeekdayOfNextWeek& e) -> string {
            return string("WeekdayOfNextWeek{") + weekday_label(e.weekday) + "}";
          },
          [](const LastWeekday& e) -> string { return string("LastWeekday{") + weekday_label(e.weekday) + "}"; },
          [](const WeekdayOfLastWeek& e) -> string {
            return string("WeekdayOfLastWeek{") + weekday_label(e.weekday) + "}";
          },
          [](const WeekdayOfThisWeek& e) -> string {
            return string("WeekdayOfThisWeek{") + weekday_label(e.weekday) + "}";
          },
          [](const LastWeekdayOfMonth& e) -> string {
            return string("LastWeekdayOfMonth{") + month_label(e.month) + ", " + weekday_label(e.weekday) + "}";
          },
          [](const OrdinalWeekdayOfRelativeMonth& e) -> string {
            // The ordinal is printed as stored, from zero, so the first weekday of the month shows
            // as 0.
            return "OrdinalWeekdayOfRelativeMonth{+" + std::to_string(e.months_ahead) + ", " +
                   weekday_label(e.weekday) + ", " +
                   (e.ordinal == OrdinalWeekdayOfRelativeMonth::kLast ? string("last") : std::to_string(e.ordinal)) +
                   "}";
          },
          [](const CalendarDay& e) -> string { return "CalendarDay{" + calendar_day_fields(e) + "}"; },
          [](const InNBusinessDays& e) -> string {
            // A forward count carries no plus sign here, unlike in RelativeOffset and
            // RollingPeriod.
            return "InNBusinessDays{" + (e.back ? signed_count(e.count, true) : std::to_string(e.count)) + "}";
          },
          [](const RelativePeriod& e) -> string {
            // A negative offset brings its own minus from to_string, so only the plus has to be
            // added.
            return "RelativePeriod{" + string(grain_name(e.grain)) + ", " + (e.offset < 0 ? "" : "+") +
                   std::to_string(e.offset) + (e.coming ? ", coming" : "") + "}";
          },
          [](const NamedPeriod& e) -> string {
            return "NamedPeriod{" + string(grain_name(e.grain)) + " " + std::to_string(e.index) + ", " +
                   optional_number(e.year, e.year != CalendarDay::kNoYear) + "}";
          },
          [](const PartOfMonth& e) -> string {
            return "PartOfMonth{" + month_ref(e.month) + ", " + std::to_string(e.first_day) + "-" +
                   (e.last_day == PartOfMonth::kEnd ? string("end") : std::to_string(e.last_day)) + "}";
          },
          [](const WeekendOfMonth& e) -> string {
            // As with the relative month, an ordinal of 0 in the text is the first weekend.
            return "WeekendOfMonth{" + month_ref(e.month) + ", " +
                   (e.ordinal == WeekendOfMonth::kLast ? string("last") : std::to_string(e.ordinal)) + "}";
          },
          [](const RollingPeriod& e) -> string {
            return "RollingPeriod{" + signed_count(e.count, e.back) + " " + kUnitLabels[static_cast<unsigned>(e.unit)] +
                   "}";
          },
          [](const DateRange& e) -> string {
            return "DateRange{" + calendar_day_fields(e.first) + " .. " + calendar_day_fields(e.last) + "}";
          },
          [](const MonthRange& e) -> string {
            return "MonthRange{" + std::to_string(e.first) + " .. " + std::to_string(e.last) + ", " +
                   optional_number(e.year, e.year != CalendarDay::kNoYear) + "}";
          },
          [](const HolidayDay& e) -> string {
            return "HolidayDay{" + string(holiday(e.id).name) + ", " +
                   optional_number(e.year, e.year != CalendarDay::kNoYear) + (e.past ? ", past" : "") + "}";
          },
      },
      expr);
}

}  // namespace datafala
