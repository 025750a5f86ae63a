#include "human_date_expr.h"

#include <type_traits>

namespace datafala {
namespace {

Resolution add(CalendarDate now, std::uint64_t days) {
  if (auto date = now.add_days(days)) return std::optional<CalendarDate>(*date);
  return Unexpected(ResolutionError::DateOutOfRange);
}

// (w - r) mod 7 in [0, 6]: days from the reference weekday r to weekday w.
std::uint64_t days_until(Weekday w, CalendarDate now) {
  return (static_cast<unsigned>(w) + 7 - static_cast<unsigned>(now.weekday())) % 7;
}

const char* named_day_label(NamedDay day) {
  switch (day) {
    case NamedDay::Today: return "Today";
    case NamedDay::Tomorrow: return "Tomorrow";
    case NamedDay::DayAfterTomorrow: return "DayAfterTomorrow";
  }
  return "?";
}

}  // namespace

Resolution relative_to(const HumanDateExpr& expr, CalendarDate now) {
  return std::visit(
      [now](const auto& e) -> Resolution {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, NamedDay>) {
          switch (e) {
            case NamedDay::Today: return std::optional<CalendarDate>(now);
            case NamedDay::Tomorrow: return add(now, 1);
            case NamedDay::DayAfterTomorrow: return add(now, 2);
          }
          return std::optional<CalendarDate>(now);
        } else if constexpr (std::is_same_v<E, InNDays>) {
          return add(now, e.days);
        } else if constexpr (std::is_same_v<E, ThisWeekWeekday>) {
          return add(now, days_until(e.weekday, now));
        } else if constexpr (std::is_same_v<E, NextWeekWeekday>) {
          return add(now, days_until(e.weekday, now) + 7);
        } else {
          static_assert(std::is_same_v<E, OrdinalWeekdayOfMonth>);
          return CalendarDate::nth_weekday_of_month(now.year(), static_cast<unsigned>(e.month) + 1,
                                                    e.weekday,
                                                    static_cast<std::uint8_t>(e.ordinal + 1));
        }
      },
      expr);
}

std::string to_string(const HumanDateExpr& expr) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, NamedDay>) {
          return std::string("NamedDay{") + named_day_label(e) + "}";
        } else if constexpr (std::is_same_v<E, InNDays>) {
          return "InNDays{" + std::to_string(e.days) + "}";
        } else if constexpr (std::is_same_v<E, ThisWeekWeekday>) {
          return std::string("ThisWeekWeekday{") + weekday_label(e.weekday) + "}";
        } else if constexpr (std::is_same_v<E, NextWeekWeekday>) {
          return std::string("NextWeekWeekday{") + weekday_label(e.weekday) + "}";
        } else {
          return std::string("OrdinalWeekdayOfMonth{") + month_label(e.month) + ", " +
                 weekday_label(e.weekday) + ", " + std::to_string(e.ordinal) + "}";
        }
      },
      expr);
}

}  // namespace datafala
