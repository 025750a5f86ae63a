// holidays.h: the days of the Brazilian calendar that have a name, in one
// table: the national holidays that business days skip, and the days that
// people name ("Natal", "Páscoa", "Dia das Mães", "Carnaval").
//
//   holiday_in(HolidayId::Carnival, 2025);   // 2025-03-01 to 2025-03-04
//   holiday_in(HolidayId::GoodFriday, 2025); // 2025-04-18, both ends
//
// A moving day is counted from Easter Sunday of the Gregorian calendar or is
// an n-th weekday of its month; every other day is fixed. Carnival is the
// one that lasts more than a day: Saturday to Tuesday before Ash Wednesday.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "calendar_date.h"

namespace datafala {

enum class HolidayId : std::uint8_t {
  NewYear,
  Carnival,
  CarnivalTuesday,
  AshWednesday,
  GoodFriday,
  Easter,
  Tiradentes,
  Labour,
  MothersDay,
  CorpusChristi,
  LoversDay,
  FathersDay,
  Independence,
  Aparecida,
  AllSouls,
  Republic,
  BlackConsciousness,
  ChristmasEve,
  Christmas,
  NewYearsEve,
};

struct Holiday {
  enum class Rule : std::uint8_t { Fixed, FromEaster, NthWeekday };
  HolidayId id;
  std::string_view name;  // in snake case, for dumps
  Rule rule;
  std::uint8_t month;        // Fixed, NthWeekday: 1 to 12
  std::uint8_t day;          // Fixed: the day; NthWeekday: n, from 1
  Weekday weekday;           // NthWeekday
  std::int16_t from_easter;  // FromEaster: days after Easter Sunday (negative before)
  std::uint8_t length;       // days, from 1
  // A national holiday from this year on; INT32_MAX for a day that is none.
  std::int32_t national_since;
};

inline constexpr std::int32_t kNeverNational = INT32_MAX;
inline constexpr std::int32_t kAlwaysNational = INT32_MIN;

// In HolidayId's order. Black Consciousness Day became national in 2024.
inline constexpr Holiday kHolidays[] = {
    {HolidayId::NewYear, "new_year", Holiday::Rule::Fixed, 1, 1, {}, 0, 1, kAlwaysNational},
    {HolidayId::Carnival, "carnival", Holiday::Rule::FromEaster, 0, 0, {}, -50, 4, kNeverNational},
    {HolidayId::CarnivalTuesday, "carnival_tuesday", Holiday::Rule::FromEaster, 0, 0, {}, -47, 1, kNeverNational},
    {HolidayId::AshWednesday, "ash_wednesday", Holiday::Rule::FromEaster, 0, 0, {}, -46, 1, kNeverNational},
    {HolidayId::GoodFriday, "good_friday", Holiday::Rule::FromEaster, 0, 0, {}, -2, 1, kAlwaysNational},
    {HolidayId::Easter, "easter", Holiday::Rule::FromEaster, 0, 0, {}, 0, 1, kNeverNational},
    {HolidayId::Tiradentes, "tiradentes", Holiday::Rule::Fixed, 4, 21, {}, 0, 1, kAlwaysNational},
    {HolidayId::Labour, "labour_day", Holiday::Rule::Fixed, 5, 1, {}, 0, 1, kAlwaysNational},
    {HolidayId::MothersDay, "mothers_day", Holiday::Rule::NthWeekday, 5, 2, Weekday::Sunday, 0, 1, kNeverNational},
    {HolidayId::CorpusChristi, "corpus_christi", Holiday::Rule::FromEaster, 0, 0, {}, 60, 1, kNeverNational},
    {HolidayId::LoversDay, "lovers_day", Holiday::Rule::Fixed, 6, 12, {}, 0, 1, kNeverNational},
    {HolidayId::FathersDay, "fathers_day", Holiday::Rule::NthWeekday, 8, 2, Weekday::Sunday, 0, 1, kNeverNational},
    {HolidayId::Independence, "independence_day", Holiday::Rule::Fixed, 9, 7, {}, 0, 1, kAlwaysNational},
    {HolidayId::Aparecida, "aparecida", Holiday::Rule::Fixed, 10, 12, {}, 0, 1, kAlwaysNational},
    {HolidayId::AllSouls, "all_souls", Holiday::Rule::Fixed, 11, 2, {}, 0, 1, kAlwaysNational},
    {HolidayId::Republic, "republic_day", Holiday::Rule::Fixed, 11, 15, {}, 0, 1, kAlwaysNational},
    {HolidayId::BlackConsciousness, "black_consciousness_day", Holiday::Rule::Fixed, 11, 20, {}, 0, 1, 2024},
    {HolidayId::ChristmasEve, "christmas_eve", Holiday::Rule::Fixed, 12, 24, {}, 0, 1, kNeverNational},
    {HolidayId::Christmas, "christmas", Holiday::Rule::Fixed, 12, 25, {}, 0, 1, kAlwaysNational},
    {HolidayId::NewYearsEve, "new_years_eve", Holiday::Rule::Fixed, 12, 31, {}, 0, 1, kNeverNational},
};

constexpr const Holiday& holiday(HolidayId id) { return kHolidays[static_cast<std::size_t>(id)]; }

static_assert(
    [] {
      for (std::size_t i = 0; i < std::size(kHolidays); ++i) {
        if (static_cast<std::size_t>(kHolidays[i].id) != i) return false;
      }
      return true;
    }(),
    "kHolidays is in HolidayId's order");

// Easter Sunday of `year`.
std::optional<CalendarDate> easter_sunday(std::int32_t year);

// The first day of `id` in `year`; none outside the calendar's range.
std::optional<CalendarDate> holiday_in(HolidayId id, std::int32_t year);

// The national holidays of Brazil on `date`'s day: the table's days whose
// `national_since` is at most the year.
bool is_brazilian_national_holiday(CalendarDate date);

// The business days of the whole of `year`: Monday to Friday, less the
// national holidays that fall on one (two on the same day count once).
std::uint64_t business_days_in(std::int32_t year);

}  // namespace datafala
