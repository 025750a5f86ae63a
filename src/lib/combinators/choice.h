// choice.h: ordered choice.
//
// `ordered_choice(cursor, a, b, ...)` tries the alternatives in order, each
// from the position where the choice began:
//  - the first success decides, even if a later alternative would consume
//    more;
//  - a `Cut` ends the choice at once with that failure;
//  - a `Backtrack` is discarded and the next alternative tried, except after
//    the last one: then the choice fails with the last alternative's failure,
//    and the cursor stays where that alternative left it.
#pragma once

#include <type_traits>
#include <utility>

#include "../parse_failure.h"
#include "../text_cursor.h"

namespace datafala {

namespace detail {

template <class Rule>
using rule_result_t = std::invoke_result_t<const Rule&, TextCursor&>;

template <class First, class... Rest>
rule_result_t<First> choose(TextCursor& cursor, std::size_t start, const First& first, const Rest&... rest) {
  cursor.restore(start);
  auto result = first(cursor);
  if constexpr (sizeof...(Rest) == 0) {
    return result;
  } else {
    if (result || !result.error().is_backtrack()) return result;
    return choose(cursor, start, rest...);
  }
}

}  // namespace detail

template <class First, class... Rest>
requires(std::is_same_v<detail::rule_result_t<First>, detail::rule_result_t<Rest>>&&...)
    detail::rule_result_t<First> ordered_choice(TextCursor& cursor, const First& first, const Rest&... rest) {
  return detail::choose(cursor, cursor.position(), first, rest...);
}

}  // namespace datafala
