#include "everyday.h"

#include <array>
#include <bit>

#include "../../lib/folding.h"
#include "everyday_grammar.h"

namespace datafala::locales::pt_br {
namespace detail::everyday {
namespace {

constexpr OpeningTrieOf<kEverydayOpenings> kTrie(kEverydayOpenings);

// Rules I, I + 1, ... of the ordered choice, each from `start`; a rule none
// of whose opening tables begins here is skipped.
template <std::size_t I>
ParseResult<DayExpr> choose_from(TextCursor& cursor, std::size_t start, std::uint32_t openings) {
  constexpr EverydayRule rule = kEverydayRules[I];
  if ((openings & rule.opens_with) != 0) {
    auto result = rule.attempt(cursor);
    if (result) return result;
    cursor.restore(start);
  }
  if constexpr (I + 1 == kEverydayRuleCount) {
    return backtrack();
  } else {
    return choose_from<I + 1>(cursor, start, openings);
  }
}

// The byte strings that a folded character may be written as begin with
// these bytes: the character, its capital, and C3 for its accented forms.
constexpr bool written_first_byte(char folded, unsigned char b) {
  if (b == static_cast<unsigned char>(folded)) return true;
  if (folded >= 'a' && folded <= 'z' && b == static_cast<unsigned char>(folded - 32)) return true;
  if (b == 0xC3) {
    for (char f : folding::kLatin1Letters) {
      if (f == folded) return true;
    }
  }
  if (folded == ' ') return b == ' ' || b == '\t' || b == '\n' || b == '\r' || b == 0xC2;
  return false;
}

// The pairs of bytes a phrase may begin with, as a bitmap indexed by
// first byte << 8 | second byte: every way of writing the first two
// folded characters of an opening form. A form of one character (a digit)
// lets any byte follow.
struct StartPairs {
  std::array<std::uint64_t, 1024> bits{};

  constexpr void set(unsigned a, unsigned b) {
    const unsigned k = a << 8 | b;
    bits[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  constexpr bool has(unsigned a, unsigned b) const {
    const unsigned k = a << 8 | b;
    return (bits[k >> 6] >> (k & 63)) & 1u;
  }

  constexpr StartPairs() {
    for (const OpeningTable& table : kEverydayOpenings) {
      for (std::size_t i = 0; i < table.count; ++i) {
        const std::string_view form = table.forms[i];
        for (unsigned a = 0; a < 256; ++a) {
          if (!written_first_byte(form[0], static_cast<unsigned char>(a))) continue;
          for (unsigned b = 0; b < 256; ++b) {
            bool ok = false;
            if (form.size() == 1) {
              ok = true;
            } else if (a == 0xC3) {
              // The second byte of the accented first character.
              ok = b >= 0x80 && b <= 0xBF && folding::kLatin1Letters[b - 0x80] == form[0];
            } else {
              ok = written_first_byte(form[1], static_cast<unsigned char>(b));
            }
            if (ok) set(a, b);
          }
        }
      }
    }
  }
};

constexpr StartPairs kStartPairs{};

}  // namespace

std::uint32_t everyday_openings_at(std::string_view text, std::size_t pos) {
  using Trie = decltype(kTrie);
  std::size_t at = 0;
  while (pos < text.size()) {
    unsigned char c = 0;
    const std::size_t run = folding::separators_at(text, pos);
    std::size_t length = run;
    if (run != 0) {
      c = ' ';
    } else {
      const folding::Folded f = folding::fold_at(text, pos);
      if (f.c == 0) break;
      c = static_cast<unsigned char>(f.c);
      length = f.length;
    }
    const std::size_t child = kTrie.step[at + kTrie.byte_class[c]];
    if (child == 0) break;
    at = child;
    pos += length;
  }
  return kTrie.reached[at / Trie::kClasses].matched;
}

}  // namespace detail::everyday

ParseResult<DayExpr> EverydayBrazilianPortugueseParser::parse_at(TextCursor& cursor) const {
  const std::uint32_t openings = detail::everyday::everyday_openings_at(cursor.input(), cursor.position());
  if (openings == 0) return backtrack();
  return detail::everyday::choose_from<0>(cursor, cursor.position(), openings);
}

std::uint64_t EverydayBrazilianPortugueseParser::phrase_start_mask(std::string_view text,
                                                                   std::size_t block_start) const {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t end = std::min(text.size(), block_start + 64);
  std::uint64_t mask = 0;
  for (std::size_t i = block_start; i < end; ++i) {
    const unsigned second = i + 1 < text.size() ? p[i + 1] : 0;
    if (detail::everyday::kStartPairs.has(p[i], second)) mask |= std::uint64_t{1} << (i - block_start);
  }
  return mask;
}

}  // namespace datafala::locales::pt_br
