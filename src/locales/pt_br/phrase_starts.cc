#include "phrase_starts.h"

#include <algorithm>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "phrase_filter.h"
#include "phrase_starts_neon.h"

namespace datafala::locales::pt_br::detail {
namespace {

// The class bits of byte b as position `position` of a phrase start.
constexpr std::uint8_t byte_class(std::size_t position, unsigned char b) {
  return kNibbleClasses.low[position][b & 15] & kNibbleClasses.high[position][b >> 4];
}

// The scalar test of the bytes at p, of which `available` are in the text.
inline bool candidate_at(const unsigned char* p, std::size_t available) {
  if (available < kMinPhraseBytes) return false;
  std::uint8_t bits = 0xFF;
  for (std::size_t i = 0; i < kFilterBytes; ++i) bits &= i < available ? byte_class(i, p[i]) : kAnyByteClasses[i];
  return bits != 0;
}

}  // namespace

bool may_start_phrase(std::string_view text, std::size_t pos) {
  return candidate_at(reinterpret_cast<const unsigned char*>(text.data()) + pos, text.size() - pos);
}

#if defined(__x86_64__)
namespace {

#define DATAFALA_AVX2 __attribute__((target("avx2"), always_inline)) inline

struct Avx2Tables {
  __m256i low[kFilterBytes];
  __m256i high[kFilterBytes];
};

DATAFALA_AVX2 Avx2Tables load_tables_avx2() {
  Avx2Tables t;
  for (std::size_t i = 0; i < kFilterBytes; ++i) {
    t.low[i] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbleClasses.low[i].data())));
    t.high[i] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbleClasses.high[i].data())));
  }
  return t;
}

// The class bits of the 32 bytes at p, as position i of a phrase start.
DATAFALA_AVX2 __m256i classify_avx2(const Avx2Tables& t, std::size_t i, const unsigned char* p) {
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i lo = _mm256_shuffle_epi8(t.low[i], _mm256_and_si256(v, low_nibble));
  const __m256i hi = _mm256_shuffle_epi8(t.high[i], _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibble));
  return _mm256_and_si256(lo, hi);
}

// Candidates among the 32 positions from p. Reads p[0] to p[31 + kFilterBytes - 1].
DATAFALA_AVX2 std::uint32_t candidates_avx2(const Avx2Tables& t, const unsigned char* p) {
  __m256i hits = classify_avx2(t, 0, p);
  for (std::size_t i = 1; i < kFilterBytes; ++i) hits = _mm256_and_si256(hits, classify_avx2(t, i, p + i));
  const __m256i none = _mm256_cmpeq_epi8(hits, _mm256_setzero_si256());
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// Candidates among the 64 positions from p. Reads p[0] to p[63 + kFilterBytes - 1].
DATAFALA_AVX2 std::uint64_t block_mask_avx2(const Avx2Tables& t, const unsigned char* p) {
  return candidates_avx2(t, p) | std::uint64_t{candidates_avx2(t, p + 32)} << 32;
}

// The masks of `count` blocks from p. Reads p[0] to p[64 * count + kFilterBytes - 2].
__attribute__((target("avx2"))) void block_masks_avx2(const unsigned char* p, std::uint64_t* out,
                                                      std::size_t count) {
  const Avx2Tables t = load_tables_avx2();
  for (std::size_t k = 0; k < count; ++k) out[k] = block_mask_avx2(t, p + 64 * k);
  // Leave the wide registers clean before running scalar code: with their
  // upper halves dirty, later SSE code stalls on some processors.
  _mm256_zeroupper();
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

namespace {

std::uint64_t scalar_block_mask(std::string_view text, std::size_t block_start) {
  const std::size_t size = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 64 && block_start + i < size; ++i) {
    if (candidate_at(bytes + block_start + i, size - block_start - i)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace

void phrase_starts_in_blocks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                             std::size_t count) {
  std::size_t k = 0;
#if defined(__x86_64__)
  // The blocks whose reads, kFilterBytes - 1 bytes past their end, stay inside the text.
  constexpr std::size_t kReach = 64 + kFilterBytes - 1;
  if (kHasAvx2 && block_start + kReach <= text.size()) {
    const std::size_t whole = std::min(count, (text.size() - block_start - kReach) / 64 + 1);
    block_masks_avx2(reinterpret_cast<const unsigned char*>(text.data()) + block_start, out, whole);
    k = whole;
  }
#elif defined(__aarch64__)
  constexpr std::size_t kReach = 64 + kFilterBytes - 1;
  if (block_start + kReach <= text.size()) {
    const std::size_t whole = std::min(count, (text.size() - block_start - kReach) / 64 + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + block_start;
    for (; k < whole; ++k) out[k] = neon::candidates64(p + 64 * k, kNibbleClasses.low, kNibbleClasses.high);
  }
#endif
  for (; k < count; ++k) {
    const std::size_t block = block_start + 64 * k;
    out[k] = block < text.size() ? scalar_block_mask(text, block) : 0;
  }
}

std::string_view phrase_starts_kernel() {
#if defined(__x86_64__)
  return kHasAvx2 ? "avx2" : "scalar";
#elif defined(__aarch64__)
  return "neon";
#else
  return "scalar";
#endif
}

std::uint64_t phrase_starts_in_block(std::string_view text, std::size_t block_start) {
  std::uint64_t mask = 0;
  phrase_starts_in_blocks(text, block_start, &mask, 1);
  return mask;
}

}  // namespace datafala::locales::pt_br::detail
