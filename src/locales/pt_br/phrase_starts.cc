#include "phrase_starts.h"

#include <array>
#include <cstdint>
#include <span>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "../../lib/combinators/primitives.h"
#include "phrase_starts_neon.h"
#include "words.h"

namespace datafala::locales::pt_br {
namespace {

constexpr std::size_t kMinPhraseBytes = 3;

// The words a phrase can open with: the first step of each rule.
template <class V, std::size_t N>
constexpr void add_words(std::array<std::string_view, 128>& out, std::size_t& n,
                         const WordTable<V, N>& table) {
  for (const auto& form : table.forms) out[n++] = form.text;
}

struct OpeningWords {
  std::array<std::string_view, 128> words{};
  std::size_t count = 0;
};

constexpr OpeningWords opening_words() {
  OpeningWords w;
  add_words(w.words, w.count, words::kNamedDays);
  add_words(w.words, w.count, words::kInNDaysOpenings);
  add_words(w.words, w.count, words::kOrdinals);
  add_words(w.words, w.count, words::kDemonstratives);
  add_words(w.words, w.count, words::kWeekdayNames);
  add_words(w.words, w.count, words::kNextWords);
  return w;
}

constexpr OpeningWords kOpenings = opening_words();

// A word shorter than a phrase's minimum opens in_n_days, whose next step is
// a separator; the filter takes a space or tab as its third byte.
constexpr bool short_words_open_in_n_days() {
  for (std::size_t i = 0; i < kOpenings.count; ++i) {
    const std::string_view w = kOpenings.words[i];
    if (w.size() >= kMinPhraseBytes) continue;
    bool found = false;
    for (const auto& o : words::kInNDaysOpenings.forms) found = found || o.text == w;
    if (!found || w.size() != 2) return false;
  }
  return true;
}
static_assert(short_words_open_in_n_days());

constexpr unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

// First byte -> its second bytes -> the allowed third bytes, as a bitset.
struct FirstByte {
  unsigned char byte = 0;
  std::size_t second_count = 0;
  std::array<unsigned char, 16> second{};
  std::array<std::array<std::uint64_t, 4>, 16> third{};
};

struct Filter {
  std::size_t first_count = 0;
  std::array<FirstByte, 16> first{};
  std::array<std::int8_t, 256> first_index{};  // -1: no word begins with the byte

  constexpr void add_third(FirstByte& f, std::size_t s, unsigned char b) {
    f.third[s][b >> 6] |= std::uint64_t{1} << (b & 63);
  }

  constexpr void add(std::string_view w) {
    const unsigned char b0 = byte_at(w, 0), b1 = byte_at(w, 1);
    if (first_index[b0] < 0) {
      first_index[b0] = static_cast<std::int8_t>(first_count);
      first[first_count++].byte = b0;
    }
    FirstByte& f = first[static_cast<std::size_t>(first_index[b0])];
    std::size_t s = 0;
    while (s < f.second_count && f.second[s] != b1) ++s;
    if (s == f.second_count) f.second[f.second_count++] = b1;
    if (w.size() >= kMinPhraseBytes) {
      add_third(f, s, byte_at(w, 2));
    } else {
      add_third(f, s, ' ');
      add_third(f, s, '\t');
    }
  }
};

constexpr Filter make_filter() {
  Filter f;
  for (auto& i : f.first_index) i = -1;
  for (std::size_t i = 0; i < kOpenings.count; ++i) f.add(kOpenings.words[i]);
  return f;
}

constexpr Filter kFilter = make_filter();

// Continuation bytes of UTF-8 never begin a word, so a position the filter
// lets through is always a character boundary.
constexpr bool no_word_begins_inside_a_character() {
  for (std::size_t i = 0; i < kFilter.first_count; ++i) {
    if (kFilter.first[i].byte >= 0x80) return false;
  }
  return true;
}
static_assert(no_word_begins_inside_a_character());

// Nibble tables for classifying 32 bytes at a time with byte shuffles. Each
// distinct first byte owns one bit: a position is a candidate when its byte
// has bit k as a first byte, the next byte bit k as a second byte and the
// one after bit k as a third byte. A byte has bit k when its low nibble and
// its high nibble each occur in that position's set for first byte k, so the
// test lets through a superset of the real starts; `may_start_phrase` then
// decides exactly.
struct NibbleClasses {
  std::array<std::array<std::uint8_t, 16>, 3> low{};
  std::array<std::array<std::uint8_t, 16>, 3> high{};

  constexpr void add(std::size_t position, unsigned char b, std::uint8_t bit) {
    low[position][b & 15] |= bit;
    high[position][b >> 4] |= bit;
  }
};

constexpr bool kFitsNibbleClasses = kFilter.first_count <= 8;

constexpr NibbleClasses make_nibble_classes() {
  NibbleClasses c;
  for (std::size_t k = 0; k < kFilter.first_count && k < 8; ++k) {
    const FirstByte& f = kFilter.first[k];
    const auto bit = static_cast<std::uint8_t>(1u << k);
    c.add(0, f.byte, bit);
    for (std::size_t s = 0; s < f.second_count; ++s) {
      c.add(1, f.second[s], bit);
      for (unsigned b = 0; b < 256; ++b) {
        if ((f.third[s][b >> 6] >> (b & 63)) & 1) c.add(2, static_cast<unsigned char>(b), bit);
      }
    }
  }
  return c;
}

constexpr NibbleClasses kNibbleClasses = make_nibble_classes();

}  // namespace

namespace {

// (index of the first byte, second byte) -> 1 + index into `third`, or 0
// when no opening word begins with the two bytes.
struct PairTable {
  std::array<std::array<std::uint8_t, 256>, 16> index{};
  std::array<std::array<std::uint64_t, 4>, 64> third{};
};

constexpr PairTable make_pair_table() {
  PairTable t;
  std::size_t n = 0;
  for (std::size_t k = 0; k < kFilter.first_count; ++k) {
    const FirstByte& f = kFilter.first[k];
    for (std::size_t s = 0; s < f.second_count; ++s) {
      t.third[n] = f.third[s];
      t.index[k][f.second[s]] = static_cast<std::uint8_t>(++n);
    }
  }
  return t;
}

constexpr PairTable kPairs = make_pair_table();

}  // namespace

namespace {

// Whether the three bytes at p begin an opening word (or "em" and a blank).
inline bool starts_here(const unsigned char* p) {
  const int first = kFilter.first_index[p[0]];
  if (first < 0) return false;
  const unsigned pair = kPairs.index[static_cast<std::size_t>(first)][p[1]];
  return pair != 0 && ((kPairs.third[pair - 1][p[2] >> 6] >> (p[2] & 63)) & 1);
}

// The candidates of `mask` (bit i: position p + i) that pass the exact test.
inline std::uint64_t exact_starts(const unsigned char* p, std::uint64_t mask) {
  std::uint64_t exact = 0;
  while (mask != 0) {
    const int i = __builtin_ctzll(mask);
    if (starts_here(p + i)) exact |= std::uint64_t{1} << i;
    mask &= mask - 1;
  }
  return exact;
}

}  // namespace

bool may_start_phrase(std::string_view text, std::size_t pos) {
  if (text.size() - pos < kMinPhraseBytes) return false;
  return starts_here(reinterpret_cast<const unsigned char*>(text.data()) + pos);
}

#if defined(__x86_64__)
namespace {

#define DATAFALA_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The class bits of the 32 bytes at p + position, as that position of a
// phrase start.
DATAFALA_AVX2 __m256i classify_avx2(const unsigned char* p, std::size_t position) {
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i low_table = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbleClasses.low[position].data())));
  const __m256i high_table = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(kNibbleClasses.high[position].data())));
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + position));
  const __m256i lo = _mm256_shuffle_epi8(low_table, _mm256_and_si256(v, low_nibble));
  const __m256i hi = _mm256_shuffle_epi8(high_table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low_nibble));
  return _mm256_and_si256(lo, hi);
}

// Positions i in [0, 32) of the block at p where a phrase may begin, as a
// bit mask. Reads p[0] to p[33].
DATAFALA_AVX2 unsigned candidates_avx2(const unsigned char* p) {
  const __m256i hits =
      _mm256_and_si256(classify_avx2(p, 0), _mm256_and_si256(classify_avx2(p, 1), classify_avx2(p, 2)));
  const __m256i none = _mm256_cmpeq_epi8(hits, _mm256_setzero_si256());
  return ~static_cast<unsigned>(_mm256_movemask_epi8(none));
}

// The candidates of 64 positions from p, each checked exactly. Reads p[0]
// to p[65].
__attribute__((target("avx2"))) std::uint64_t block_mask_avx2(const unsigned char* p) {
  std::uint64_t mask = candidates_avx2(p) | std::uint64_t{candidates_avx2(p + 32)} << 32;
  // Leave the wide registers clean before running scalar code: with their
  // upper halves dirty, later SSE code stalls on some processors.
  _mm256_zeroupper();
  return exact_starts(p, mask);
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

#if defined(__aarch64__)
namespace {

// The candidates of 64 positions from p, each checked exactly. Reads p[0]
// to p[65].
std::uint64_t block_mask_neon(const unsigned char* p) {
  return exact_starts(p, neon::candidates64(p, kNibbleClasses.low, kNibbleClasses.high));
}

}  // namespace
#endif

std::string_view phrase_starts_kernel() {
#if defined(__x86_64__)
  if (kFitsNibbleClasses && kHasAvx2) return "avx2";
#elif defined(__aarch64__)
  if (kFitsNibbleClasses) return "neon";
#endif
  return "scalar";
}

std::uint64_t phrase_starts_in_block(std::string_view text, std::size_t block_start) {
  const std::size_t size = text.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
#if defined(__x86_64__)
  if constexpr (kFitsNibbleClasses) {
    if (kHasAvx2 && block_start + 66 <= size) return block_mask_avx2(bytes + block_start);
  }
#elif defined(__aarch64__)
  if constexpr (kFitsNibbleClasses) {
    if (block_start + 66 <= size) return block_mask_neon(bytes + block_start);
  }
#endif
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < 64 && block_start + i + kMinPhraseBytes <= size; ++i) {
    if (starts_here(bytes + block_start + i)) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace datafala::locales::pt_br
