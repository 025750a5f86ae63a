// grammar.h: the pt-BR grammar, declared once.
//
// `kOpeningTables` lists the word tables that rules open with; `kRules` the
// rules of the entry choice, in the order tried, each with the opening
// tables it can begin with and the attempt that goes on from there. Every
// shortcut is derived from these two: the entry's one walk over the opening
// words and its skipping of rules that cannot begin here (parser.cc), the
// phrase-start filter and its tables (phrase_filter.h), and the tests' view
// of the rule order. A new word is an edit of words.h; a new rule is one
// entry of `kRules` (and of `kOpeningTables`, if it opens with a new table).
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../../lib/combinators/openings.h"
#include "../../lib/combinators/scan_steps.h"
#include "../../lib/human_date_expr.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {

constexpr std::uint32_t opens(std::size_t table) { return std::uint32_t{1} << table; }

inline constexpr std::array<OpeningTable, kOpeningTableCount> kOpeningTables = [] {
  std::array<OpeningTable, kOpeningTableCount> t{};
  t[kNamedDayWords] = opening_table(words::kNamedDays, false);
  t[kInNDaysWords] = opening_table(words::kInNDaysOpenings, true);
  t[kOrdinalWords] = opening_table(words::kOrdinals, true);
  // Without its separator the demonstrative is dropped and the weekday
  // table is read from the start instead.
  t[kDemonstrativeWords] = opening_table(words::kDemonstratives, true);
  t[kWeekdayWords] = opening_table(words::kWeekdayNames, false);
  t[kNextWeekWords] = opening_table(words::kNextWords, true);
  return t;
}();

// One alternative of the entry choice: its attempt with the combinators,
// which parse runs and whose failures make its report, and its steps for a
// scan (scan_steps.h), which find the same phrases and nothing else.
struct Rule {
  std::string_view name;
  std::uint32_t opens_with;  // a bit per opening table
  ParseResult<HumanDateExpr> (*attempt)(TextCursor&, const Openings&);
  bool (*match)(StepText&, const Openings&, HumanDateExpr&);
};

template <class RuleSteps, auto kMake>
inline constexpr auto kMatch = &match_rule<HumanDateExpr, kOpeningTableCount, RuleSteps, kMake>;

template <class T, class Make>
ParseResult<HumanDateExpr> as_expr(ParseResult<T> result, Make make) {
  if (!result) return fail(std::move(result).error());
  return HumanDateExpr(make(*result));
}

inline constexpr Rule kRules[] = {
    {"named_day", opens(kNamedDayWords),
     [](TextCursor& c, const Openings& o) {
       return as_expr(named_day_with(c, o), [](NamedDay d) { return d; });
     },
     kMatch<Steps<OpeningStep<kNamedDayWords, words::kNamedDays>>,
            [](const auto& v) -> HumanDateExpr { return std::get<0>(v); }>},
    {"in_n_days", opens(kInNDaysWords),
     [](TextCursor& c, const Openings& o) {
       return as_expr(in_n_days_with(c, o), [](std::uint64_t n) { return InNDays{n}; });
     },
     kMatch<Steps<OpeningStep<kInNDaysWords, words::kInNDaysOpenings>, SeparatorStep,
                  CountStep<words::kNumberWords>, SeparatorStep, LiteralStep<words::kDayWord>,
                  OptionalStep<LiteralStep<words::kPluralMark>>>,
            [](const auto& v) -> HumanDateExpr { return InNDays{std::get<2>(v)}; }>},
    {"ordinal_weekday_of_month", opens(kOrdinalWords),
     [](TextCursor& c, const Openings& o) {
       return as_expr(ordinal_weekday_of_month_with(c, o), [](OrdinalWeekday w) {
         return OrdinalWeekdayOfMonth{w.month, w.weekday, w.ordinal};
       });
     },
     kMatch<Steps<OpeningStep<kOrdinalWords, words::kOrdinals>, SeparatorStep, WordStep<words::kWeekdayNames>,
                  SeparatorStep, LiteralStep<words::kMonthLink>, SeparatorStep, WordStep<words::kMonthNames>>,
            [](const auto& v) -> HumanDateExpr {
              return OrdinalWeekdayOfMonth{std::get<6>(v), std::get<2>(v), std::get<0>(v)};
            }>},
    {"this_week_weekday", opens(kDemonstrativeWords) | opens(kWeekdayWords),
     [](TextCursor& c, const Openings& o) {
       return as_expr(this_week_weekday_with(c, o), [](Weekday w) { return ThisWeekWeekday{w}; });
     },
     kMatch<Steps<OptionalStep<OpeningStep<kDemonstrativeWords, words::kDemonstratives>, SeparatorStep>,
                  WordStep<words::kWeekdayNames, kWeekdayWords>>,
            [](const auto& v) -> HumanDateExpr { return ThisWeekWeekday{std::get<1>(v)}; }>},
    {"next_week_weekday", opens(kNextWeekWords),
     [](TextCursor& c, const Openings& o) {
       return as_expr(next_week_weekday_with(c, o), [](Weekday w) { return NextWeekWeekday{w}; });
     },
     kMatch<Steps<OpeningStep<kNextWeekWords, words::kNextWords>, SeparatorStep, WordStep<words::kWeekdayNames>>,
            [](const auto& v) -> HumanDateExpr { return NextWeekWeekday{std::get<2>(v)}; }>},
};

inline constexpr std::size_t kRuleCount = std::size(kRules);

static_assert(rules_use_every_opening_table(kRules, kOpeningTableCount),
              "a rule without an opening table, or an opening table no rule uses");

template <class V, std::size_t N>
constexpr void add_followers(OpeningFollowers& f, std::size_t opening, const WordTable<V, N>& words) {
  for (const auto& form : words.forms) f.add_word(opening, form.text);
}

// What the rules read after each opening table that cannot end a phrase,
// past a separator: how the next word begins. The named days and the
// weekdays end phrases; a demonstrative without its separator leaves the
// weekday table to be read from the start, and no weekday begins where a
// demonstrative does.
inline constexpr OpeningFollowers kFollowers = [] {
  OpeningFollowers f;
  // "em 3 dias", "daqui dez dias".
  f.add_digits(kInNDaysWords);
  add_followers(f, kInNDaysWords, words::kNumberWords);
  // "primeira segunda-feira de março", "esta sexta", "próxima sexta".
  for (const std::size_t t : {kOrdinalWords, kDemonstrativeWords, kNextWeekWords}) {
    add_followers(f, t, words::kWeekdayNames);
  }
  return f;
}();

// A rule's first step: the form that `table` (opening table `Table`)
// matched, consumed. Fails without moving when none did.
template <std::size_t Table, class V, std::size_t N>
ParseResult<V> take_opening(TextCursor& cursor, const Openings& openings, const WordTable<V, N>& table) {
  if (!openings.has(Table)) return backtrack();
  cursor.advance(openings.length[Table]);
  return table.forms[openings.form[Table]].value;
}

// The opening tables at the start of `rest`, in one walk over a trie of
// all their forms: the same as `plain_openings` of every table.
const Openings& openings_at(std::string_view rest);

// The opening tables as the definition matches them, for the standalone rules.
inline Openings plain_openings_at(const TextCursor& cursor, std::uint32_t tables) {
  return plain_openings(cursor.rest(), kOpeningTables, tables);
}

}  // namespace datafala::locales::pt_br::detail
