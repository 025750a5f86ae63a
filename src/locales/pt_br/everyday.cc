#include "everyday.h"

#include <array>
#include <bit>

#include "../../lib/folding.h"
#include "everyday_grammar.h"
#include "phrase_filter.h"
#include "phrase_starts.h"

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

// The start filter's classes, from every way of writing the opening forms:
// for each form, the bytes its first kFilterBytes bytes may be, in any case
// (ORed with 0x20, as the kernel reads them) and with the form's accents or
// without them. A form whose characters end before that lets any byte
// follow (a non-word character or the end of the text); so does a
// separator run, which may be longer than one byte.
struct Spellings {
  FilterClasses f;
  std::size_t group = 0;

  // The characters of `form` from byte k at byte position `pos` of a spelling.
  constexpr void spell(std::string_view form, std::size_t k, std::size_t pos) {
    if (pos >= kFilterBytes) return;
    NibbleSets& sets = f.sets[group];
    if (k == form.size()) {
      for (std::size_t p = pos; p < kFilterBytes; ++p) sets.add_every_byte(p);
      return;
    }
    const auto c = static_cast<unsigned char>(form[k]);
    if (c == ' ') {
      for (const unsigned char b : {' ', '\t', '\n', '\r', '\xc2'}) sets.add(pos, b | 0x20);
      for (std::size_t p = pos + 1; p < kFilterBytes; ++p) sets.add_every_byte(p);
      return;
    }
    if (c < 0x80) {
      sets.add(pos, c | 0x20);
      spell(form, k + 1, pos + 1);
      return;
    }
    // An accented letter, C3 xx: as written, or its base letter.
    const auto accent = static_cast<unsigned char>(form[k + 1]);
    sets.add(pos, 0xC3 | 0x20);
    if (pos + 1 < kFilterBytes) sets.add(pos + 1, accent | 0x20);
    spell(form, k + 2, pos + 2);
    sets.add(pos, static_cast<unsigned char>(folding::kLatin1Letters[accent - 0x80]));
    spell(form, k + 2, pos + 1);
  }

  constexpr Spellings() {
    for (const OpeningTable& table : kEverydayOpeningsWritten) {
      for (std::size_t i = 0; i < table.count; ++i) {
        // Grouped by first character, the digits together: few enough
        // groups for the merge to be worked out at compile time.
        const std::string_view form = table.forms[i];
        const auto first = static_cast<unsigned char>(form[0] >= '0' && form[0] <= '9' ? '0' : form[0]);
        group = f.group(first == 0xC3 ? static_cast<unsigned char>(folding::kLatin1Letters[
                                            static_cast<unsigned char>(form[1]) - 0x80])
                                      : first);
        spell(form, 0, 0);
      }
    }
    f.merge();
  }
};

constexpr NibbleClasses kEverydayClasses = nibble_classes(Spellings().f);
// The shortest phrases are two bytes: "hj", "6a".
constexpr StartFilter kEverydayFilter{kEverydayClasses, any_byte_classes(kEverydayClasses), 2, 0x20};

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
  std::uint64_t mask = 0;
  detail::filter_blocks(detail::everyday::kEverydayFilter, false, text, block_start, &mask, 1);
  return mask;
}

void EverydayBrazilianPortugueseParser::phrase_start_masks(std::string_view text, std::size_t block_start,
                                                           std::uint64_t* out, std::size_t count) const {
  detail::filter_blocks(detail::everyday::kEverydayFilter, false, text, block_start, out, count);
}

void EverydayBrazilianPortugueseParser::whole_word_start_masks(std::string_view text, std::size_t block_start,
                                                               std::uint64_t* out, std::size_t count) const {
  detail::filter_blocks(detail::everyday::kEverydayFilter, true, text, block_start, out, count);
}

}  // namespace datafala::locales::pt_br
