// words.h: the word tables of the pt-BR grammar, in matching order.
//
// Every form is an exact UTF-8 byte string with precomposed accents ("ç" is
// C3 A7). Within each table a form comes before any shorter form that begins
// it, so the first form to match is also the longest that matches: tried the
// other way round, "seg" would match at "segunda-feira" and leave the rest.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <cstdint>

#include "../../lib/combinators/word_table.h"
#include "../../lib/expected.h"
#include "../../lib/human_date_expr.h"

namespace datafala::locales::pt_br::detail::words {

inline constexpr auto kNamedDays = word_table<NamedDay>({
    {"hoje", NamedDay::Today},
    {"amanh\u00e3", NamedDay::Tomorrow},
    {"depois de amanh\u00e3", NamedDay::DayAfterTomorrow},
});

// The words that open an in-N-days phrase.
inline constexpr auto kInNDaysOpenings = word_table<Unit>({{"daqui", {}}, {"em", {}}});
inline constexpr std::string_view kDayWord = "dia";
inline constexpr std::string_view kPluralMark = "s";

// Number words of a day count, one to twenty. Digits are tried before them.
inline constexpr auto kNumberWords = word_table<std::uint64_t>({
    {"dezessete", 17}, {"dezesseis", 16}, {"dezenove", 19}, {"quatorze", 14}, {"catorze", 14},  {"dezoito", 18},
    {"quinze", 15},    {"vinte", 20},     {"treze", 13},    {"quatro", 4},    {"tr\u00eas", 3}, {"onze", 11},
    {"doze", 12},      {"cinco", 5},      {"sete", 7},      {"seis", 6},      {"oito", 8},      {"nove", 9},
    {"dois", 2},       {"dez", 10},       {"um", 1},
});

inline constexpr auto kWeekdayNames = word_table<Weekday>({
    {"segunda-feira", Weekday::Monday},
    {"segunda feira", Weekday::Monday},
    {"segunda", Weekday::Monday},
    {"seg.", Weekday::Monday},
    {"seg", Weekday::Monday},
    {"ter\u00e7a-feira", Weekday::Tuesday},
    {"terca-feira", Weekday::Tuesday},
    {"ter\u00e7a feira", Weekday::Tuesday},
    {"terca feira", Weekday::Tuesday},
    {"ter\u00e7a", Weekday::Tuesday},
    {"terca", Weekday::Tuesday},
    {"ter.", Weekday::Tuesday},
    {"ter", Weekday::Tuesday},
    {"quarta-feira", Weekday::Wednesday},
    {"quarta feira", Weekday::Wednesday},
    {"quarta", Weekday::Wednesday},
    {"qua.", Weekday::Wednesday},
    {"qua", Weekday::Wednesday},
    {"quinta-feira", Weekday::Thursday},
    {"quinta feira", Weekday::Thursday},
    {"quinta", Weekday::Thursday},
    {"qui.", Weekday::Thursday},
    {"qui", Weekday::Thursday},
    {"sexta-feira", Weekday::Friday},
    {"sexta feira", Weekday::Friday},
    {"sexta", Weekday::Friday},
    {"sex.", Weekday::Friday},
    {"sex", Weekday::Friday},
    {"s\u00e1bado", Weekday::Saturday},
    {"sabado", Weekday::Saturday},
    {"s\u00e1b.", Weekday::Saturday},
    {"sab.", Weekday::Saturday},
    {"s\u00e1b", Weekday::Saturday},
    {"sab", Weekday::Saturday},
    {"domingo", Weekday::Sunday},
    {"dom.", Weekday::Sunday},
    {"dom", Weekday::Sunday},
});

// Demonstratives that may precede a weekday of this week.
inline constexpr auto kDemonstratives = word_table<Unit>({{"esta", {}}, {"essa", {}}, {"esse", {}}, {"este", {}}});

// Words meaning "next" that precede a weekday of next week.
// clang-format off
inline constexpr auto kNextWords = word_table<Unit>({
    {"pr\u00f3xima", {}}, {"proxima", {}}, {"pr\u00f3ximo", {}}, {"proximo", {}},
    {"pr\u00f3x.", {}},   {"prox.", {}},   {"pr\u00f3x", {}},    {"prox", {}},
});
// clang-format on

// Ordinals, feminine before masculine; the value counts from 0.
// clang-format off
inline constexpr auto kOrdinals = word_table<std::uint8_t>({
    {"primeira", 0}, {"primeiro", 0}, {"segunda", 1}, {"segundo", 1}, {"terceira", 2},
    {"terceiro", 2}, {"quarta", 3},   {"quarto", 3},  {"quinta", 4},  {"quinto", 4},
});
// clang-format on

inline constexpr std::string_view kMonthLink = "de";

// clang-format off
inline constexpr auto kMonthNames = word_table<Month>({
    {"janeiro", Month::January},    {"jan.", Month::January},   {"jan", Month::January},
    {"fevereiro", Month::February}, {"fev.", Month::February},  {"fev", Month::February},
    {"mar\u00e7o", Month::March},   {"marco", Month::March},    {"mar.", Month::March},
    {"mar", Month::March},          {"abril", Month::April},    {"abr.", Month::April},
    {"abr", Month::April},          {"maio", Month::May},       {"mai.", Month::May},
    {"mai", Month::May},            {"junho", Month::June},     {"jun.", Month::June},
    {"jun", Month::June},           {"julho", Month::July},     {"jul.", Month::July},
    {"jul", Month::July},           {"agosto", Month::August},  {"ago.", Month::August},
    {"ago", Month::August},         {"setembro", Month::September}, {"set.", Month::September},
    {"set", Month::September},      {"outubro", Month::October}, {"out.", Month::October},
    {"out", Month::October},        {"novembro", Month::November}, {"nov.", Month::November},
    {"nov", Month::November},       {"dezembro", Month::December}, {"dez.", Month::December},
    {"dez", Month::December},
});
// clang-format on

static_assert(kNumberWords.size() == 21);
static_assert(kWeekdayNames.size() == 37);
static_assert(kNextWords.size() == 8);
static_assert(kOrdinals.size() == 10);
static_assert(kMonthNames.size() == 37);
static_assert(longer_forms_first(kNamedDays));
static_assert(longer_forms_first(kNumberWords));
static_assert(longer_forms_first(kWeekdayNames));
static_assert(longer_forms_first(kDemonstratives));
static_assert(longer_forms_first(kNextWords));
static_assert(longer_forms_first(kOrdinals));
static_assert(longer_forms_first(kMonthNames));

}  // namespace datafala::locales::pt_br::detail::words
