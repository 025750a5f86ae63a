// word_characters.h: which characters make up words, for whole-word scans.
//
// A word character is a letter or a digit (what Python's str.isalnum()
// accepts, numerals such as "½" and "Ⅻ" included), "_", or a combining mark
// (a non-zero canonical combining class, as unicodedata.combining() gives).
// The table is generated from CPython's Unicode data by
// tools/gen_word_characters.py; `kWordCharacterUnicodeVersion` names the
// version.
#pragma once

#include <cstdint>
#include <string_view>

namespace datafala {

bool is_word_character(char32_t code_point);

// The Unicode version the table was generated from, e.g. "15.1.0".
std::string_view word_character_unicode_version();

namespace detail {
// ASCII is what most neighbours of a phrase are: a test, no decoding, and
// inline in every scan; other characters are decoded and looked up.
constexpr bool ascii_word_byte(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
}
bool word_character_decoded_before(std::string_view text, std::size_t pos);
bool word_character_decoded_at(std::string_view text, std::size_t pos);
}  // namespace detail

// Whether the character just before `pos` is a word character; false at
// the start of the text. Any bytes are safe (see utf8.h).
inline bool word_character_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return false;
  const auto b = static_cast<unsigned char>(text[pos - 1]);
  if (b < 0x80) return detail::ascii_word_byte(b);
  return detail::word_character_decoded_before(text, pos);
}

// Whether the character at `pos` is a word character; false at the end.
inline bool word_character_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return false;
  const auto b = static_cast<unsigned char>(text[pos]);
  if (b < 0x80) return detail::ascii_word_byte(b);
  return detail::word_character_decoded_at(text, pos);
}

}  // namespace datafala
