#include "phrase_starts.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "phrase_filter.h"
#include "phrase_starts_neon.h"

namespace datafala::locales::pt_br::detail {
namespace {

const StartFilter kExactFilter{kNibbleClasses, kAnyByteClasses, kMinPhraseBytes, 0};

// The scalar test of the bytes at p, of which `available` are in the text.
inline bool candidate_at(const StartFilter& f, const unsigned char* p, std::size_t available) {
  if (available < f.min_bytes) return false;
  std::uint8_t bits = 0xFF;
  std::uint8_t more = f.more != nullptr ? 0xFF : 0;
  for (std::size_t i = 0; i < kFilterBytes; ++i) {
    if (i >= available) {  // past the end of the text: no byte to read
      bits &= f.any_byte[i];
      more &= f.any_byte_more[i];
      continue;
    }
    const auto b = static_cast<unsigned char>(p[i] | f.fold);
    bits &= byte_class(f.classes, i, b);
    if (f.more != nullptr) more &= byte_class(*f.more, i, b);
  }
  return (bits | more) != 0;
}

// Whether the byte before p, at offset `pos` of the text, is an ASCII
// letter or digit, after which a whole-word scan refuses a phrase. What
// follows any other word character (an accented letter) is left to the
// scan's own test of the character before, which decodes it.
inline bool after_word_byte(const unsigned char* p, std::size_t pos) {
  if (pos == 0) return false;
  const unsigned char b = p[-1];
  return (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
}

}  // namespace

bool may_start_phrase(std::string_view text, std::size_t pos) {
  return candidate_at(kExactFilter, reinterpret_cast<const unsigned char*>(text.data()) + pos, text.size() - pos);
}

#if defined(__x86_64__)
namespace {

#define DATAFALA_AVX2 __attribute__((target("avx2"), always_inline)) inline

struct Avx2Tables {
  __m256i low[kFilterBytes];
  __m256i high[kFilterBytes];
};

DATAFALA_AVX2 Avx2Tables load_tables_avx2(const NibbleClasses& c) {
  Avx2Tables t;
  for (std::size_t i = 0; i < kFilterBytes; ++i) {
    t.low[i] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.low[i].data())));
    t.high[i] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c.high[i].data())));
  }
  return t;
}

// The class bits of the 32 bytes at p (each ORed with `fold`), as position
// i of a phrase start.
DATAFALA_AVX2 __m256i classify_avx2(const Avx2Tables& t, std::size_t i, const unsigned char* p, __m256i fold) {
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i v = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), fold);
  const __m256i lo = _mm256_shuffle_epi8(t.low[i], _mm256_and_si256(v, low_nibble));
  const __m256i hi = _mm256_shuffle_epi8(t.high[i], _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibble));
  return _mm256_and_si256(lo, hi);
}

// Lanes of v (unsigned bytes) in [low, low + count), as 0xFF.
DATAFALA_AVX2 __m256i in_range_avx2(__m256i v, unsigned char low, unsigned char count) {
  // Moved down so that the range starts at -128, a signed compare does.
  const __m256i shifted = _mm256_sub_epi8(v, _mm256_set1_epi8(static_cast<char>(low - 128)));
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(-128 + count)), shifted);
}

// The positions among the 32 from p that hold an ASCII letter or digit.
// Read from the block itself: the positions after them are these shifted
// by one, with a carry from the bytes before.
DATAFALA_AVX2 std::uint32_t word_bytes_avx2(const unsigned char* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i letter = in_range_avx2(_mm256_or_si256(v, _mm256_set1_epi8(0x20)), 'a', 26);
  const __m256i digit = in_range_avx2(v, '0', 10);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(letter, digit)));
}

// The class bits that survive all kFilterBytes positions from p.
DATAFALA_AVX2 __m256i surviving_avx2(const Avx2Tables& t, const unsigned char* p, __m256i fold) {
  __m256i hits = classify_avx2(t, 0, p, fold);
  for (std::size_t i = 1; i < kFilterBytes; ++i) hits = _mm256_and_si256(hits, classify_avx2(t, i, p + i, fold));
  return hits;
}

// Candidates among the 32 positions from p, by the tables `t` and, with
// kMore, `more` too. Reads p[0] to p[31 + kFilterBytes - 1].
template <bool kMore>
DATAFALA_AVX2 std::uint32_t candidates_avx2(const Avx2Tables& t, const Avx2Tables& more, const unsigned char* p,
                                            __m256i fold) {
  __m256i hits = surviving_avx2(t, p, fold);
  if constexpr (kMore) hits = _mm256_or_si256(hits, surviving_avx2(more, p, fold));
  const __m256i none = _mm256_cmpeq_epi8(hits, _mm256_setzero_si256());
  return ~static_cast<std::uint32_t>(_mm256_movemask_epi8(none));
}

// The masks of `count` blocks from p. Reads p[0] to p[64 * count + kFilterBytes - 2],
// and with whole words p[-1].
template <bool kWholeWords, bool kMore>
__attribute__((target("avx2"))) void block_masks_avx2(const StartFilter& f, const unsigned char* p, std::uint64_t* out,
                                                      std::size_t count) {
  const Avx2Tables t = load_tables_avx2(f.classes);
  const Avx2Tables more = load_tables_avx2(kMore ? *f.more : f.classes);
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(f.fold));
  // Whether the byte before the block is a letter or digit.
  std::uint64_t carry = kWholeWords && after_word_byte(p, 1) ? 1 : 0;
  for (std::size_t k = 0; k < count; ++k) {
    const unsigned char* block = p + 64 * k;
    std::uint64_t found = candidates_avx2<kMore>(t, more, block, fold) |
                          std::uint64_t{candidates_avx2<kMore>(t, more, block + 32, fold)} << 32;
    if constexpr (kWholeWords) {
      const std::uint64_t words = word_bytes_avx2(block) | std::uint64_t{word_bytes_avx2(block + 32)} << 32;
      found &= ~(words << 1 | carry);
      carry = words >> 63;
    }
    out[k] = found;
  }
  // Leave the wide registers clean before running scalar code: with their
  // upper halves dirty, later SSE code stalls on some processors.
  _mm256_zeroupper();
}

// The kernel for the filter's options, chosen at run time.
void block_masks_avx2(const StartFilter& f, bool whole_words, const unsigned char* p, std::uint64_t* out,
                      std::size_t count) {
  const bool more = f.more != nullptr;
  if (whole_words) {
    (more ? block_masks_avx2<true, true> : block_masks_avx2<true, false>)(f, p, out, count);
  } else {
    (more ? block_masks_avx2<false, true> : block_masks_avx2<false, false>)(f, p, out, count);
  }
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

namespace {

std::uint64_t scalar_block_mask(const StartFilter& f, bool whole_words, std::string_view text,
                                std::size_t block_start) {
  const std::size_t size = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 64 && block_start + i < size; ++i) {
    const std::size_t pos = block_start + i;
    if (whole_words && after_word_byte(bytes + pos, pos)) continue;
    if (candidate_at(f, bytes + pos, size - pos)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace

#if defined(__x86_64__)
namespace {

// The mask of a block that the kernel cannot read in place: the text's
// last, which its reads would pass, or with whole words its first, which
// has no byte before it. Short texts are all such blocks, so this is their whole
// filter. The block is filtered on a padded copy (spaces before the text,
// like its start; zeros after it); the positions whose kFilterBytes reads
// pass the end of the text are then redone by the scalar test, which knows
// where the text ends.
std::uint64_t padded_block_mask_avx2(const StartFilter& f, bool whole_words, std::string_view text, std::size_t block) {
  constexpr std::size_t kBefore = 1;
  constexpr std::size_t kReads = 64 + kFilterBytes - 1;
  alignas(32) unsigned char copy[kBefore + kReads] = {};
  const std::size_t left = text.size() - block;
  for (std::size_t i = 0; i < kBefore; ++i) {
    copy[i] = block + i >= kBefore ? static_cast<unsigned char>(text[block + i - kBefore]) : ' ';
  }
  std::memcpy(copy + kBefore, text.data() + block, std::min(left, kReads));
  std::uint64_t mask = 0;
  block_masks_avx2(f, whole_words, copy + kBefore, &mask, 1);
  const std::size_t in_text = std::min<std::size_t>(64, left);
  const std::size_t read_inside = left >= kFilterBytes - 1 ? std::min(in_text, left - (kFilterBytes - 1)) : 0;
  if (read_inside < 64) mask &= (std::uint64_t{1} << read_inside) - 1;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = read_inside; i < in_text; ++i) {
    const std::size_t pos = block + i;
    if (whole_words && after_word_byte(bytes + pos, pos)) continue;
    if (candidate_at(f, bytes + pos, text.size() - pos)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace
#endif

#if defined(__aarch64__)
namespace {

template <bool kWholeWords, bool kMore>
void block_masks_neon(const StartFilter& f, const unsigned char* p, std::uint64_t* out, std::size_t count) {
  const neon::Tables<kFilterBytes> t{f.classes.low, f.classes.high};
  const NibbleClasses& more_classes = kMore ? *f.more : f.classes;
  const neon::Tables<kFilterBytes> more{more_classes.low, more_classes.high};
  for (std::size_t k = 0; k < count; ++k) {
    out[k] = neon::candidates64<kWholeWords, kMore>(p + 64 * k, t, more, f.fold);
  }
}

// The kernel for the filter's options. Reads as block_masks_avx2 does.
void block_masks_neon(const StartFilter& f, bool whole_words, const unsigned char* p, std::uint64_t* out,
                      std::size_t count) {
  const bool more = f.more != nullptr;
  if (whole_words) {
    (more ? block_masks_neon<true, true> : block_masks_neon<true, false>)(f, p, out, count);
  } else {
    (more ? block_masks_neon<false, true> : block_masks_neon<false, false>)(f, p, out, count);
  }
}

}  // namespace
#endif

void filter_blocks(const StartFilter& filter, bool whole_words, std::string_view text, std::size_t block_start,
                   std::uint64_t* out, std::size_t count) {
  std::size_t k = 0;
  // The blocks whose reads, kFilterBytes - 1 bytes past their end, stay
  // inside the text (and, with whole words, the byte before their start).
  constexpr std::size_t kReach = 64 + kFilterBytes - 1;
  const bool reach = block_start + kReach <= text.size() && (!whole_words || block_start >= 1);
  const std::size_t whole = reach ? std::min(count, (text.size() - block_start - kReach) / 64 + 1) : 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + block_start;
#if defined(__x86_64__)
  if (kHasAvx2 && whole > 0) {
    block_masks_avx2(filter, whole_words, p, out, whole);
    k = whole;
  }
#elif defined(__aarch64__)
  block_masks_neon(filter, whole_words, p, out, whole);
  k = whole;
#else
  (void)p;
  (void)whole;
#endif
  for (; k < count; ++k) {
    const std::size_t block = block_start + 64 * k;
    if (block >= text.size()) {
      out[k] = 0;
      continue;
    }
#if defined(__x86_64__)
    if (kHasAvx2) {
      out[k] = padded_block_mask_avx2(filter, whole_words, text, block);
      continue;
    }
#endif
    out[k] = scalar_block_mask(filter, whole_words, text, block);
  }
}

void scalar_filter_blocks(const StartFilter& filter, bool whole_words, std::string_view text, std::size_t block_start,
                          std::uint64_t* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t block = block_start + 64 * k;
    out[k] = block < text.size() ? scalar_block_mask(filter, whole_words, text, block) : 0;
  }
}

const StartFilter& exact_start_filter() { return kExactFilter; }

void phrase_starts_in_blocks(std::string_view text, std::size_t block_start, std::uint64_t* out, std::size_t count) {
  filter_blocks(kExactFilter, false, text, block_start, out, count);
}

void whole_word_starts_in_blocks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                                 std::size_t count) {
  filter_blocks(kExactFilter, true, text, block_start, out, count);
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
