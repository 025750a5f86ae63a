// choice.h: ordered choice, and choice over a table of fixed words.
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

#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "../parse_failure.h"
#include "../text_cursor.h"

namespace datafala {

namespace detail {

template <class Rule>
using rule_result_t = std::invoke_result_t<const Rule&, TextCursor&>;

template <class First, class... Rest>
rule_result_t<First> choose(TextCursor& cursor, std::size_t start, const First& first,
                            const Rest&... rest) {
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
  requires(std::is_same_v<detail::rule_result_t<First>, detail::rule_result_t<Rest>> && ...)
detail::rule_result_t<First> ordered_choice(TextCursor& cursor, const First& first,
                                            const Rest&... rest) {
  return detail::choose(cursor, cursor.position(), first, rest...);
}

// One form of a word table: a literal that yields a fixed value.
template <class V>
struct WordForm {
  std::string_view text;
  V value;
};

// An ordered choice of literals, each yielding its fixed value, over a table
// in matching order. Every literal fails without moving, so on failure the
// cursor is where it started and the failure is a plain `Backtrack`.
template <class V>
ParseResult<V> match_word(TextCursor& cursor, std::span<const WordForm<V>> table) {
  const std::string_view rest = cursor.rest();
  for (const WordForm<V>& form : table) {
    if (rest.starts_with(form.text)) {
      cursor.advance(form.text.size());
      return form.value;
    }
  }
  return backtrack();
}

// True when no form of `table` comes after a shorter form that begins it,
// so that the first form to match is also the longest that matches.
template <class V, std::size_t N>
constexpr bool longer_forms_first(const WordForm<V> (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (table[j].text.starts_with(table[i].text)) return false;
    }
  }
  return true;
}

}  // namespace datafala
