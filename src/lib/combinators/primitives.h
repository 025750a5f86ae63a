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
#pragma once

#include <cstddef>
#include <string_view>

#include "../parse_failure.h"
#include "../text_cursor.h"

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

inline ParseResult<Unit> word_separator(TextCursor& cursor) {
  const std::string_view rest = cursor.rest();
  std::size_t n = 0;
  while (n < rest.size() && is_separator_byte(static_cast<unsigned char>(rest[n]))) ++n;
  if (n == 0) return backtrack();
  cursor.advance(n);
  return Unit{};
}

inline ParseResult<std::string_view> digit_run(TextCursor& cursor) {
  const std::string_view rest = cursor.rest();
  std::size_t n = 0;
  while (n < rest.size() && is_ascii_digit(static_cast<unsigned char>(rest[n]))) ++n;
  if (n == 0) return backtrack();
  cursor.advance(n);
  return rest.substr(0, n);
}

// Byte length of the UTF-8 character that begins with `lead`, judged by the
// lead byte alone.
constexpr std::size_t utf8_char_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

// Callers hand over valid UTF-8. On other bytes a lead byte without its
// continuation bytes counts as a character of its own, so a scan over any
// bytes still moves forward and never steps over an ASCII byte.
inline ParseResult<char32_t> any_char(TextCursor& cursor) {
  const std::string_view rest = cursor.rest();
  if (rest.empty()) return backtrack();
  const auto lead = static_cast<unsigned char>(rest[0]);
  std::size_t n = utf8_char_length(lead);
  if (n > rest.size()) n = 1;
  char32_t ch = n == 1 ? lead : lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(rest[i]);
    if ((b & 0xC0) != 0x80) {
      n = 1;
      ch = lead;
      break;
    }
    ch = (ch << 6) | (b & 0x3F);
  }
  cursor.advance(n);
  return ch;
}

}  // namespace datafala
