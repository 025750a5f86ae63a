// utf8.h: reading one character of UTF-8 text, forwards or backwards.
//
// Callers hand over valid UTF-8, but every function here is safe on any
// bytes: a byte that does not begin a complete sequence (a stray
// continuation byte, a lead byte without its continuation bytes) counts as
// a character of its own, one byte long, read as U+FFFD (the replacement
// character, neither letter nor digit nor mark). So a scan over any bytes still moves forward and never steps over an
// ASCII byte.
#pragma once

#include <cstddef>
#include <string_view>

namespace datafala::utf8 {

// Byte length of the UTF-8 character that begins with `lead`, judged by the
// lead byte alone.
constexpr std::size_t char_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Decoded {
  char32_t code_point;
  std::size_t length;  // in bytes, at least 1
};

// The character that begins at `pos` (< text.size()).
constexpr Decoded decode_at(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1};
  if (lead < 0xC0 || lead >= 0xF8) return {kReplacementCharacter, 1};
  const std::size_t n = char_length(lead);
  if (n > text.size() - pos) return {kReplacementCharacter, 1};
  char32_t ch = lead & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(b)) return {kReplacementCharacter, 1};
    ch = (ch << 6) | (b & 0x3F);
  }
  return {ch, n};
}

// The character that ends just before `pos` (0 < pos <= text.size()): the
// one whose `decode_at` reaches exactly `pos`, else the byte before `pos`
// read as U+FFFD.
constexpr Decoded decode_before(std::string_view text, std::size_t pos) {
  std::size_t start = pos - 1;
  while (start > 0 && pos - start < 4 && is_continuation(static_cast<unsigned char>(text[start]))) {
    --start;
  }
  const Decoded d = decode_at(text, start);
  if (start + d.length == pos) return d;
  return {kReplacementCharacter, 1};
}

}  // namespace datafala::utf8
