// fuzz_check.h: what the fuzz targets share.
//
// A target checks properties of the core on every input and stops the
// process at the first one that does not hold, printing what was expected:
//
//   FUZZ_CHECK(offset <= input.size(), "failure offset past the end");
//
// The message goes to stderr before the trap, so a saved crash input comes
// with a readable reason. Everything here is header-only so that the same
// target sources build with libFuzzer (clang) and with replay_main.cc (any
// compiler).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lib/datafala.h"
#include "lib/utf8.h"

namespace datafala::fuzz {

#include "word_character_ranges.inc"

// Whether a character is a word character, judged apart from the scans'
// own table: by the plain sorted ranges the generator writes in a second
// form (tools/gen_word_characters.py --ranges).
inline bool judged_word_character(char32_t c) {
  const auto* end = std::end(kWordCharacterRanges);
  const auto* r = std::upper_bound(std::begin(kWordCharacterRanges), end, c,
                                   [](char32_t v, const char32_t(&range)[2]) { return v < range[0]; });
  return r != std::begin(kWordCharacterRanges) && c <= (*(r - 1))[1];
}

// The characters next to a span, decoded as the scans decode them (utf8.h)
// and judged by the ranges.
inline bool judged_word_before(std::string_view text, std::size_t pos) {
  return pos > 0 && judged_word_character(utf8::decode_before(text, pos).code_point);
}
inline bool judged_word_at(std::string_view text, std::size_t pos) {
  return pos < text.size() && judged_word_character(utf8::decode_at(text, pos).code_point);
}

[[noreturn]] inline void fail_check(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property violated: %s\n", file, line, what);
  std::fflush(stderr);
  __builtin_trap();
}

#define FUZZ_CHECK(condition, what) \
  ((condition) ? static_cast<void>(0) : ::datafala::fuzz::fail_check(what, __FILE__, __LINE__))

// The pt-BR grammar; checked once, since every target needs it.
inline const LocaleParser& pt_br() {
  static const LocaleParser* grammar = get_locale("pt-BR");
  FUZZ_CHECK(grammar != nullptr, "get_locale(\"pt-BR\") is null");
  return *grammar;
}

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF): the input the core's contract asks for. Written
// out here rather than borrowed from the core, so it is an independent
// judge of the core's own UTF-8 handling.
inline bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    if (b0 < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      n = 3;
      if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
      if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      n = 4;
      if (b0 == 0xF0) lo = 0x90;  // no overlong forms
      if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      return false;
    }
    if (bytes.size() - i < n) return false;
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    if (b1 < lo || b1 > hi) return false;
    for (std::size_t k = 2; k < n; ++k) {
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

// Whether byte offset `offset` of valid UTF-8 `text` starts a character or
// is the end.
inline bool on_char_boundary(std::string_view text, std::size_t offset) {
  return offset == text.size() ||
         (offset < text.size() && !utf8::is_continuation(static_cast<unsigned char>(text[offset])));
}

// Whether an expression holds only values the pt-BR grammar can produce.
inline bool is_grammar_value(const HumanDateExpr& expr) {
  if (const auto* d = std::get_if<NamedDay>(&expr)) return static_cast<unsigned>(*d) <= 2;
  if (std::holds_alternative<InNDays>(expr)) return true;
  if (const auto* w = std::get_if<ThisWeekWeekday>(&expr)) return static_cast<unsigned>(w->weekday) <= 6;
  if (const auto* w = std::get_if<NextWeekWeekday>(&expr)) return static_cast<unsigned>(w->weekday) <= 6;
  const auto& o = std::get<OrdinalWeekdayOfMonth>(expr);
  return static_cast<unsigned>(o.month) <= 11 && static_cast<unsigned>(o.weekday) <= 6 && o.ordinal <= 4;
}

// A deterministic hash of the input, for choosing variations of a check
// (an offset, a split point) without consuming input bytes.
inline std::uint64_t hash_bytes(std::string_view bytes) {
  std::uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// Reads fixed-size values from the front of a fuzz input; past its end
// every read yields zero bits.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t u8() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint64_t u64() {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | u8();
    return v;
  }
  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
    return v;
  }
  std::string_view rest() const { return std::string_view(reinterpret_cast<const char*>(data_) + pos_, size_ - pos_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace datafala::fuzz
