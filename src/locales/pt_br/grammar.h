// grammar.h: the pt-BR grammar, declared once.
//
// `OpeningWordsList` pairs each word table that rules open with with its id
// (`kOpeningTables` is made of it); each rule of the entry choice is stated
// once, as its steps; `kRules` lists the rules in the order tried, each
// with the opening tables it can begin with. Every shortcut is derived from
// these: the entry's one walk over the opening words and its skipping of
// rules that cannot begin here (parser.cc), the phrase-start filter and its
// tables (phrase_filter.h), the scans' matchers, and the tests' view of the
// rule order. A new word is an edit of words.h; a new rule is its steps and
// one entry of `kRules` (and of `OpeningWordsList`, if it opens with a new
// table).
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <utility>

#include "../../lib/combinators/openings.h"
#include "../../lib/combinators/scan_steps.h"
#include "../../lib/human_date_expr.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {

// An opening table: its id, its words, and whether the rules go on past its
// forms only after a separator.
template <OpeningTableId kId, const auto& kWords, bool kSeparatorFollows>
struct OpeningWords {
  static constexpr std::size_t id = kId;
  using Step = OpeningStep<kId, kWords>;
  static constexpr OpeningTable table() { return opening_table(kWords, kSeparatorFollows); }
};

// Each id with its table, in id order. Without its separator the
// demonstrative is dropped and the weekday table is read from the start
// instead.
using OpeningWordsList = std::tuple<
    OpeningWords<kNamedDayWords, words::kNamedDays, false>, OpeningWords<kInNDaysWords, words::kInNDaysOpenings, true>,
    OpeningWords<kOrdinalWords, words::kOrdinals, true>,
    OpeningWords<kDemonstrativeWords, words::kDemonstratives, true>,
    OpeningWords<kWeekdayWords, words::kWeekdayNames, false>, OpeningWords<kNextWeekWords, words::kNextWords, true>>;

// The tables of a list of OpeningWords, which must hold ids 0, 1, 2, ...
// in that order.
template <class List>
constexpr auto opening_tables_of() {
  return []<std::size_t... I>(std::index_sequence<I...>) {
    static_assert(((std::tuple_element_t<I, List>::id == I) && ...),
                  "the opening tables are listed out of id order, or an id is missing");
    return std::array<OpeningTable, sizeof...(I)>{std::tuple_element_t<I, List>::table()...};
  }
  (std::make_index_sequence<std::tuple_size_v<List>>{});
}

inline constexpr std::array<OpeningTable, kOpeningTableCount> kOpeningTables = opening_tables_of<OpeningWordsList>();

// A rule's first step: the form that opening table `Id` matched, consumed.
template <std::size_t Id>
using Opening = typename std::tuple_element_t<Id, OpeningWordsList>::Step;

// The rules of the entry choice, each stated once as its steps
// (scan_steps.h): the parse runs them as combinators, whose failures make
// its report, and the scans as matchers, which find the same phrases.
using NamedDayRule =
    StepRule<opens(kNamedDayWords), Steps<Opening<kNamedDayWords>>, [](const auto& v) { return std::get<0>(v); },
             [](NamedDay d) -> HumanDateExpr { return d; }>;

using InNDaysRule =
    StepRule<opens(kInNDaysWords),
             Steps<Opening<kInNDaysWords>, SeparatorStep, CountStep<words::kNumberWords>, SeparatorStep,
                   LiteralStep<words::kDayWord>, OptionalStep<LiteralStep<words::kPluralMark>>>,
             [](const auto& v) { return std::get<2>(v); }, [](std::uint64_t n) -> HumanDateExpr { return InNDays{n}; }>;

// The first word is always read as an ordinal and the second as a weekday,
// so "segunda segunda-feira de março" is the second Monday, and
// "segunda-feira de março" fails here (no separator after "segunda").
using OrdinalWeekdayOfMonthRule =
    StepRule<opens(kOrdinalWords),
             Steps<Opening<kOrdinalWords>, SeparatorStep, WordStep<words::kWeekdayNames>, SeparatorStep,
                   LiteralStep<words::kMonthLink>, SeparatorStep, WordStep<words::kMonthNames>>,
             [](const auto& v) {
               return OrdinalWeekday{std::get<0>(v), std::get<2>(v), std::get<6>(v)};
             },
             [](const OrdinalWeekday& w) -> HumanDateExpr {
               return OrdinalWeekdayOfMonth{w.month, w.weekday, w.ordinal};
             }>;

// The demonstrative is taken only with its separator; once both are taken,
// a failing weekday is not retried from the start, where the weekday table
// is read otherwise.
using ThisWeekWeekdayRule = StepRule<
    opens(kDemonstrativeWords) | opens(kWeekdayWords),
    Steps<OptionalStep<Opening<kDemonstrativeWords>, SeparatorStep>, WordStep<words::kWeekdayNames, kWeekdayWords>>,
    [](const auto& v) { return std::get<1>(v); }, [](Weekday w) -> HumanDateExpr { return ThisWeekWeekday{w}; }>;

using NextWeekWeekdayRule = StepRule<
    opens(kNextWeekWords), Steps<Opening<kNextWeekWords>, SeparatorStep, WordStep<words::kWeekdayNames>>,
    [](const auto& v) { return std::get<2>(v); }, [](Weekday w) -> HumanDateExpr { return NextWeekWeekday{w}; }>;

// One alternative of the entry choice: its attempt with the combinators,
// which parse runs and whose failures make its report, and its steps for a
// scan (scan_steps.h), which find the same phrases and nothing else.
struct Rule {
  std::string_view name;
  std::uint32_t opens_with;  // a bit per opening table
  ParseResult<HumanDateExpr> (*attempt)(TextCursor&, const Openings&);
  bool (*match)(StepText&, const Openings&, HumanDateExpr&);
};

template <class R>
constexpr Rule rule(std::string_view name) {
  return {name, R::kOpensWith, &R::template attempt<kOpeningTableCount>, &R::template match<kOpeningTableCount>};
}

inline constexpr Rule kRules[] = {
    rule<NamedDayRule>("named_day"),
    rule<InNDaysRule>("in_n_days"),
    rule<OrdinalWeekdayOfMonthRule>("ordinal_weekday_of_month"),
    rule<ThisWeekWeekdayRule>("this_week_weekday"),
    rule<NextWeekWeekdayRule>("next_week_weekday"),
};

inline constexpr std::size_t kRuleCount = std::size(kRules);

static_assert(rules_use_every_opening_table(kRules, kOpeningTableCount),
              "a rule without an opening table, or an opening table no rule uses");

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

// The opening tables at the start of `rest`, in one walk over a trie of
// all their forms: the same as `plain_openings` of every table.
const Openings& openings_at(std::string_view rest);

// The opening tables as the definition matches them, for the standalone rules.
inline Openings plain_openings_at(const TextCursor& cursor, std::uint32_t tables) {
  return plain_openings(cursor.rest(), kOpeningTables, tables);
}

// Rule R by itself, from the cursor: its tables matched by the definition.
template <class R>
ParseResult<typename R::Value> parse_alone(TextCursor& cursor) {
  return R::parse(cursor, plain_openings_at(cursor, R::kOpensWith));
}

}  // namespace datafala::locales::pt_br::detail
