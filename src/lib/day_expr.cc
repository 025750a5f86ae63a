#include "day_expr.h"

#include <type_traits>

namespace datafala {
namespace {

template <std::size_t... I>
std::optional<HumanDateExpr> first_five(const DayExpr& expr, std::index_sequence<I...>) {
  std::optional<HumanDateExpr> out;
  ((expr.index() == I ? (out = HumanDateExpr(std::in_place_index<I>, std::get<I>(expr)), 0) : 0), ...);
  return out;
}

template <class T>
constexpr bool kSameFirstFive = [] {
  return std::is_same_v<std::variant_alternative_t<0, T>, NamedDay> &&
         std::is_same_v<std::variant_alternative_t<4, T>, OrdinalWeekdayOfMonth>;
}();
static_assert(kSameFirstFive<DayExpr> && kSameFirstFive<HumanDateExpr>);

Resolution date(std::optional<CalendarDate> d) {
  if (!d) return Unexpected(ResolutionError::DateOutOfRange);
  return std::optional<CalendarDate>(*d);
}

unsigned weekday_number(Weekday w) { return static_cast<unsigned>(w); }

// floor(a / b) and a mod b in [0, b), for b > 0.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && a < 0); }
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// The date `months` months from (year, month), day `day` clamped to the
// month's length.
Resolution months_from(YearMonthDay from, std::int64_t months) {
  const std::int64_t index = std::int64_t{from.year} * 12 + (from.month - 1) + months;
  const std::int64_t year = floor_div(index, 12);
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
  if (e.count > kFar) return Unexpected(ResolutionError::DateOutOfRange);
  const auto count = static_cast<std::int64_t>(e.count);
  const std::int64_t sign = e.back ? -1 : 1;
  switch (e.unit) {
    case PeriodUnit::Day: return date(now.shifted(sign * count));
    case PeriodUnit::Week: return date(now.shifted(sign * count * 7));
    case PeriodUnit::Month: return months_from(now.ymd(), sign * count);
    case PeriodUnit::Year: return months_from(now.ymd(), sign * count * 12);
  }
  return Unexpected(ResolutionError::DateOutOfRange);
}

Resolution last_of_month(std::int32_t year, unsigned month, Weekday weekday) {
  const auto last = CalendarDate::from_ymd(year, month, days_in_month(year, month));
  if (!last) return std::optional<CalendarDate>();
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
  return CalendarDate::nth_weekday_of_month(static_cast<std::int32_t>(year), month, e.weekday,
                                            static_cast<std::uint8_t>(e.ordinal + 1));
}

Resolution calendar_day(const CalendarDay& e, CalendarDate now) {
  if (e.year != CalendarDay::kNoYear) return CalendarDate::from_ymd(e.year, e.month, e.day);
  const YearMonthDay today = now.ymd();
  if (e.month != CalendarDay::kNoMonth) {
    // 29 February comes back within eight years.
    for (std::int64_t year = today.year; year <= today.year + 8; ++year) {
      if (year > CalendarDate::kMaxYear) break;
      const auto d = CalendarDate::from_ymd(static_cast<std::int32_t>(year), e.month, e.day);
      if (d && *d >= now) return std::optional<CalendarDate>(*d);
    }
    return Unexpected(ResolutionError::DateOutOfRange);
  }
  // The weekdays of the calendar repeat every 400 years (146097 days, a
  // whole number of weeks), so that many months hold every combination.
  constexpr std::int64_t kCycleMonths = 400 * 12;
  const std::int64_t first = std::int64_t{today.year} * 12 + (today.month - 1);
  for (std::int64_t index = first; index <= first + kCycleMonths; ++index) {
    const std::int64_t year = floor_div(index, 12);
    if (year > CalendarDate::kMaxYear) break;
    const auto month = static_cast<unsigned>(floor_mod(index, 12) + 1);
    const auto d = CalendarDate::from_ymd(static_cast<std::int32_t>(year), month, e.day);
    if (!d || *d < now) continue;
    if (e.weekday == CalendarDay::kNoWeekday || weekday_number(d->weekday()) == e.weekday) {
      return std::optional<CalendarDate>(*d);
    }
  }
  return Unexpected(ResolutionError::DateOutOfRange);
}

bool is_business_day(CalendarDate d) {
  return weekday_number(d.weekday()) < 5 && !is_brazilian_national_holiday(d);
}

// The business days of the whole of `year`: its weekdays, less the fixed
// holidays that fall on one and Good Friday (always a Friday, and once,
// when Easter is on 23 April, the same day as 21 April). Constant time, so
// a count of many years' business days walks years, not days.
std::uint64_t business_days_in(std::int32_t year) {
  const CalendarDate first = *CalendarDate::from_ymd(year, 1, 1);
  const std::int64_t length = CalendarDate::from_ymd(year, 12, 31)->day_number() - first.day_number() + 1;
  const unsigned w0 = weekday_number(first.weekday());
  // 52 whole weeks hold 260 weekdays; the one or two days left over count
  // when they are weekdays.
  std::uint64_t weekdays = 260;
  for (std::int64_t k = 364; k < length; ++k) weekdays += (w0 + static_cast<unsigned>(k)) % 7 < 5;
  static constexpr unsigned kFixed[][2] = {{1, 1}, {4, 21}, {5, 1}, {9, 7}, {10, 12}, {11, 2}, {11, 15}, {12, 25}};
  for (const auto& md : kFixed) weekdays -= weekday_number(CalendarDate::from_ymd(year, md[0], md[1])->weekday()) < 5;
  if (year >= 2024) weekdays -= weekday_number(CalendarDate::from_ymd(year, 11, 20)->weekday()) < 5;
  const auto easter = easter_sunday(year);
  const bool good_friday_is_fixed = easter && easter->month() == 4 && easter->day() == 23;
  return good_friday_is_fixed ? weekdays : weekdays - 1;
}

Resolution business_days(std::uint64_t count, CalendarDate now) {
  CalendarDate d = now;
  // Day by day to the end of the year, then whole years, then day by day.
  while (count > 0) {
    const YearMonthDay f = d.ymd();
    if (f.month == 12 && f.day == 31 && f.year < CalendarDate::kMaxYear) {
      const std::uint64_t next_year = business_days_in(f.year + 1);
      if (count > next_year) {
        count -= next_year;
        d = *CalendarDate::from_ymd(f.year + 1, 12, 31);
        continue;
      }
    }
    const auto next = d.shifted(1);
    if (!next) return Unexpected(ResolutionError::DateOutOfRange);
    d = *next;
    if (is_business_day(d)) --count;
  }
  return std::optional<CalendarDate>(d);
}

}  // namespace

std::optional<HumanDateExpr> as_human_date_expr(const DayExpr& expr) {
  return first_five(expr, std::make_index_sequence<kHumanDateExprKinds>{});
}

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
  const std::int64_t h = floor_mod(19 * a + b - d - g + 15, 30);
  const std::int64_t i = floor_div(c, 4);
  const std::int64_t k = floor_mod(c, 4);
  const std::int64_t l = floor_mod(32 + 2 * e + 2 * i - h - k, 7);
  const std::int64_t m = floor_div(a + 11 * h + 22 * l, 451);
  const std::int64_t month = floor_div(h + l - 7 * m + 114, 31);
  const std::int64_t day = floor_mod(h + l - 7 * m + 114, 31) + 1;
  return CalendarDate::from_ymd(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

bool is_brazilian_national_holiday(CalendarDate date) {
  const YearMonthDay f = date.ymd();
  const unsigned md = f.month * 100 + f.day;
  switch (md) {
    case 101: case 421: case 501: case 907: case 1012: case 1102: case 1115: case 1225: return true;
    case 1120: return f.year >= 2024;
    default: break;
  }
  if (f.month != 3 && f.month != 4) return false;
  const auto easter = easter_sunday(f.year);
  return easter && easter->day_number() - 2 == date.day_number();
}

Resolution resolve(const DayExpr& expr, CalendarDate now) {
  if (auto exact = as_human_date_expr(expr)) return relative_to(*exact, now);
  return std::visit(
      [&](const auto& e) -> Resolution {
        using E = std::decay_t<decltype(e)>;
        const auto r = static_cast<std::int64_t>(weekday_number(now.weekday()));
        if constexpr (std::is_same_v<E, PastNamedDay>) {
          return date(now.shifted(-static_cast<std::int64_t>(e)));
        } else if constexpr (std::is_same_v<E, RelativeOffset>) {
          return relative_offset(e, now);
        } else if constexpr (std::is_same_v<E, WeekdayOfNextWeek>) {
          return date(now.shifted(7 - r + weekday_number(e.weekday)));
        } else if constexpr (std::is_same_v<E, LastWeekday>) {
          const std::int64_t back = (r - weekday_number(e.weekday) + 7) % 7;
          return date(now.shifted(back == 0 ? -7 : -back));
        } else if constexpr (std::is_same_v<E, WeekdayOfLastWeek>) {
          return date(now.shifted(-r - 7 + weekday_number(e.weekday)));
        } else if constexpr (std::is_same_v<E, LastWeekdayOfMonth>) {
          return last_of_month(now.year(), static_cast<unsigned>(e.month) + 1, e.weekday);
        } else if constexpr (std::is_same_v<E, OrdinalWeekdayOfRelativeMonth>) {
          return relative_month(e, now);
        } else if constexpr (std::is_same_v<E, CalendarDay>) {
          return calendar_day(e, now);
        } else if constexpr (std::is_same_v<E, InNBusinessDays>) {
          return business_days(e.count, now);
        } else {
          return relative_to(as_human_date_expr(DayExpr(e)).value(), now);  // not reached
        }
      },
      expr);
}

std::string describe(const DayExpr& expr) {
  if (auto exact = as_human_date_expr(expr)) return to_string(*exact);
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PastNamedDay>) {
          return e == PastNamedDay::Yesterday ? "PastNamedDay{Yesterday}" : "PastNamedDay{DayBeforeYesterday}";
        } else if constexpr (std::is_same_v<E, RelativeOffset>) {
          static constexpr const char* kUnits[] = {"Day", "Week", "Month", "Year"};
          return std::string("RelativeOffset{") + (e.back ? "-" : "+") + std::to_string(e.count) + " " +
                 kUnits[static_cast<unsigned>(e.unit)] + "}";
        } else if constexpr (std::is_same_v<E, WeekdayOfNextWeek>) {
          return std::string("WeekdayOfNextWeek{") + weekday_label(e.weekday) + "}";
        } else if constexpr (std::is_same_v<E, LastWeekday>) {
          return std::string("LastWeekday{") + weekday_label(e.weekday) + "}";
        } else if constexpr (std::is_same_v<E, WeekdayOfLastWeek>) {
          return std::string("WeekdayOfLastWeek{") + weekday_label(e.weekday) + "}";
        } else if constexpr (std::is_same_v<E, LastWeekdayOfMonth>) {
          return std::string("LastWeekdayOfMonth{") + month_label(e.month) + ", " + weekday_label(e.weekday) + "}";
        } else if constexpr (std::is_same_v<E, OrdinalWeekdayOfRelativeMonth>) {
          return "OrdinalWeekdayOfRelativeMonth{+" + std::to_string(e.months_ahead) + ", " +
                 weekday_label(e.weekday) + ", " +
                 (e.ordinal == OrdinalWeekdayOfRelativeMonth::kLast ? std::string("last") : std::to_string(e.ordinal)) +
                 "}";
        } else if constexpr (std::is_same_v<E, CalendarDay>) {
          std::string s = "CalendarDay{" + std::to_string(e.day) + ", ";
          s += e.month == CalendarDay::kNoMonth ? std::string("-") : std::to_string(e.month);
          s += ", ";
          s += e.year == CalendarDay::kNoYear ? std::string("-") : std::to_string(e.year);
          if (e.weekday != CalendarDay::kNoWeekday) {
            s += std::string(", ") + weekday_label(static_cast<Weekday>(e.weekday));
          }
          return s + "}";
        } else if constexpr (std::is_same_v<E, InNBusinessDays>) {
          return "InNBusinessDays{" + std::to_string(e.count) + "}";
        } else {
          return "?";
        }
      },
      expr);
}

}  // namespace datafala
