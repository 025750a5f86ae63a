// phrase_filter.h: the tables of the phrase-start filter, derived from the
// opening tables of the grammar.
//
// A phrase begins with a form of an opening table, and is at least three
// bytes long: a form of two bytes counts only with the space or tab that
// must follow it. So a phrase can begin only where the next four bytes
// (kFilterBytes) are the first four of such a form, or a shorter form whole
// and then its separator; a position past those that the form fixes lets
// every byte through.
//
// The filter tests this for 32 bytes at a time with byte shuffles over
// nibble tables. The forms are grouped by their first two bytes, and the
// groups merged into eight classes, one bit of a class byte each; for each
// of the four positions, a byte has bit k when its low nibble and its high
// nibble each occur among the bytes that the forms of class k have there. A
// position is a candidate when one bit survives all four positions. The
// test lets through a superset of the real starts, which the grammar's walk
// over the opening words then rejects cheaply. Which groups share a class
// is chosen here, at compile time, to let through as few strings of four
// bytes as possible: a class lets through (low nibbles) x (high nibbles)
// bytes at each position, so two groups are merged where the product of
// the four grows least.
// The first bytes are ASCII, so every byte that the first position lets
// through is too, and a candidate is always a character boundary.
//
// The tables, `kNibbleClasses.low[position][nibble]` and `.high[...]`, are
// what a vector kernel loads: `pshufb` on x86-64, `vqtbl1q_u8` on AArch64.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "../../lib/combinators/openings.h"
#include "grammar.h"

namespace datafala::locales::pt_br::detail {

// The bytes tested at each position; a phrase has at least kMinPhraseBytes.
inline constexpr std::size_t kFilterBytes = 4;
inline constexpr std::size_t kMinPhraseBytes = 3;
static_assert(kFilterBytes >= kMinPhraseBytes);
inline constexpr std::size_t kNibbleClassBits = 8;

struct NibbleClasses {
  std::array<std::array<std::uint8_t, 16>, kFilterBytes> low{};
  std::array<std::array<std::uint8_t, 16>, kFilterBytes> high{};

  constexpr void add(std::size_t position, unsigned char b, std::uint8_t bit) {
    low[position][b & 15] |= bit;
    high[position][b >> 4] |= bit;
  }
};

// The nibbles that a class has at each position, as bit sets.
struct NibbleSets {
  std::array<std::uint16_t, kFilterBytes> low{};
  std::array<std::uint16_t, kFilterBytes> high{};

  constexpr void add(std::size_t position, unsigned char b) {
    low[position] = static_cast<std::uint16_t>(low[position] | 1u << (b & 15));
    high[position] = static_cast<std::uint16_t>(high[position] | 1u << (b >> 4));
  }
  constexpr void add_every_byte(std::size_t position) {
    low[position] = 0xFFFF;
    high[position] = 0xFFFF;
  }
  constexpr NibbleSets merged(const NibbleSets& other) const {
    NibbleSets m = *this;
    for (std::size_t p = 0; p < kFilterBytes; ++p) {
      m.low[p] = static_cast<std::uint16_t>(m.low[p] | other.low[p]);
      m.high[p] = static_cast<std::uint16_t>(m.high[p] | other.high[p]);
    }
    return m;
  }
  // How many byte strings of kFilterBytes the class lets through, of
  // those made of the bytes prose is mostly made of: lower-case letters
  // (0x61 to 0x7A), a space and a comma (0x20, 0x2C).
  constexpr std::uint64_t passed() const {  // at most 28^4
    std::uint64_t n = 1;
    for (std::size_t p = 0; p < kFilterBytes; ++p) {
      const auto has_high = [&](unsigned h) { return (high[p] >> h) & 1u; };
      const auto has_low = [&](unsigned l) { return (low[p] >> l) & 1u; };
      n *= static_cast<std::uint64_t>(has_high(6) * std::popcount(static_cast<unsigned>(low[p] & 0xFFFEu)) +
                                      has_high(7) * std::popcount(static_cast<unsigned>(low[p] & 0x07FFu)) +
                                      has_high(2) * (has_low(0) + has_low(0xC)));
    }
    return n;
  }
  // The same strings, each weighed by how often its bytes occur in
  // Portuguese (per thousand characters), so that merges spare the common
  // strings ("que", "do ", "não") over the rare ones. The everyday
  // openings, many and short, merge better so; the exact ones worse.
  static constexpr std::uint64_t kLetterWeights[26] = {121, 9,  33, 42, 105, 8,  11, 11, 52, 3, 1, 23, 40,
                                                       42,  89, 21, 10, 54,  65, 36, 39, 14, 1, 2, 1,  4};
  static constexpr std::uint64_t kSpaceWeight = 170;
  static constexpr std::uint64_t kCommaWeight = 10;
  // By high nibble 2, 6 and 7, the weight of each low nibble.
  static constexpr std::array<std::array<std::uint64_t, 16>, 3> kNibbleWeights = [] {
    std::array<std::array<std::uint64_t, 16>, 3> w{};
    for (unsigned char c = 'a'; c <= 'z'; ++c) w[(c >> 4) == 6 ? 1 : 2][c & 15] = kLetterWeights[c - 'a'];
    w[0][' ' & 15] = kSpaceWeight;
    w[0][',' & 15] = kCommaWeight;
    return w;
  }();
  constexpr std::uint64_t weighed() const {  // at most about 1000^4
    std::uint64_t n = 1;
    for (std::size_t p = 0; p < kFilterBytes; ++p) {
      std::uint64_t w = 0;
      constexpr unsigned kHighs[3] = {2, 6, 7};
      for (std::size_t h = 0; h < 3; ++h) {
        if (((high[p] >> kHighs[h]) & 1u) == 0) continue;
        for (unsigned bits = low[p]; bits != 0; bits &= bits - 1) w += kNibbleWeights[h][std::countr_zero(bits)];
      }
      n *= w;
    }
    return n;
  }
};

// The forms grouped by their first two bytes, then merged into classes.
struct FilterClasses {
  static constexpr std::size_t kMaxGroups = 256;
  std::array<std::uint16_t, kMaxGroups> pair{};  // first byte << 8 | second byte
  std::array<NibbleSets, kMaxGroups> sets{};
  std::size_t groups = 0;  // distinct pairs
  std::size_t classes = 0;

  // For the tables that `followers` says must go on to a word, the byte
  // after a form and one separator byte is also tested: it begins that
  // word, or the separator run goes on.
  template <std::size_t T>
  constexpr explicit FilterClasses(const std::array<OpeningTable, T>& tables,
                                   const OpeningFollowers& followers = OpeningFollowers{}) {
    for (std::size_t t = 0; t < T; ++t) {
      const OpeningTable& table = tables[t];
      const bool word_follows = ((followers.need_word >> t) & 1u) != 0;
      for (std::size_t i = 0; i < table.count; ++i) {
        const std::string_view form = table.forms[i];
        if (form.size() < 2) continue;  // refused by forms_fill_the_filter_bytes
        const auto key = static_cast<std::uint16_t>(static_cast<unsigned char>(form[0]) << 8 |
                                                    static_cast<unsigned char>(form[1]));
        const std::size_t g = group(key);
        for (std::size_t p = 0; p < kFilterBytes; ++p) {
          if (p < form.size()) {
            sets[g].add(p, static_cast<unsigned char>(form[p]));
          } else if (p == form.size() && table.separator_follows) {
            sets[g].add(p, ' ');
            sets[g].add(p, '\t');
          } else if (p == form.size() + 1 && table.separator_follows && word_follows) {
            add_word_start(sets[g], p, followers.first_classes(t));
          } else {
            sets[g].add_every_byte(p);
          }
        }
      }
    }
    merge();
  }

  // A separator, or the first byte of a word whose first character is of
  // one of `classes` (OpeningFollowers' classes), at `position`.
  static constexpr void add_word_start(NibbleSets& sets, std::size_t position, std::uint32_t classes) {
    sets.add(position, ' ');
    sets.add(position, '\t');
    add_word_initials(sets, position, classes);
  }

  // The bytes that begin a character of one of `classes` (OpeningFollowers'
  // classes): lower-case letters and digits, or every byte for the class
  // of other characters. A filter that ORs 0x20 into each byte reads the
  // capitals as these too.
  static constexpr void add_word_initials(NibbleSets& sets, std::size_t position, std::uint32_t classes) {
    if ((classes & 1u) != 0) {
      sets.add_every_byte(position);
      return;
    }
    for (unsigned b = 0; b < 128; ++b) {
      if ((classes >> OpeningFollowers::class_of(static_cast<char>(b))) & 1u) {
        sets.add(position, static_cast<unsigned char>(b));
      }
    }
  }

  // Groups filled in by the caller; merge() then makes the classes.
  constexpr FilterClasses() = default;

  // The group of the forms whose first two bytes (or folded characters)
  // are `key`, made when it is new.
  constexpr std::size_t group(std::uint16_t key) {
    std::size_t g = 0;
    while (g < groups && pair[g] != key) ++g;
    if (g == groups) pair[groups++] = key;
    return g;
  }

  // Merge the two classes whose union lets through the fewest more strings
  // (`by_prose`: weighed by how often prose has them), until `target` are
  // left.
  constexpr void merge(std::size_t target = kNibbleClassBits, bool by_prose = false) {
    const auto passed = [by_prose](const NibbleSets& n) {
      return static_cast<std::int64_t>(by_prose ? n.weighed() : n.passed());
    };
    classes = groups;
    std::array<std::int64_t, kMaxGroups> alone{};
    for (std::size_t a = 0; a < classes; ++a) alone[a] = passed(sets[a]);
    while (classes > target) {
      std::size_t best_a = 0, best_b = 1;
      std::int64_t best = INT64_MAX;
      for (std::size_t a = 0; a < classes; ++a) {
        for (std::size_t b = a + 1; b < classes; ++b) {
          const std::int64_t cost = passed(sets[a].merged(sets[b])) - alone[a] - alone[b];
          if (cost < best) {
            best = cost;
            best_a = a;
            best_b = b;
          }
        }
      }
      sets[best_a] = sets[best_a].merged(sets[best_b]);
      alone[best_a] = passed(sets[best_a]);
      sets[best_b] = sets[--classes];
      alone[best_b] = alone[classes];
    }
  }
};

template <std::size_t T>
constexpr std::size_t distinct_first_pairs(const std::array<OpeningTable, T>& tables) {
  return FilterClasses(tables).groups;
}

// Every form fixes the first kMinPhraseBytes bytes of a phrase: it has
// that many, or one fewer and a separator after it. (Positions past those
// that the form fixes let every byte through.)
template <std::size_t T>
constexpr bool forms_fill_the_filter_bytes(const std::array<OpeningTable, T>& tables) {
  for (const OpeningTable& table : tables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      const std::size_t n = table.forms[i].size();
      if (n < kMinPhraseBytes && !(n == kMinPhraseBytes - 1 && table.separator_follows)) return false;
    }
  }
  return true;
}

// Continuation bytes of UTF-8 never begin a form, so a position that the
// filter lets through is always a character boundary; and every form's
// first byte is ASCII, so it is a single-byte character.
template <std::size_t T>
constexpr bool forms_begin_with_ascii(const std::array<OpeningTable, T>& tables) {
  for (const OpeningTable& table : tables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      if (static_cast<unsigned char>(table.forms[i][0]) >= 0x80) return false;
    }
  }
  return true;
}

// Beyond two pairs of first bytes per class bit on average, the merged
// classes let so much through that the classes should be widened instead.
inline constexpr std::size_t kMaxFirstPairs = 2 * kNibbleClassBits;

template <std::size_t T>
constexpr bool fits_nibble_filter(const std::array<OpeningTable, T>& tables) {
  return distinct_first_pairs(tables) <= kMaxFirstPairs && forms_fill_the_filter_bytes(tables) &&
         forms_begin_with_ascii(tables);
}

// Classes [first, first + 8) of `f` as the bits of one table set.
constexpr NibbleClasses nibble_classes(const FilterClasses& f, std::size_t first = 0) {
  NibbleClasses c;
  for (std::size_t k = first; k < f.classes && k < first + kNibbleClassBits; ++k) {
    const auto bit = static_cast<std::uint8_t>(1u << (k - first));
    for (std::size_t p = 0; p < kFilterBytes; ++p) {
      for (std::size_t n = 0; n < 16; ++n) {
        if ((f.sets[k].low[p] >> n) & 1u) c.low[p][n] |= bit;
        if ((f.sets[k].high[p] >> n) & 1u) c.high[p][n] |= bit;
      }
    }
  }
  return c;
}

static_assert(distinct_first_pairs(kOpeningTables) <= kMaxFirstPairs,
              "the opening words begin with more distinct pairs of bytes than the filter's eight "
              "classes hold without letting most of the text through: widen NibbleClasses to 16-bit "
              "classes (a second pair of shuffles per position) in phrase_filter.h and in every kernel "
              "of phrase_starts.cc");
static_assert(forms_fill_the_filter_bytes(kOpeningTables),
              "an opening form fixes fewer than kMinPhraseBytes bytes of a phrase (one fewer is allowed "
              "only in a table followed by a separator): lower kMinPhraseBytes, and with it the scan's "
              "end-of-text condition, or give the form its follower");
static_assert(forms_begin_with_ascii(kOpeningTables),
              "an opening form begins with a non-ASCII byte: the filter's candidates would no longer "
              "be single-byte characters, which the text scan relies on to step past a miss");

inline constexpr NibbleClasses kNibbleClasses = nibble_classes(FilterClasses(kOpeningTables, kFollowers));

// The classes that let every byte through at a position: what a position
// past the end of the text passes.
constexpr std::array<std::uint8_t, kFilterBytes> any_byte_classes(const NibbleClasses& c) {
  std::array<std::uint8_t, kFilterBytes> any{};
  for (std::size_t p = 0; p < kFilterBytes; ++p) {
    std::uint8_t bits = 0xFF;
    for (std::size_t n = 0; n < 16; ++n) bits &= c.low[p][n] & c.high[p][n];
    any[p] = bits;
  }
  return any;
}

inline constexpr std::array<std::uint8_t, kFilterBytes> kAnyByteClasses = any_byte_classes(kNibbleClasses);

// The class bits of byte b as position `position` of a phrase start, by `c`.
constexpr std::uint8_t byte_class(const NibbleClasses& c, std::size_t position, unsigned char b) {
  return c.low[position][b & 15] & c.high[position][b >> 4];
}

}  // namespace datafala::locales::pt_br::detail
