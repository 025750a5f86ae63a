// utf8.h: UTF-8 text, a character at a time: reading one forwards or
// backwards, writing one, counting and checking them.
//
// Callers hand over valid UTF-8, but every function here is safe on any
// bytes: a byte that does not begin a complete, well-formed sequence (a
// stray continuation byte, a lead byte without its continuation bytes, an
// overlong form such as C1 A1 for 'a', a surrogate encoded in UTF-8, a value
// past U+10FFFF, a byte F5 to FF) counts as a character of its own, one byte
// long, read as U+FFFD (the replacement character, neither letter nor digit
// nor mark). So a scan over any bytes still moves forward and never steps over an
// ASCII byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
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
  // The least value of each length, so overlong forms are refused.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (ch < kLeast[n] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return {kReplacementCharacter, 1};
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

// Appends the UTF-8 form of `cp` (at most U+10FFFF) to `out`.
inline void append(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The number of characters of valid UTF-8 `text`: its bytes that are no
// continuation bytes.
constexpr std::size_t character_count(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += is_continuation(static_cast<unsigned char>(c)) ? 0 : 1;
  return n;
}

// The number of characters of `bytes`, or none when they are not
// well-formed UTF-8 (a truncated, overlong or surrogate sequence, a value
// above U+10FFFF, or a stray byte): when `decode_at` reads any byte but an
// ASCII one as a character of one byte.
constexpr std::optional<std::size_t> valid_length(std::string_view bytes) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++count) {
    const Decoded d = decode_at(bytes, i);
    if (d.length == 1 && static_cast<unsigned char>(bytes[i]) >= 0x80) return std::nullopt;
    i += d.length;
  }
  return count;
}

}  // namespace datafala::utf8
