// sequence.h: sequences and optional steps.
//
// `sequence(cursor, a, b, ...)` runs the steps in order, each from where the
// previous one stopped, and yields a tuple of their values. The first step
// that fails ends the sequence with its failure; the cursor is not put back
// and what earlier steps consumed stays consumed.
//
// `optional_step(cursor, rule)` keeps what the rule consumed on success; on
// `Backtrack` it puts the cursor back, drops the failure and succeeds with
// nothing; a `Cut` passes through.
#pragma once

#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "../parse_failure.h"
#include "../text_cursor.h"

namespace datafala {

namespace detail {

template <class Rule>
using rule_value_t = typename std::invoke_result_t<const Rule&, TextCursor&>::value_type;

template <class Tuple, std::size_t I, class Step, class... Rest>
bool run_steps(TextCursor& cursor, Tuple& values, std::optional<ParseFailure>& failure, const Step& step,
               const Rest&... rest) {
  auto result = step(cursor);
  if (!result) {
    failure.emplace(std::move(result).error());
    return false;
  }
  std::get<I>(values) = std::move(*result);
  if constexpr (sizeof...(Rest) == 0) {
    return true;
  } else {
    return run_steps<Tuple, I + 1>(cursor, values, failure, rest...);
  }
}

}  // namespace detail

template <class... Steps>
ParseResult<std::tuple<detail::rule_value_t<Steps>...>> sequence(TextCursor& cursor, const Steps&... steps) {
  std::tuple<detail::rule_value_t<Steps>...> values{};
  std::optional<ParseFailure> failure;
  if (!detail::run_steps<decltype(values), 0>(cursor, values, failure, steps...)) {
    return fail(std::move(*failure));
  }
  return values;
}

template <class Rule>
ParseResult<std::optional<detail::rule_value_t<Rule>>> optional_step(TextCursor& cursor, const Rule& rule) {
  const std::size_t start = cursor.position();
  auto result = rule(cursor);
  if (result) return std::optional<detail::rule_value_t<Rule>>(std::move(*result));
  if (!result.error().is_backtrack()) return fail(std::move(result).error());
  cursor.restore(start);
  return std::optional<detail::rule_value_t<Rule>>();
}

// An optional step as a rule object, for use inside a sequence.
template <class Rule>
struct Optional {
  Rule rule;
  auto operator()(TextCursor& cursor) const { return optional_step(cursor, rule); }
};
template <class Rule>
Optional(Rule) -> Optional<Rule>;

}  // namespace datafala
