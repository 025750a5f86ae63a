// everyday_grammar.h: the everyday pt-BR grammar, declared once.
//
// A superset of the exact grammar (grammar.h) for text as people write it:
// any case, accents or none, words split by any run of spaces, tabs, line
// breaks or no-break spaces, and the families of days that chat and mail
// use. everyday_words.h has the words, everyday_steps.h the steps the rules
// are written in, and the rule bodies stand by family: everyday_offsets.cc,
// everyday_dates.cc, everyday_weekdays.cc, everyday_periods.cc and
// everyday_holidays.cc; everyday.cc runs the choice and the scan.
//
// `kEverydayOpenings` lists the word tables that rules open with, and
// `kEverydayRules` the rules of the entry choice in the order tried, each
// with the tables it can begin with. The entry's one walk over the opening
// words, its skipping of rules that cannot begin here, and the phrase-start
// filter (which pairs of bytes a phrase may begin with, in any case) are
// all derived from these two. A new rule is a word table, one entry here
// and its body.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../../lib/combinators/openings.h"
#include "../../lib/day_expr.h"
#include "../../lib/parse_failure.h"
#include "../../lib/text_cursor.h"
#include "everyday_words.h"

namespace datafala::locales::pt_br::detail {
struct StartFilter;
}

namespace datafala::locales::pt_br::detail::everyday {

enum OpeningTableId : std::size_t {
  kOpenNamedDay,
  kOpenPastDay,
  kOpenForward,
  kOpenBack,
  kOpenNumber,
  kOpenDigit,
  kOpenOrdinal,
  kOpenLast,
  kOpenDemonstrative,
  kOpenWeekday,
  kOpenNext,
  kOpenDay,
  kOpenHoliday,
  kOpenUnit,
  kOpenWeekend,
  kOpenInThis,
  kOpenMonth,
  kOpenRolling,
  kOpenBetween,
  kOpenOrdinalDay,
  kOpenMonthAbbreviation,
  kOpeningTableCount,
};

using Openings = datafala::Openings<kOpeningTableCount>;

template <class V, std::size_t N>
constexpr void add_forms(OpeningTable& t, const FoldedTable<V, N>& table, bool written) {
  for (std::size_t i = 0; i < table.count; ++i) t.add(written ? table.form(i) : table.folded(i));
}

inline constexpr std::string_view kDigitForms[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

// The forms of `table` longer than `shortest` bytes (folded): a rule that
// reads a month first takes "março" and "mar." but not "mar", a word of
// its own.
template <class V, std::size_t N>
constexpr void add_longer_forms(OpeningTable& t, const FoldedTable<V, N>& table, bool written, std::size_t shortest) {
  for (std::size_t i = 0; i < table.count; ++i) {
    if (table.folded(i).size() > shortest) t.add(written ? table.form(i) : table.folded(i));
  }
}

// The first words of a table's forms, each once: the rule reads the rest.
template <class V, std::size_t N>
constexpr void add_first_words(OpeningTable& t, const FoldedTable<V, N>& table, bool written) {
  for (std::size_t i = 0; i < table.count; ++i) {
    const std::string_view word = first_word(written ? table.form(i) : table.folded(i));
    bool seen = false;
    for (std::size_t k = 0; k < t.count; ++k) seen = seen || t.forms[k] == word;
    if (!seen) t.add(word);
  }
}

// The opening tables folded (`written` false), for the opening walk, or
// as written, for the start filter.
constexpr std::array<OpeningTable, kOpeningTableCount> everyday_openings(bool written) {
  std::array<OpeningTable, kOpeningTableCount> t{};
  add_forms(t[kOpenNamedDay], kNamedDays, written);
  add_forms(t[kOpenPastDay], kPastDays, written);
  add_forms(t[kOpenForward], kForwardWords, written);
  add_forms(t[kOpenBack], kBackWords, written);
  add_forms(t[kOpenNumber], kNumberWords, written);
  add_forms(t[kOpenNumber], kFirstDay, written);
  // The digits open no form of the walk: a digit is tested for by itself.
  if (written) {
    for (const std::string_view d : kDigitForms) t[kOpenDigit].add(d);
  }
  add_forms(t[kOpenOrdinal], kOrdinals, written);
  add_forms(t[kOpenLast], kLastWords, written);
  add_forms(t[kOpenDemonstrative], kDemonstratives, written);
  add_forms(t[kOpenWeekday], kWeekdayNames, written);
  add_forms(t[kOpenNext], kNextWords, written);
  add_forms(t[kOpenDay], kDayWords, written);
  add_first_words(t[kOpenHoliday], kHolidayNames, written);
  add_forms(t[kOpenUnit], kPeriodUnits, written);
  add_forms(t[kOpenUnit], kMonthParts, written);
  add_forms(t[kOpenWeekend], kWeekendWords, written);
  add_forms(t[kOpenInThis], kInThisWords, written);
  add_longer_forms(t[kOpenMonth], kMonthNames, written, 3);
  add_forms(t[kOpenRolling], kRollingWords, written);
  add_forms(t[kOpenBetween], kBetweenWords, written);
  add_forms(t[kOpenOrdinalDay], kOrdinalDays, written);
  add_forms(t[kOpenMonthAbbreviation], kMonthAbbreviations, written);
  return t;
}

inline constexpr std::array<OpeningTable, kOpeningTableCount> kEverydayOpenings = everyday_openings(false);
inline constexpr std::array<OpeningTable, kOpeningTableCount> kEverydayOpeningsWritten = everyday_openings(true);

// One alternative of the entry choice.
struct EverydayRule {
  std::string_view name;
  std::uint32_t opens_with;  // a bit per opening table
  // The rule from the cursor; `openings` are the opening tables the walk
  // saw there (a superset of those the rule can open with).
  ParseResult<DayExpr> (*attempt)(TextCursor&, std::uint32_t openings);
};

ParseResult<DayExpr> named_day(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> past_named_day(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> period_ahead(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> period_back(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> number_first(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> ordinal_weekday(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> ordinal_day(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> month_first(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> weekday(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> next_week_weekday(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> day_of_month(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> holiday(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> rolling_period(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> date_range(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> ordinal_period(TextCursor& cursor, std::uint32_t openings);
ParseResult<DayExpr> period(TextCursor& cursor, std::uint32_t openings);

// The order decides where two rules read the same start: a holiday's name
// before the weekday it begins with ("sexta-feira santa"); a count before a
// unit goes to the offsets before the dates; a range before the date that
// begins it ("13 a 15 de julho"); an ordinal phrase before a plain weekday,
// as in the exact grammar ("segunda segunda-feira de março"); the periods
// last, where no day was read ("esta semana", "próximo mês").
inline constexpr EverydayRule kEverydayRules[] = {
    {"named_day", opens(kOpenNamedDay), named_day},
    {"past_named_day", opens(kOpenPastDay), past_named_day},
    {"holiday", opens(kOpenHoliday), holiday},
    {"period_ahead", opens(kOpenForward), period_ahead},
    {"period_back", opens(kOpenBack), period_back},
    {"rolling_period", opens(kOpenRolling), rolling_period},
    {"date_range", opens(kOpenDigit) | opens(kOpenDay) | opens(kOpenMonth) | opens(kOpenBetween), date_range},
    {"number_first", opens(kOpenNumber) | opens(kOpenDigit), number_first},
    {"ordinal_weekday", opens(kOpenOrdinal) | opens(kOpenLast), ordinal_weekday},
    {"ordinal_period", opens(kOpenOrdinal) | opens(kOpenLast), ordinal_period},
    {"ordinal_day", opens(kOpenOrdinalDay) | opens(kOpenDigit), ordinal_day},
    {"month_first", opens(kOpenMonthAbbreviation), month_first},
    {"weekday", opens(kOpenDemonstrative) | opens(kOpenWeekday) | opens(kOpenDigit), weekday},
    {"next_week_weekday", opens(kOpenNext), next_week_weekday},
    {"day_of_month", opens(kOpenDay) | opens(kOpenNext), day_of_month},
    {"period",
     opens(kOpenUnit) | opens(kOpenWeekend) | opens(kOpenDemonstrative) | opens(kOpenInThis) | opens(kOpenNext) |
         opens(kOpenForward) | opens(kOpenMonth),
     period},
};

inline constexpr std::size_t kEverydayRuleCount = std::size(kEverydayRules);

static_assert(rules_use_every_opening_table(kEverydayRules, kOpeningTableCount),
              "a rule without an opening table, or an opening table no rule uses");

// What the rules read after each opening table that cannot end a phrase,
// past a separator run: how the next word begins, folded. The named days
// and the weekdays end phrases. A number in digits goes on to a word too,
// or to a mark that everyday.cc tests for ("17/3", "2ª", "1º").
inline constexpr OpeningFollowers kEverydayFollowers = [] {
  OpeningFollowers f;
  // A count: "em 3 dias", "daqui a duas semanas", "há um mês", "faz 2 anos".
  for (const std::size_t t : {kOpenForward, kOpenBack}) {
    f.add_digits(t);
    add_followers(f, t, kNumberWords);
  }
  // After a number word: its unit ("dois dias atrás"), the "e" of "vinte e
  // um", or the month of a date in words ("dois de maio", "primeiro maio").
  // The same after digits, but for "e": "3 dias atrás", "17 de março".
  for (const std::size_t t : {kOpenNumber, kOpenDigit}) {
    add_followers(f, t, kUnits);
    add_followers(f, t, kMonthNames);
    f.add_word(t, "de");
  }
  f.add_word(kOpenNumber, "e");
  // A weekday, in words or digits: "primeira segunda de março", "última
  // 6ª", "próxima sexta", and after "próximo" also "dia 20". A
  // demonstrative takes only a weekday name ("esta sexta").
  for (const std::size_t t : {kOpenOrdinal, kOpenLast, kOpenNext}) {
    f.add_digits(t);
    add_followers(f, t, kWeekdayNames);
  }
  f.add_word(kOpenNext, "dia");
  add_followers(f, kOpenDemonstrative, kWeekdayNames);
  // "dia 20", "dia dezesseis", "dia primeiro".
  f.add_digits(kOpenDay);
  // "13 a 15 de julho", "entre 10 e 15 de março".
  add_followers(f, kOpenDigit, kRangeTo);
  f.add_digits(kOpenBetween);
  // "em março", "em 2025".
  add_followers(f, kOpenForward, kMonthNames);
  // A unit of the calendar: "esta semana", "próximo mês", "neste fim de
  // semana", "primeiro trimestre", "segunda quinzena", "último fim de
  // semana de setembro".
  for (const std::size_t t : {kOpenDemonstrative, kOpenNext, kOpenInThis, kOpenOrdinal, kOpenLast}) {
    add_followers(f, t, kPeriodUnits);
    add_followers(f, t, kWeekendWords);
  }
  add_followers(f, kOpenOrdinal, kFortnight);
  // After a unit or a part of a month: "semana que vem", "mês passado",
  // "ano de 2025", "fim de março", "início do mês".
  add_followers(f, kOpenUnit, kUnitAhead);
  add_followers(f, kOpenUnit, kUnitBack);
  for (const std::string_view link : {"de", "do", "da", "deste", "desse"}) f.add_word(kOpenUnit, link);
  // "março de 2025", "março a maio".
  f.add_word(kOpenMonth, "de");
  add_followers(f, kOpenMonth, kRangeTo);
  // "próximos 3 dias", "últimas duas semanas".
  f.add_digits(kOpenRolling);
  add_followers(f, kOpenRolling, kNumberWords);
  add_followers(f, kOpenDay, kNumberWords);
  add_followers(f, kOpenDay, kFirstDay);
  // "terceiro dia de", "vigésimo segundo de junho", "décimo de".
  f.add_word(kOpenOrdinalDay, "dia");
  f.add_word(kOpenOrdinalDay, "de");
  add_followers(f, kOpenOrdinalDay, kOrdinalDays);
  return f;
}();

// The opening tables some of whose forms begin at `pos` as whole words,
// whatever the case and accents: bit t for table t. A superset of where a
// rule opening with table t can succeed.
std::uint32_t everyday_openings_at(std::string_view text, std::size_t pos);

// The same, less the tables whose forms here are not followed as
// `kEverydayFollowers` lets them be: where a scan tries the rules.
std::uint32_t everyday_scan_openings_at(std::string_view text, std::size_t pos);

// The scan's second stage over the start filter's masks: clears the bits
// of candidates at which, by their first four characters, no opening form
// begins, `count` masks of 64 positions from `block_start` (a
// `RefineMasks`). Every bit it clears is a position where
// `everyday_scan_openings_at` finds nothing.
void everyday_refine_candidates(std::string_view text, std::size_t block_start, std::uint64_t* masks,
                                std::size_t count);

// The phrase-start filter of the everyday grammar (phrase_starts.h).
const StartFilter& everyday_start_filter();

}  // namespace datafala::locales::pt_br::detail::everyday
