// word_table.h: choice over a table of fixed words.
//
// `match_word(cursor, table)` is the ordered choice of the table's literals,
// each yielding its fixed value, tried in table order: the first form that
// the rest of the text begins with decides. Tables are built at compile time
// with `word_table({...})` and checked with `longer_forms_first`.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "../parse_failure.h"
#include "../text_cursor.h"

namespace datafala {

namespace detail {

// Where byte k of a string lands in a number loaded from its first bytes.
constexpr unsigned byte_shift(std::size_t k) {
  static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
  return static_cast<unsigned>(std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k);
}

// The first n (at most 8) bytes at p as a number, the rest zero.
inline std::uint64_t load_bytes(const char* p, std::size_t n) {
  std::uint64_t v = 0;
  std::memcpy(&v, p, n);
  return v;
}

// The first eight bytes of `text` as a number, zero past its end.
inline std::uint64_t load_prefix(std::string_view text) {
  const std::size_t n = text.size();
  if (n >= 8) return load_bytes(text.data(), 8);
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) {
      // Two overlapping four-byte loads: bytes [0, 4) and [n - 4, n).
      const std::uint64_t low = load_bytes(text.data(), 4);
      const std::uint64_t high = load_bytes(text.data() + n - 4, 4);
      return low | (high << (8 * (n - 4)));
    }
  }
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    v |= std::uint64_t{static_cast<unsigned char>(text[k])} << byte_shift(k);
  }
  return v;
}

// rest.starts_with(word) for the short words of a table, compared in place
// as two overlapping loads of up to eight bytes each (a library memcmp call
// costs more than these few bytes).
inline bool begins_with(std::string_view rest, std::string_view word) {
  const std::size_t n = word.size();
  if (rest.size() < n) return false;
  const char* a = rest.data();
  const char* b = word.data();
  if (n >= 8 && n <= 16) {
    return load_bytes(a, 8) == load_bytes(b, 8) && load_bytes(a + n - 8, 8) == load_bytes(b + n - 8, 8);
  }
  if (n >= 4 && n < 8) {
    return load_bytes(a, 4) == load_bytes(b, 4) && load_bytes(a + n - 4, 4) == load_bytes(b + n - 4, 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace detail

// One form of a word table: a literal that yields a fixed value.
template <class V>
struct WordForm {
  std::string_view text;
  V value;
};

// A word table: forms in matching order, with an index by first byte so a
// match tries only the forms that can match. Two forms with different first
// bytes never both match, so trying each bucket in table order gives the
// same result as trying the whole table in order. Each form also keeps its
// first eight bytes as a number (`head`, under `head_mask` for a shorter
// form), so most forms are accepted or rejected by one comparison with the
// first eight bytes of the text.
template <class V, std::size_t N>
struct WordTable {
  static_assert(N > 0 && N < 256);
  std::array<WordForm<V>, N> forms{};  // in matching order
  // The forms again, grouped by first byte, each group in matching order:
  // the forms beginning with byte b are entries [bucket_start[b],
  // bucket_start[b + 1]) of the arrays below.
  std::array<std::uint8_t, 257> bucket_start{};
  std::array<std::uint64_t, N> head{};
  std::array<std::uint64_t, N> head_mask{};
  std::array<std::uint8_t, N> length{};
  std::array<std::uint8_t, N> form_index{};  // into `forms`

  constexpr WordTable(const WordForm<V> (&table)[N]) {  // NOLINT: implicit by design
    for (std::size_t i = 0; i < N; ++i) forms[i] = table[i];
    std::size_t n = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      bucket_start[b] = static_cast<std::uint8_t>(n);
      for (std::size_t i = 0; i < N; ++i) {
        const std::string_view text = table[i].text;
        if (static_cast<unsigned char>(text[0]) != b) continue;
        for (std::size_t k = 0; k < text.size() && k < 8; ++k) {
          const unsigned shift = detail::byte_shift(k);
          head[n] |= std::uint64_t{static_cast<unsigned char>(text[k])} << shift;
          head_mask[n] |= std::uint64_t{0xFF} << shift;
        }
        length[n] = static_cast<std::uint8_t>(text.size());
        form_index[n] = static_cast<std::uint8_t>(i);
        ++n;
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

namespace detail {

// The entry (into the table's grouped arrays) of the first form in order
// that `rest` begins with, or N when there is none.
template <class V, std::size_t N>
std::size_t first_form(std::string_view rest, const WordTable<V, N>& table) {
  if (rest.empty()) return N;
  const auto b = static_cast<unsigned char>(rest[0]);
  const std::uint64_t first8 = load_prefix(rest);
  const std::size_t end = table.bucket_start[b + 1u];
  for (std::size_t k = table.bucket_start[b]; k < end; ++k) {
    if ((first8 & table.head_mask[k]) != table.head[k]) continue;
    const std::size_t n = table.length[k];
    if (rest.size() < n) continue;
    if (n > 8 && !begins_with(rest.substr(8), table.forms[table.form_index[k]].text.substr(8))) continue;
    return k;
  }
  return N;
}

}  // namespace detail

// An ordered choice of literals, each yielding its fixed value, over a table
// in matching order. Every literal fails without moving, so on failure the
// cursor is where it started and the failure is a plain `Backtrack`.
template <class V, std::size_t N>
ParseResult<V> match_word(TextCursor& cursor, const WordTable<V, N>& table) {
  const std::size_t k = detail::first_form(cursor.rest(), table);
  if (k == N) return backtrack();
  cursor.advance(table.length[k]);
  return table.forms[table.form_index[k]].value;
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
