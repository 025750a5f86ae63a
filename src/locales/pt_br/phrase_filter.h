// phrase_filter.h: the tables of the phrase-start filter, derived from the
// opening tables of the grammar.
//
// A phrase begins with a form of an opening table, and is at least three
// bytes long: a form of two bytes counts only with the space or tab that
// must follow it. So a phrase can begin only where the next three bytes
// are the first three of such a form (or two and a separator).
//
// The filter tests this for 32 bytes at a time with byte shuffles over
// nibble tables. Each distinct first byte of the forms owns one bit of a
// class byte; for each of the three positions, a byte has bit k when its low
// nibble and its high nibble each occur among the bytes that forms of first
// byte k have there. A position is a candidate when one bit survives all
// three positions. The test lets through a superset of the real starts,
// which the grammar's walk over the opening words then rejects cheaply.
// The first byte's test is exact (one byte per class), and the first bytes
// are ASCII, so a candidate is always a character boundary.
//
// The tables, `kNibbleClasses.low[position][nibble]` and `.high[...]`, are
// what a vector kernel loads: `pshufb` on x86-64, `vqtbl1q_u8` on AArch64.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "../../lib/combinators/openings.h"
#include "grammar.h"

namespace datafala::locales::pt_br {

inline constexpr std::size_t kFilterBytes = 3;
inline constexpr std::size_t kNibbleClassBits = 8;

struct NibbleClasses {
  std::array<std::array<std::uint8_t, 16>, kFilterBytes> low{};
  std::array<std::array<std::uint8_t, 16>, kFilterBytes> high{};

  constexpr void add(std::size_t position, unsigned char b, std::uint8_t bit) {
    low[position][b & 15] |= bit;
    high[position][b >> 4] |= bit;
  }
};

template <std::size_t T>
struct FirstBytes {
  std::array<unsigned char, 256> bytes{};
  std::size_t count = 0;

  constexpr explicit FirstBytes(const std::array<OpeningTable, T>& tables) {
    for (const OpeningTable& table : tables) {
      for (std::size_t i = 0; i < table.count; ++i) {
        const auto b = static_cast<unsigned char>(table.forms[i][0]);
        bool found = false;
        for (std::size_t k = 0; k < count && !found; ++k) found = bytes[k] == b;
        if (!found) bytes[count++] = b;
      }
    }
  }
  constexpr std::size_t index(unsigned char b) const {
    for (std::size_t k = 0; k < count; ++k) {
      if (bytes[k] == b) return k;
    }
    return count;
  }
};

template <std::size_t T>
constexpr std::size_t distinct_first_bytes(const std::array<OpeningTable, T>& tables) {
  return FirstBytes<T>(tables).count;
}

// Every form gives the filter its three bytes: it has three, or two and a
// separator after it.
template <std::size_t T>
constexpr bool forms_fill_the_filter_bytes(const std::array<OpeningTable, T>& tables) {
  for (const OpeningTable& table : tables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      const std::size_t n = table.forms[i].size();
      if (n < kFilterBytes && !(n == kFilterBytes - 1 && table.separator_follows)) return false;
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

template <std::size_t T>
constexpr bool fits_nibble_filter(const std::array<OpeningTable, T>& tables) {
  return distinct_first_bytes(tables) <= kNibbleClassBits && forms_fill_the_filter_bytes(tables) &&
         forms_begin_with_ascii(tables);
}

template <std::size_t T>
constexpr NibbleClasses nibble_classes(const std::array<OpeningTable, T>& tables) {
  const FirstBytes<T> first(tables);
  NibbleClasses c;
  for (const OpeningTable& table : tables) {
    for (std::size_t i = 0; i < table.count; ++i) {
      const std::string_view form = table.forms[i];
      const std::size_t k = first.index(static_cast<unsigned char>(form[0]));
      if (k >= kNibbleClassBits) continue;  // refused by fits_nibble_filter
      const auto bit = static_cast<std::uint8_t>(1u << k);
      for (std::size_t p = 0; p < kFilterBytes; ++p) {
        if (p < form.size()) {
          c.add(p, static_cast<unsigned char>(form[p]), bit);
        } else {
          c.add(p, ' ', bit);
          c.add(p, '\t', bit);
        }
      }
    }
  }
  return c;
}

static_assert(distinct_first_bytes(kOpeningTables) <= kNibbleClassBits,
              "the opening words have more distinct first bytes than the filter's class byte has bits: "
              "widen NibbleClasses to 16-bit classes (a second pair of shuffles per position) in "
              "phrase_filter.h and in every kernel of phrase_starts.cc");
static_assert(forms_fill_the_filter_bytes(kOpeningTables),
              "an opening form is shorter than the three bytes the filter tests (two are allowed only "
              "in a table followed by a separator): lower kFilterBytes or give the form its follower");
static_assert(forms_begin_with_ascii(kOpeningTables),
              "an opening form begins with a non-ASCII byte: the filter's candidates would no longer "
              "be single-byte characters, which the text scan relies on to step past a miss");

inline constexpr NibbleClasses kNibbleClasses = nibble_classes(kOpeningTables);

}  // namespace datafala::locales::pt_br
