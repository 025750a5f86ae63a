// rule_choice.h: the entry choice of a grammar over its table of rules.
//
// A grammar's entry is an ordered choice over a constant array of rules,
// each from the same start. Every rule names the opening tables it can
// begin with (`opens_with`, a bit per table) and its `attempt`, which goes
// on from the openings found at the start: either the `Openings` of
// openings.h or just their bits. A rule none of whose tables matched is not
// tried; it could only fail with a plain Backtrack and leave the cursor at
// the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "../parse_failure.h"
#include "../text_cursor.h"
#include "openings.h"

namespace datafala {

// What the choice returns when no rule matched.
enum class ChoiceFailure {
  // As ordered_choice (choice.h): a Cut ends the choice at once, and after
  // the last rule its failure, with the cursor where that rule left it. A
  // grammar whose failures are reported needs this; the last rule skipped
  // fails as it would have, with a plain Backtrack at the start.
  kAsOrderedChoice,
  // A plain Backtrack with the cursor at the start, whatever the rules
  // failed with: for a grammar that only ever asks whether a phrase is here.
  kBacktrack,
};

constexpr std::uint32_t matched_tables(std::uint32_t openings) { return openings; }
template <std::size_t T>
constexpr std::uint32_t matched_tables(const Openings<T>& openings) {
  return openings.matched;
}

// Rules I, I + 1, ... of `kRules`, each from `start`.
template <const auto& kRules, ChoiceFailure kFailure, std::size_t I = 0, class O>
auto choose_from(TextCursor& cursor, std::size_t start, const O& openings)
    -> decltype(kRules[0].attempt(cursor, openings)) {
  constexpr auto rule = kRules[I];
  constexpr bool kLast = I + 1 == std::size(kRules);
  if ((matched_tables(openings) & rule.opens_with) != 0) {
    auto result = rule.attempt(cursor, openings);
    if (result) return result;
    if constexpr (kFailure == ChoiceFailure::kAsOrderedChoice) {
      if (kLast || !result.error().is_backtrack()) return result;
    }
    cursor.restore(start);
  }
  if constexpr (kLast) {
    return backtrack();
  } else {
    return choose_from<kRules, kFailure, I + 1>(cursor, start, openings);
  }
}

}  // namespace datafala
