// primitives.h: the smallest rules of a grammar over a TextCursor.
//
// Every rule takes the cursor and returns its value or a ParseFailure. The
// primitives here fail only with `Backtrack`, an empty context list and no
// cause, and leave the cursor where it was when they fail.
//
//  - `literal`: the rest begins with exactly these bytes (case-sensitive, no
//    normalisation, nothing after them examined).
//  - `word_separator`: one or more spaces (U+0020) or tabs (U+0009), all of
//    them. Line feeds, carriage returns and other Unicode spaces are not.
//  - `digit_run`: one or more ASCII digits, all of them, yielding their text.
//  - `any_char`: exactly one character, 1 to 4 bytes; fails only at the end.
//
// `separator_bytes`, `digit_bytes` and `decimal_u64` are the same reads on a
// string_view, for matchers that keep no cursor (scan_steps.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../parse_failure.h"
#include "../text_cursor.h"
#include "../utf8.h"

namespace datafala {

inline ParseResult<Unit> literal(TextCursor& cursor, std::string_view text) {
  if (!cursor.rest().starts_with(text)) return backtrack();
  cursor.advance(text.size());
  return Unit{};
}

// A literal as a rule object, for use inside sequences and choices.
struct Literal {
  std::string_view text;
  ParseResult<Unit> operator()(TextCursor& cursor) const { return literal(cursor, text); }
};

constexpr bool is_separator_byte(unsigned char c) { return c == ' ' || c == '\t'; }
constexpr bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// How many bytes `rest` begins with that are separators, or digits.
constexpr std::size_t separator_bytes(std::string_view rest) {
  std::size_t n = 0;
  while (n < rest.size() && is_separator_byte(static_cast<unsigned char>(rest[n]))) ++n;
  return n;
}
constexpr std::size_t digit_bytes(std::string_view rest) {
  std::size_t n = 0;
  while (n < rest.size() && is_ascii_digit(static_cast<unsigned char>(rest[n]))) ++n;
  return n;
}

// ASCII digits read in base 10 into `value`; false, with `value` left
// alone, when the number is above 2^64 - 1.
constexpr bool decimal_u64(std::string_view digits, std::uint64_t& value) {
  std::uint64_t n = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  value = n;
  return true;
}

inline ParseResult<Unit> word_separator(TextCursor& cursor) {
  const std::size_t n = separator_bytes(cursor.rest());
  if (n == 0) return backtrack();
  cursor.advance(n);
  return Unit{};
}

inline ParseResult<std::string_view> digit_run(TextCursor& cursor) {
  const std::string_view rest = cursor.rest();
  const std::size_t n = digit_bytes(rest);
  if (n == 0) return backtrack();
  cursor.advance(n);
  return rest.substr(0, n);
}

// Callers hand over valid UTF-8; on other bytes a byte that begins no
// complete character counts as one of its own (U+FFFD, see utf8.h), so a
// scan over any bytes still moves forward and never steps over an ASCII byte.
inline ParseResult<char32_t> any_char(TextCursor& cursor) {
  if (cursor.at_end()) return backtrack();
  const utf8::Decoded ch = utf8::decode_at(cursor.input(), cursor.position());
  cursor.advance(ch.length);
  return ch.code_point;
}

}  // namespace datafala
