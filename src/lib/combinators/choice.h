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

#include <array>
#include <cstdint>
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

// rest.starts_with(word) for the short words of a table, compared in place
// (a library memcmp call costs more than these few bytes).
inline bool begins_with(std::string_view rest, std::string_view word) {
  if (rest.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (rest[i] != word[i]) return false;
  }
  return true;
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

// A word table: forms in matching order, with an index by first byte so a
// match tries only the forms that can match. Two forms with different first
// bytes never both match, so trying each bucket in table order gives the
// same result as trying the whole table in order.
template <class V, std::size_t N>
struct WordTable {
  static_assert(N > 0 && N < 256);
  std::array<WordForm<V>, N> forms{};
  std::array<std::uint8_t, 257> bucket_start{};  // forms with first byte b: order[start[b], start[b + 1])
  std::array<std::uint8_t, N> order{};

  constexpr WordTable(const WordForm<V> (&table)[N]) {  // NOLINT: implicit by design
    std::size_t n = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      bucket_start[b] = static_cast<std::uint8_t>(n);
      for (std::size_t i = 0; i < N; ++i) {
        forms[i] = table[i];
        if (static_cast<unsigned char>(table[i].text[0]) == b) order[n++] = static_cast<std::uint8_t>(i);
      }
    }
    bucket_start[256] = static_cast<std::uint8_t>(n);
  }
  static constexpr std::size_t size() { return N; }
};

template <class V, std::size_t N>
constexpr WordTable<V, N> word_table(const WordForm<V> (&forms)[N]) {
  return WordTable<V, N>(forms);
}

// An ordered choice of literals, each yielding its fixed value, over a table
// in matching order. Every literal fails without moving, so on failure the
// cursor is where it started and the failure is a plain `Backtrack`.
template <class V, std::size_t N>
ParseResult<V> match_word(TextCursor& cursor, const WordTable<V, N>& table) {
  const std::string_view rest = cursor.rest();
  if (rest.empty()) return backtrack();
  const auto b = static_cast<unsigned char>(rest[0]);
  for (std::size_t k = table.bucket_start[b]; k < table.bucket_start[b + 1u]; ++k) {
    const WordForm<V>& form = table.forms[table.order[k]];
    if (detail::begins_with(rest, form.text)) {
      cursor.advance(form.text.size());
      return form.value;
    }
  }
  return backtrack();
}

// True when no form of `table` comes after a shorter form that begins it,
// so that the first form to match is also the longest that matches.
template <class V, std::size_t N>
constexpr bool longer_forms_first(const WordTable<V, N>& table) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (table.forms[j].text.starts_with(table.forms[i].text)) return false;
    }
  }
  return true;
}

}  // namespace datafala
