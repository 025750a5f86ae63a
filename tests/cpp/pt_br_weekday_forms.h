// pt_br_weekday_forms.h: the weekday forms of the pt-BR grammar, written out
// independently of the grammar's own table, for the tests that check it.
#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "lib/weekday.h"

namespace datafala::locales::pt_br::testing_forms {

// Pairs one spelling with the day it must yield. A spelling that is the start of another has to
// come after it: if "seg" were tried before "segunda", a first-match reader would stop at byte 3
// of "segunda" instead of 7.
struct WeekdayForm {
  std::string_view text;
  Weekday weekday;
  std::size_t bytes;
};

// All 37 forms, in the order they are tried, with their byte lengths.
inline constexpr WeekdayForm kWeekdayForms[] = {
    {"segunda-feira", Weekday::Monday, 13},
    {"segunda feira", Weekday::Monday, 13},
    {"segunda", Weekday::Monday, 7},
    {"seg.", Weekday::Monday, 4},
    {"seg", Weekday::Monday, 3},
    {"ter\u00e7a-feira", Weekday::Tuesday, 12},
    {"terca-feira", Weekday::Tuesday, 11},
    {"ter\u00e7a feira", Weekday::Tuesday, 12},
    {"terca feira", Weekday::Tuesday, 11},
    {"ter\u00e7a", Weekday::Tuesday, 6},
    {"terca", Weekday::Tuesday, 5},
    {"ter.", Weekday::Tuesday, 4},
    {"ter", Weekday::Tuesday, 3},
    {"quarta-feira", Weekday::Wednesday, 12},
    {"quarta feira", Weekday::Wednesday, 12},
    {"quarta", Weekday::Wednesday, 6},
    {"qua.", Weekday::Wednesday, 4},
    {"qua", Weekday::Wednesday, 3},
    {"quinta-feira", Weekday::Thursday, 12},
    {"quinta feira", Weekday::Thursday, 12},
    {"quinta", Weekday::Thursday, 6},
    {"qui.", Weekday::Thursday, 4},
    {"qui", Weekday::Thursday, 3},
    {"sexta-feira", Weekday::Friday, 11},
    {"sexta feira", Weekday::Friday, 11},
    {"sexta", Weekday::Friday, 5},
    {"sex.", Weekday::Friday, 4},
    {"sex", Weekday::Friday, 3},
    {"s\u00e1bado", Weekday::Saturday, 7},
    {"sabado", Weekday::Saturday, 6},
    {"s\u00e1b.", Weekday::Saturday, 5},
    {"sab.", Weekday::Saturday, 4},
    {"s\u00e1b", Weekday::Saturday, 4},
    {"sab", Weekday::Saturday, 3},
    {"domingo", Weekday::Sunday, 7},
    {"dom.", Weekday::Sunday, 4},
    {"dom", Weekday::Sunday, 3},
};
// A row added or dropped stops the build until this count is changed too. A row replaced by a
// duplicate still passes.
static_assert(std::size(kWeekdayForms) == 37);

}  // namespace datafala::locales::pt_br::testing_forms
