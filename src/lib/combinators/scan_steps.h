// scan_steps.h: a rule's steps as types, read two ways.
//
// A grammar states each rule of its entry choice once, as a list of steps:
//
//   Steps<OpeningStep<kInNDaysWords, kInNDaysOpenings>, SeparatorStep,
//         CountStep<kNumberWords>, SeparatorStep, LiteralStep<kDayWord>,
//         OptionalStep<LiteralStep<kPluralMark>>>
//
// For a scan, which asks only whether a phrase begins at a position, where
// it ends and what it says, `match_steps` runs them over the bytes, each
// from where the previous one stopped, into a tuple of their values.
// Nothing there builds a ParseResult or a ParseFailure, and nothing
// allocates: a failing step is a `false` and the caller drops the attempt.
//
// For a parse, whose failures are reported, `parse_steps` runs the same
// steps as the combinators of the same names (`word_separator`,
// `match_word`, `literal`, `Optional`, `ordered_choice`, in a `sequence`),
// so that a failing rule leaves the cursor where those leave it. Both
// readings find the same phrases; the scans that try every position with
// the parse are what the tests compare the matchers against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "../expected.h"
#include "../parse_failure.h"
#include "../text_cursor.h"
#include "choice.h"
#include "openings.h"
#include "primitives.h"
#include "sequence.h"
#include "word_table.h"

namespace datafala {

// The text a matcher reads: its bytes [at, end), in a rule that began at
// `start`.
struct StepText {
  const char* start;
  const char* at;
  const char* end;

  std::string_view rest() const { return {at, static_cast<std::size_t>(end - at)}; }
};

// The form that opening table `Table` matched (its words are `kWords`),
// consumed; fails where none did.
template <std::size_t Table, const auto& kWords>
struct OpeningStep {
  using Value = std::remove_cvref_t<decltype(kWords.forms[0].value)>;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value& value) {
    if (!openings.has(Table)) return false;
    text.at += openings.length[Table];
    value = kWords.forms[openings.form[Table]].value;
    return true;
  }
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, std::size_t, const Openings<T>& openings) {
    if (!openings.has(Table)) return backtrack();
    cursor.advance(openings.length[Table]);
    return kWords.forms[openings.form[Table]].value;
  }
};

// One or more spaces or tabs, all of them.
struct SeparatorStep {
  using Value = Unit;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>&, Value&) {
    const std::size_t n = separator_bytes(text.rest());
    text.at += n;
    return n != 0;
  }
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, std::size_t, const Openings<T>&) {
    return word_separator(cursor);
  }
};

inline constexpr std::size_t kNoOpeningTable = SIZE_MAX;

// One form of `kWords`, the first in table order that the text begins
// with. At the rule's start, where `kWords` is also opening table `Table`,
// that is the form the opening walk found there.
template <const auto& kWords, std::size_t Table = kNoOpeningTable>
struct WordStep {
  using Value = std::remove_cvref_t<decltype(kWords.forms[0].value)>;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value& value) {
    if constexpr (Table != kNoOpeningTable) {
      if (text.at == text.start) return OpeningStep<Table, kWords>::match(text, openings, value);
    }
    const std::size_t k = detail::first_form(text.rest(), kWords);
    if (k == kWords.size()) return false;
    text.at += kWords.length[k];
    value = kWords.forms[kWords.form_index[k]].value;
    return true;
  }
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, std::size_t start, const Openings<T>& openings) {
    if constexpr (Table != kNoOpeningTable) {
      if (cursor.position() == start) return OpeningStep<Table, kWords>::parse(cursor, start, openings);
    }
    return match_word(cursor, kWords);
  }
};

// A count: an ASCII digit run read as an unsigned 64-bit number (a run too
// large for it is no count in digits), else a number word of `kWords`.
template <const auto& kWords>
struct CountStep {
  using Value = std::uint64_t;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value& value) {
    const std::string_view rest = text.rest();
    if (const std::size_t n = digit_bytes(rest); n != 0) {
      // A run that overflows is no count at all: no number word begins
      // with a digit.
      if (!decimal_u64(rest.substr(0, n), value)) return false;
      text.at += n;
      return true;
    }
    return WordStep<kWords>::match(text, openings, value);
  }
  // The digits first; a run too large for 64 bits fails with a cause and
  // the cursor back on its first digit, and the number words are tried
  // there. The choice keeps the failure of its last alternative, so that
  // cause never leaves the step.
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, std::size_t, const Openings<T>&) {
    const auto digit_count = [](TextCursor& c) -> ParseResult<Value> {
      const std::size_t start = c.position();
      auto digits = digit_run(c);
      if (!digits) return fail(std::move(digits).error());
      Value value = 0;
      if (!decimal_u64(*digits, value)) {
        c.restore(start);
        return fail(ParseFailure::backtrack().with_cause(Cause{"number too large for a day count"}));
      }
      return value;
    };
    const auto number_word = [](TextCursor& c) { return match_word(c, kWords); };
    return ordered_choice(cursor, digit_count, number_word);
  }
};

// Exactly the bytes of `kText`.
template <const std::string_view& kText>
struct LiteralStep {
  using Value = Unit;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>&, Value&) {
    if (!detail::begins_with(text.rest(), kText)) return false;
    text.at += kText.size();
    return true;
  }
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, std::size_t, const Openings<T>&) {
    return literal(cursor, kText);
  }
};

template <class... S>
struct Steps {
  using Values = std::tuple<typename S::Value...>;
};

// Steps in order as a sequence of combinators, in a rule that began at
// `start`: their values, or the first failure with the cursor where that
// step left it.
template <class... S, std::size_t T>
ParseResult<typename Steps<S...>::Values> parse_steps(Steps<S...>, TextCursor& cursor, std::size_t start,
                                                      const Openings<T>& openings) {
  return sequence(cursor, [start, &openings](TextCursor& c) { return S::parse(c, start, openings); }...);
}

// Steps in order, each from where the previous one stopped; false at the
// first that fails, with `text` wherever it got to.
template <class... S, std::size_t T>
bool match_steps(Steps<S...>, StepText& text, const Openings<T>& openings, typename Steps<S...>::Values& values) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (S::match(text, openings, std::get<I>(values)) && ...);
  }
  (std::index_sequence_for<S...>{});
}

// The steps S, all of them or none: where one fails, the text is put back
// and the group succeeds with nothing.
template <class... S>
struct OptionalStep {
  using Value = Unit;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value&) {
    StepText tried = text;
    typename Steps<S...>::Values ignored{};
    if (match_steps(Steps<S...>{}, tried, openings, ignored)) text = tried;
    return true;
  }
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, std::size_t start, const Openings<T>& openings) {
    const auto steps = [start, &openings](TextCursor& c) { return parse_steps(Steps<S...>{}, c, start, openings); };
    auto result = optional_step(cursor, steps);
    if (!result) return fail(std::move(result).error());
    return Unit{};
  }
};

// A rule stated once: the opening tables it can begin with (a bit per
// table), its steps, the rule's own value made of the steps' values
// (`kValue`), and the expression that value says (`kExpr`). `parse` and
// `attempt` read the steps as combinators, `match` as the scan's matchers.
template <std::uint32_t kOpens, class RuleSteps, auto kValue, auto kExpr>
struct StepRule {
  static constexpr std::uint32_t kOpensWith = kOpens;
  using Value = std::remove_cvref_t<decltype(kValue(std::declval<const typename RuleSteps::Values&>()))>;
  using Expr = std::remove_cvref_t<decltype(kExpr(std::declval<const Value&>()))>;

  // The rule from the cursor, going on from the openings found there.
  template <std::size_t T>
  static ParseResult<Value> parse(TextCursor& cursor, const Openings<T>& openings) {
    auto steps = parse_steps(RuleSteps{}, cursor, cursor.position(), openings);
    if (!steps) return fail(std::move(steps).error());
    return kValue(*steps);
  }

  template <std::size_t T>
  static ParseResult<Expr> attempt(TextCursor& cursor, const Openings<T>& openings) {
    auto value = parse<T>(cursor, openings);
    if (!value) return fail(std::move(value).error());
    return kExpr(*value);
  }

  // The phrase's end and its expression, or false.
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Expr& expr) {
    typename RuleSteps::Values values{};
    if (!match_steps(RuleSteps{}, text, openings, values)) return false;
    expr = kExpr(kValue(values));
    return true;
  }
};

}  // namespace datafala
