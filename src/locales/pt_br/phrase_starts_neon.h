// phrase_starts_neon.h: the NEON form of the phrase-start classification,
// for AArch64, where NEON is part of the base instruction set (no runtime
// check). It reads the nibble tables of phrase_filter.h that the AVX2
// kernel reads, one pair per filtered byte, and marks exactly the positions
// the scalar test `may_start_phrase` accepts.
//
// Two hand-written kernels rather than one written against a portable SIMD
// library with runtime dispatch: Highway 1.0.3 (Debian's libhwy-dev), on
// its AVX2 target, took about 15% more time per block mask than the AVX2
// kernel here, and Debian ships it as a shared library only, which the
// wheel would have to bundle, for some forty lines of kernel.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#if defined(__aarch64__)
#include <arm_neon.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace datafala::locales::pt_br::detail::neon {

// One table per position of a phrase start: the class bits of each low
// nibble and of each high nibble.
template <std::size_t N>
using NibbleTables = std::array<std::array<std::uint8_t, 16>, N>;

template <std::size_t N>
struct Tables {
  const NibbleTables<N>& low;
  const NibbleTables<N>& high;
};

// The class bits of the 16 positions from p that survive all N bytes, each
// byte ORed with `fold` first. Reads p[0] to p[15 + N - 1].
template <std::size_t N>
inline uint8x16_t surviving16(const unsigned char* p, const Tables<N>& t, uint8x16_t fold) {
  uint8x16_t hits = vdupq_n_u8(0xFF);
  for (std::size_t i = 0; i < N; ++i) {
    const uint8x16_t v = vorrq_u8(vld1q_u8(p + i), fold);
    const uint8x16_t lo = vqtbl1q_u8(vld1q_u8(t.low[i].data()), vandq_u8(v, vdupq_n_u8(0x0F)));
    const uint8x16_t hi = vqtbl1q_u8(vld1q_u8(t.high[i].data()), vshrq_n_u8(v, 4));
    hits = vandq_u8(hits, vandq_u8(lo, hi));
  }
  return hits;
}

// 0xFF at each of the 16 positions from p just after an ASCII letter or
// digit. Reads p[-1] to p[14].
inline uint8x16_t after_word_bytes16(const unsigned char* p) {
  const uint8x16_t before = vld1q_u8(p - 1);
  // x - low < count, unsigned, for x in [low, low + count).
  const uint8x16_t letter = vcltq_u8(vsubq_u8(vorrq_u8(before, vdupq_n_u8(0x20)), vdupq_n_u8('a')), vdupq_n_u8(26));
  const uint8x16_t digit = vcltq_u8(vsubq_u8(before, vdupq_n_u8('0')), vdupq_n_u8(10));
  return vorrq_u8(letter, digit);
}

// 0xFF at each of the 16 positions from p where a phrase may begin, else 0,
// by the tables `t` and, with kMore, `more` too. Reads p[0] to p[15 + N - 1],
// and with whole words p[-1].
template <bool kWholeWords, bool kMore, std::size_t N>
inline uint8x16_t candidates16(const unsigned char* p, const Tables<N>& t, const Tables<N>& more, uint8x16_t fold) {
  uint8x16_t hits = surviving16(p, t, fold);
  if constexpr (kMore) hits = vorrq_u8(hits, surviving16(p, more, fold));
  uint8x16_t found = vtstq_u8(hits, hits);
  if constexpr (kWholeWords) found = vbicq_u8(found, after_word_bytes16(p));
  return found;
}

// Positions i in [0, 64) of the block at p where a phrase may begin, as a
// bit mask. Reads p[0] to p[63 + N - 1], and with whole words p[-1].
template <bool kWholeWords, bool kMore, std::size_t N>
inline std::uint64_t candidates64(const unsigned char* p, const Tables<N>& t, const Tables<N>& more,
                                  std::uint8_t fold_bits) {
  const uint8x16_t fold = vdupq_n_u8(fold_bits);
  // NEON has no byte movemask: keep bit (i % 8) of byte i, then three rounds
  // of pairwise adds fold each run of eight bytes into one byte of the mask.
  const uint8x16_t weights = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
  const uint8x16_t m0 = vandq_u8(candidates16<kWholeWords, kMore>(p, t, more, fold), weights);
  const uint8x16_t m1 = vandq_u8(candidates16<kWholeWords, kMore>(p + 16, t, more, fold), weights);
  const uint8x16_t m2 = vandq_u8(candidates16<kWholeWords, kMore>(p + 32, t, more, fold), weights);
  const uint8x16_t m3 = vandq_u8(candidates16<kWholeWords, kMore>(p + 48, t, more, fold), weights);
  uint8x16_t folded = vpaddq_u8(vpaddq_u8(m0, m1), vpaddq_u8(m2, m3));
  folded = vpaddq_u8(folded, folded);
  return vgetq_lane_u64(vreinterpretq_u64_u8(folded), 0);
}

}  // namespace datafala::locales::pt_br::detail::neon
#endif
