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

// Whether the character just before `pos` is a word character; false at
// the start of the text. Any bytes are safe (see utf8.h).
bool word_character_before(std::string_view text, std::size_t pos);

// Whether the character at `pos` is a word character; false at the end.
bool word_character_at(std::string_view text, std::size_t pos);

}  // namespace datafala
