// everyday_words.h: the word tables of the everyday pt-BR grammar.
//
// The everyday grammar matches words in any case, with their accents or
// without (lib/folding.h), so its forms are written in lower case with their
// accents, a space standing for any run of separators. The tables that the
// exact grammar has are not written again: they are its tables (words.h),
// with the forms that differ only by their accents ("terça" and "terca")
// kept once, as the first is written. Each form's folded spelling
// ("terca") is kept beside it, for the opening walk.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../../lib/day_expr.h"
#include "../../lib/expected.h"
#include "../../lib/folding.h"
#include "../../lib/holidays.h"
#include "../../lib/human_date_expr.h"
#include "words.h"

namespace datafala::locales::pt_br::detail::everyday {

inline constexpr std::size_t kMaxFormBytes = 40;

// A table of forms in matching order, each yielding a value.
template <class V, std::size_t N>
struct FoldedTable {
  std::array<std::string_view, N> written{};
  std::array<folding::FoldedWord<kMaxFormBytes>, N> forms{};  // folded
  std::array<V, N> values{};
  std::size_t count = 0;

  constexpr void add(std::string_view form, V value) {
    // Forms are written in lower case: a capital here would never match
    // (the text is folded, the form is not). Latin-1 capitals are C3 80 to
    // C3 9E.
    for (std::size_t i = 0; i < form.size(); ++i) {
      const auto b = static_cast<unsigned char>(form[i]);
      const bool latin1_capital = b == 0xC3 && i + 1 < form.size() && static_cast<unsigned char>(form[i + 1]) >= 0x80 &&
                                  static_cast<unsigned char>(form[i + 1]) <= 0x9E;
      if ((b >= 'A' && b <= 'Z') || latin1_capital) throw "a form of an everyday table is written with a capital";
    }
    if (form.size() > kMaxFormBytes) throw "a form of an everyday table is longer than kMaxFormBytes";
    const auto folded = folding::fold<kMaxFormBytes>(form);
    for (std::size_t i = 0; i < count; ++i) {
      if (forms[i].view() == folded.view()) return;  // an unaccented twin
    }
    written[count] = form;
    forms[count] = folded;
    values[count] = value;
    ++count;
  }
  // Form i as written, and folded.
  constexpr std::string_view form(std::size_t i) const { return written[i]; }
  constexpr std::string_view folded(std::size_t i) const { return forms[i].view(); }

  // The forms grouped by folded first character, each group in table
  // order: forms by_first[bucket[c]] to by_first[bucket[c + 1]] begin with
  // c. Forms that begin with different characters never both match, so
  // trying one group in order is trying the table in order.
  std::array<std::uint8_t, 129> bucket{};
  std::array<std::uint8_t, N> by_first{};

  constexpr void index() {
    // A form that another form goes on from as a phrase ("dia" and "dia
    // seguinte") must come after it: the first form that matches whole is
    // the one taken.
    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t j = i + 1; j < count; ++j) {
        const std::string_view a = forms[i].view();
        const std::string_view b = forms[j].view();
        if (b.size() > a.size() && b.substr(0, a.size()) == a && (b[a.size()] == ' ' || b[a.size()] == '-')) {
          throw "a form of an everyday table comes before a longer form that begins with it";
        }
      }
    }
    std::size_t n = 0;
    for (std::size_t c = 0; c < 128; ++c) {
      bucket[c] = static_cast<std::uint8_t>(n);
      for (std::size_t i = 0; i < count; ++i) {
        if (static_cast<unsigned char>(forms[i].bytes[0]) == c) by_first[n++] = static_cast<std::uint8_t>(i);
      }
    }
    bucket[128] = static_cast<std::uint8_t>(n);
  }
};

template <class V, std::size_t N>
constexpr FoldedTable<V, N> fold_table(const WordTable<V, N>& table) {
  FoldedTable<V, N> t;
  for (const auto& f : table.forms) t.add(f.text, f.value);
  t.index();
  return t;
}

template <class V, std::size_t N>
constexpr FoldedTable<V, N> table(const WordForm<V> (&forms)[N]) {
  FoldedTable<V, N> t;
  for (const auto& f : forms) t.add(f.text, f.value);
  t.index();
  return t;
}

// The exact grammar's tables, folded.
inline constexpr auto kWeekdayNames = fold_table(words::kWeekdayNames);
inline constexpr auto kMonthNames = fold_table(words::kMonthNames);
inline constexpr auto kOrdinals = fold_table(words::kOrdinals);
inline constexpr auto kDemonstratives = fold_table(words::kDemonstratives);
inline constexpr auto kNextWords = fold_table(words::kNextWords);

// Named days: the exact grammar's and the chat forms. "próximo dia" is
// tomorrow unless a day number follows ("próximo dia 20").
inline constexpr auto kNamedDays = table<NamedDay>({
    {"hoje", NamedDay::Today},
    {"hj", NamedDay::Today},
    {"amanh\u00e3", NamedDay::Tomorrow},
    {"depois de amanh\u00e3", NamedDay::DayAfterTomorrow},
    {"dia seguinte", NamedDay::Tomorrow},
    {"pr\u00f3ximo dia", NamedDay::Tomorrow},
});

inline constexpr auto kPastDays = table<std::uint8_t>({
    {"ontem", 1},
    {"anteontem", 2},
    {"antes de ontem", 2},
});

// The words before a count of days, weeks or months ahead.
// clang-format off
inline constexpr auto kForwardWords = table<Unit>({
    {"daqui a", {}}, {"daqui", {}}, {"dentro de", {}}, {"em", {}},
});
// clang-format on

// The words before a count back: "há 3 dias", "faz 3 dias".
inline constexpr auto kBackWords = table<Unit>({{"h\u00e1", {}}, {"faz", {}}});

// "última sexta de março", "último sábado".
inline constexpr auto kLastWords = table<Unit>({{"\u00faltima", {}}, {"\u00faltimo", {}}});

inline constexpr auto kDayWords = table<Unit>({{"dia", {}}});

// Units of a period (PeriodUnit's numbers), plural before singular.
// clang-format off
inline constexpr auto kUnits = table<std::uint8_t>({
    {"dias", 0}, {"dia", 0}, {"semanas", 1}, {"semana", 1}, {"meses", 2}, {"m\u00eas", 2}, {"anos", 3}, {"ano", 3},
});
// clang-format on

// Counts in words, in one table: the tens first ("setenta" before "sete",
// "noventa" before "nove"), then the teens, then the units. "um"/"uma" and
// "dois"/"duas" by gender; a ten joins a unit with "e" ("vinte e um"),
// read by the count rule.
inline constexpr auto kNumberWords = table<std::uint8_t>({
    {"vinte", 20},    {"trinta", 30},  {"quarenta", 40}, {"cinquenta", 50}, {"sessenta", 60},  {"setenta", 70},
    {"oitenta", 80},  {"noventa", 90}, {"cem", 100},     {"dezessete", 17}, {"dezesseis", 16}, {"dezenove", 19},
    {"dezoito", 18},  {"dez", 10},     {"onze", 11},     {"doze", 12},      {"treze", 13},     {"quatorze", 14},
    {"catorze", 14},  {"quinze", 15},  {"uma", 1},       {"um", 1},         {"dois", 2},       {"duas", 2},
    {"tr\u00eas", 3}, {"quatro", 4},   {"cinco", 5},     {"seis", 6},       {"sete", 7},       {"oito", 8},
    {"nove", 9},
});
constexpr bool is_ten(std::uint8_t v) { return v >= 20 && v < 100 && v % 10 == 0; }

// The day of a date in words: "primeiro de maio".
inline constexpr auto kFirstDay = table<std::uint8_t>({{"primeiro", 1}});

// The ordinals of a day, masculine as "dia" is, each its number: the exact
// grammar's "primeiro" to "quinto", then to "nono", then the tens, which
// join a unit ("vigésimo segundo"). "o terceiro dia de outubro".
inline constexpr auto kOrdinalDays = [] {
  FoldedTable<std::uint8_t, 16> t;
  for (const auto& f : words::kOrdinals.forms) {
    if (f.text.back() == 'o') t.add(f.text, static_cast<std::uint8_t>(f.value + 1));
  }
  const WordForm<std::uint8_t> more[] = {
      {"sexto", 6},        {"s\u00e9timo", 7},    {"oitavo", 8},          {"nono", 9},
      {"d\u00e9cimo", 10}, {"vig\u00e9simo", 20}, {"trig\u00e9simo", 30},
  };
  for (const auto& f : more) t.add(f.text, f.value);
  t.index();
  return t;
}();

// The months' abbreviations without their full stop, that open a date
// written month first with its year: "set-23-2020".
inline constexpr auto kMonthAbbreviations = [] {
  FoldedTable<Month, 12> t;
  for (const auto& f : words::kMonthNames.forms) {
    if (f.text.size() == 3) t.add(f.text, f.value);
  }
  t.index();
  return t;
}();

// After a count and its unit: from which day it counts, and which way. 1
// ahead of today, 2 ahead of tomorrow; -1 back from today, -2 back from
// yesterday: "dois dias depois de hoje", "2 semanas antes de hoje".
// clang-format off
inline constexpr auto kFromNamedDay = table<std::int8_t>({
    {"depois de hoje", 1}, {"a partir de hoje", 1}, {"depois de amanh\u00e3", 2},
    {"antes de hoje", -1}, {"antes de ontem", -2},
});
// clang-format on

// After a weekday or an ordinal phrase: "que vem", "passada".
inline constexpr auto kNextWeekAfter = table<Unit>({
    {"da semana que vem", {}},
    {"da pr\u00f3xima semana", {}},
    {"que vem", {}},
});
inline constexpr auto kLastWeekAfter = table<Unit>({
    {"da semana passada", {}},
    {"da \u00faltima semana", {}},
    {"da semana anterior", {}},
});
// clang-format off
inline constexpr auto kThisWeekAfter = table<Unit>({
    {"desta semana", {}}, {"dessa semana", {}}, {"nesta semana", {}}, {"nessa semana", {}},
});
// clang-format on
inline constexpr auto kPastAfter = table<Unit>({{"passada", {}}, {"passado", {}}});

// After an ordinal weekday: which month. 0 this one, 1 the next.
// clang-format off
inline constexpr auto kRelativeMonths = table<std::uint8_t>({
    {"do m\u00eas que vem", 1}, {"do pr\u00f3ximo m\u00eas", 1},
    {"deste m\u00eas", 0}, {"desse m\u00eas", 0}, {"do m\u00eas", 0},
});
// clang-format on

inline constexpr auto kBackAfter = table<Unit>({{"atr\u00e1s", {}}});
inline constexpr auto kBusiness = table<Unit>({{"\u00fateis", {}}, {"\u00fatil", {}}});

// The word sets below are folded: they match whatever the accents.
template <std::size_t N>
constexpr FoldedTable<Unit, N> word_set(const std::string_view (&words)[N]) {
  FoldedTable<Unit, N> t;
  for (const std::string_view w : words) t.add(w, {});
  t.index();
  return t;
}

// The words after an ambiguous weekday form ("segunda", "sexta", "6a")
// that make it a day: what follows a day in a sentence (a pronoun, a
// preposition, a conjunction, an adverb of time), or a chat's reply to it
// ("quinta ok", "sexta 12 beleza"), and never the noun that an ordinal
// goes with ("segunda vez", "quinta série").
inline constexpr std::string_view kDayFollowerWords[] = {
    "a gente",   "a",       "agora", "ai",   "as",    "ate",    "cedo",      "com",  "de",   "do",     "da",    "e",
    "ela",       "elas",    "ele",   "eles", "em",    "entao",  "esta",      "eu",   "fica", "ja",     "la",    "mas",
    "me",        "na",      "nao",   "no",   "nos",   "ou",     "pela",      "pelo", "para", "pode",   "pois",  "pra",
    "que",       "se",      "sem",   "so",   "ta",    "tambem", "te",        "tem",  "to",   "vai",    "vamos", "vc",
    "vcs",       "voce",    "voces", "vou",  "volto", "chego",  "ok",        "okay", "blz",  "beleza", "valeu", "vlw",
    "combinado", "fechado", "certo", "ne",   "hein",  "viu",    "tranquilo",
};

// The words before an ambiguous weekday form that make it an ordinal or a
// noun: "pela segunda vez", "uma segunda chance", "o dom", "toda segunda".
inline constexpr std::string_view kOrdinalLeaderWords[] = {
    "o",     "os",    "um",  "uma", "uns",  "umas",  "pela", "pelas", "pelo",  "pelos",
    "da",    "das",   "do",  "dos", "sua",  "suas",  "seu",  "seus",  "minha", "meu",
    "nossa", "nosso", "tua", "teu", "toda", "todas", "todo", "todos", "cada",
};

// The words before a fraction that make it a score, not a day: "nota 9/10".
inline constexpr std::string_view kScoreWordList[] = {"nota", "notas", "placar", "pontuacao", "avaliacao"};

// The words before numbers joined by marks that make them a version, not a
// date: "versão 1.10.12".
inline constexpr std::string_view kVersionWordList[] = {"versao", "version",  "release", "v",     "kernel", "build",
                                                        "secao",  "capitulo", "item",    "patch", "figura", "tabela"};

// The words that join two weekdays into a range: "de segunda a sexta".
inline constexpr std::string_view kRangeLinkWords[] = {"a", "ate"};

// The words before any weekday that make it a recurring one: "toda
// segunda-feira", "cada sábado".
inline constexpr std::string_view kRecurringWords[] = {"toda", "todas", "todo", "todos", "cada"};

// The article before an ordinal that a comma follows ("a segunda,"), and
// the word before it that makes the two "until" ("até a segunda,").
inline constexpr std::string_view kArticleAWords[] = {"a"};
inline constexpr std::string_view kUntilWordList[] = {"ate"};

// The words besides the units of a period that a count of them in a period
// counts: "horas em uma semana", "vezes em um mês".
inline constexpr std::string_view kCountedWordList[] = {"hora", "horas", "minuto", "minutos", "segundos", "vezes"};

// The words before "dia" that make it a unit, not the day of a date that a
// number word follows: "um dia dois amigos", "por dia uma vez".
inline constexpr std::string_view kDayUnitLeaderWords[] = {"um", "por", "ao", "cada", "todo", "bom", "outro", "mesmo"};

inline constexpr auto kDayUnitLeaders = word_set(kDayUnitLeaderWords);
inline constexpr auto kArticleA = word_set(kArticleAWords);
inline constexpr auto kUntilWords = word_set(kUntilWordList);
inline constexpr auto kCountedWords = word_set(kCountedWordList);
inline constexpr auto kDayFollowers = word_set(kDayFollowerWords);
inline constexpr auto kRecurringLeaders = word_set(kRecurringWords);
inline constexpr auto kOrdinalLeaders = word_set(kOrdinalLeaderWords);
inline constexpr auto kScoreWords = word_set(kScoreWordList);
inline constexpr auto kVersionWords = word_set(kVersionWordList);
inline constexpr auto kRangeLinks = word_set(kRangeLinkWords);

// --- Periods --------------------------------------------------------------

// The calendar units a period names: "esta semana", "mês que vem",
// "trimestre passado".
// clang-format off
inline constexpr auto kPeriodUnits = table<Grain>({
    {"semana", Grain::Week}, {"m\u00eas", Grain::Month}, {"ano", Grain::Year},
    {"trimestre", Grain::Quarter}, {"semestre", Grain::Semester},
});
// clang-format on

// Saturday and Sunday: "fim de semana", "fds".
inline constexpr auto kWeekendWords = table<Unit>({
    {"fim de semana", {}},
    {"final de semana", {}},
    {"fds", {}},
});

// "nesta semana", "neste mês": the demonstratives joined to "em".
inline constexpr auto kInThisWords = table<Unit>({{"nesta", {}}, {"nessa", {}}, {"neste", {}}, {"nesse", {}}});

// After a unit: the one after the current, or the one before.
inline constexpr auto kUnitAhead = table<Unit>({{"que vem", {}}});
inline constexpr auto kUnitBack = table<Unit>({{"passada", {}}, {"passado", {}}, {"anterior", {}}});

// The part of a month a word names, as its first and last days (0 for the
// month's end): thirds of the month, so that the three cover it.
struct MonthPart {
  std::uint8_t first;
  std::uint8_t last;
};
// clang-format off
inline constexpr auto kMonthParts = table<MonthPart>({
    {"in\u00edcio", {1, 10}}, {"come\u00e7o", {1, 10}}, {"meados", {11, 20}},
    {"fim", {21, 0}}, {"final", {21, 0}},
});
// clang-format on

// The words that join a period to what it is a part of: "do ano", "de
// março", and "do curso", "da gravidez", which are no calendar's.
inline constexpr std::string_view kOfWordList[] = {"de", "do", "da", "dos", "das"};
inline constexpr auto kOfWords = word_set(kOfWordList);

// "primeira quinzena", "segunda quinzena".
inline constexpr auto kFortnight = table<Unit>({{"quinzena", {}}});

// Before a count of units ahead or back: "próximos 3 dias", "últimas 2
// semanas", "passados 7 dias". true: back.
// clang-format off
inline constexpr auto kRollingWords = table<bool>({
    {"pr\u00f3ximos", false}, {"pr\u00f3ximas", false}, {"\u00faltimos", true}, {"\u00faltimas", true},
    {"passados", true}, {"passadas", true},
});
// clang-format on

// The words that join the two ends of a range: "de 10 a 15", "do dia 10 ao
// dia 15", "até"; "e" only after "entre".
inline constexpr auto kRangeTo = table<Unit>({{"a", {}}, {"ao", {}}, {"at\u00e9", {}}});
inline constexpr auto kRangeAnd = table<Unit>({{"e", {}}});
inline constexpr auto kBetweenWords = table<Unit>({{"entre", {}}});

// --- Holidays -------------------------------------------------------------

// The names of the days of holidays.h. "Natal" is also a city, which the
// holiday rule tells by the words before it; "Tiradentes" alone is a man
// or a town, so only "feriado de" or "dia de" Tiradentes is the day.
inline constexpr auto kHolidayNames = table<HolidayId>({
    {"v\u00e9spera de natal", HolidayId::ChristmasEve},
    {"v\u00e9spera de ano novo", HolidayId::NewYearsEve},
    {"feriado de natal", HolidayId::Christmas},
    {"natal", HolidayId::Christmas},
    {"ano novo", HolidayId::NewYear},
    {"confraterniza\u00e7\u00e3o universal", HolidayId::NewYear},
    {"r\u00e9veillon", HolidayId::NewYearsEve},
    {"feriado de tiradentes", HolidayId::Tiradentes},
    {"dia de tiradentes", HolidayId::Tiradentes},
    {"dia do trabalho", HolidayId::Labour},
    {"dia do trabalhador", HolidayId::Labour},
    {"dia da independ\u00eancia", HolidayId::Independence},
    {"dia de nossa senhora aparecida", HolidayId::Aparecida},
    {"nossa senhora aparecida", HolidayId::Aparecida},
    {"dia das crian\u00e7as", HolidayId::Aparecida},
    {"dia de finados", HolidayId::AllSouls},
    {"finados", HolidayId::AllSouls},
    {"proclama\u00e7\u00e3o da rep\u00fablica", HolidayId::Republic},
    {"dia da consci\u00eancia negra", HolidayId::BlackConsciousness},
    {"consci\u00eancia negra", HolidayId::BlackConsciousness},
    {"dia dos namorados", HolidayId::LoversDay},
    {"dia das m\u00e3es", HolidayId::MothersDay},
    {"dia dos pais", HolidayId::FathersDay},
    {"p\u00e1scoa", HolidayId::Easter},
    {"sexta-feira santa", HolidayId::GoodFriday},
    {"sexta feira santa", HolidayId::GoodFriday},
    {"sexta santa", HolidayId::GoodFriday},
    {"quarta-feira de cinzas", HolidayId::AshWednesday},
    {"quarta feira de cinzas", HolidayId::AshWednesday},
    {"quarta de cinzas", HolidayId::AshWednesday},
    {"ter\u00e7a-feira de carnaval", HolidayId::CarnivalTuesday},
    {"ter\u00e7a feira de carnaval", HolidayId::CarnivalTuesday},
    {"ter\u00e7a de carnaval", HolidayId::CarnivalTuesday},
    {"carnaval", HolidayId::Carnival},
    {"corpus christi", HolidayId::CorpusChristi},
});

// "Children's Day" is 12 October too, but a day of its own to no one: the
// table gives it Aparecida's id, whose date it shares.

// The words before "natal" that make it the city: "vou para Natal", "o
// aeroporto de Natal". After "de", the word before that can make it the
// holiday again: "ceia de Natal", "noite de Natal".
inline constexpr std::string_view kCityLeaderWords[] = {"em", "para", "pra", "de", "ate"};
inline constexpr std::string_view kChristmasNounWords[] = {
    "ceia",   "noite",  "festa", "festas", "presente", "presentes", "arvore",  "espirito",  "cesta",
    "jantar", "almoco", "dia",   "semana", "clima",    "musica",    "musicas", "decoracao", "feriado",
};
inline constexpr auto kCityLeaders = word_set(kCityLeaderWords);
inline constexpr auto kChristmasNouns = word_set(kChristmasNounWords);

// The first word of each holiday name, for the opening walk: the rule reads
// the name whole.
constexpr std::string_view first_word(std::string_view form) {
  const std::size_t end = form.find_first_of(" -");
  return end == std::string_view::npos ? form : form.substr(0, end);
}

}  // namespace datafala::locales::pt_br::detail::everyday
