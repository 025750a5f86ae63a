// character_offsets.h: character offsets (as Python counts them) of byte
// offsets into UTF-8 text; no interpreter needed.
#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace datafala::python {

// Character offsets of byte offsets into UTF-8 text, asked for in
// increasing order: each call counts the characters since the last one.
class CharacterOffsets {
 public:
  CharacterOffsets(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

  std::ptrdiff_t at(std::size_t byte) {
    if (ascii_) return static_cast<std::ptrdiff_t>(byte);
    characters_ += static_cast<std::ptrdiff_t>(characters_in(text_.substr(byte_, byte - byte_)));
    byte_ = byte;
    return characters_;
  }

 private:
  // Every byte but a continuation byte (10xxxxxx) begins a character.
  static std::size_t characters_in(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::size_t continuations = 0;
#if defined(__SSE2__)
    // 16 bytes a step: a continuation byte is one below -64 as a signed
    // byte. Each byte lane counts up to 255 of them before the lanes are
    // summed into the total.
    const __m128i below = _mm_set1_epi8(-64);
    while (n - i >= 16) {
      __m128i lanes = _mm_setzero_si128();
      for (std::size_t step = 0; step < 255 && n - i >= 16; ++step, i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(v, below));  // -(-1) per continuation byte
      }
      const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
      continuations += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                       static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#else
    // Eight bytes a step: a continuation byte has its top bit set and the
    // next one, shifted up into the top bit's place, clear; the
    // multiplication adds the eight one-bit flags up into the top byte.
    constexpr std::uint64_t kTopBits = 0x8080808080808080u;
    for (; n - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const std::uint64_t flags = (word & ~(word << 1) & kTopBits) >> 7;
      continuations += static_cast<std::size_t>((flags * 0x0101010101010101u) >> 56);
    }
#endif
    for (; i < n; ++i) continuations += (p[i] & 0xC0) == 0x80;
    return n - continuations;
  }

  std::string_view text_;
  bool ascii_;
  std::size_t byte_ = 0;
  std::ptrdiff_t characters_ = 0;
};

}  // namespace datafala::python
