#include "parser.h"

#include <cstdint>
#include <utility>

#include "grammar.h"
#include "phrase_starts.h"

namespace datafala::locales::pt_br {
namespace detail {
namespace {

constexpr OpeningTrieOf<kOpeningTables> kOpeningTrie(kOpeningTables);

// Rules I, I + 1, ... of the ordered choice, each from `start`. A rule none
// of whose opening tables matched would fail with a plain Backtrack and
// leave the cursor at the start, which is also what the choice returns
// when its last rule fails that way; so such a rule is skipped.
template <std::size_t I>
ParseResult<HumanDateExpr> choose_from(TextCursor& cursor, std::size_t start, const Openings& openings) {
  constexpr Rule rule = kRules[I];
  if constexpr (I + 1 == kRuleCount) {
    if ((openings.matched & rule.opens_with) == 0) return backtrack();
    return rule.attempt(cursor, openings);
  } else {
    if ((openings.matched & rule.opens_with) != 0) {
      auto result = rule.attempt(cursor, openings);
      if (result || !result.error().is_backtrack()) return result;
      cursor.restore(start);
    }
    return choose_from<I + 1>(cursor, start, openings);
  }
}

}  // namespace

const Openings& openings_at(std::string_view rest) { return kOpeningTrie.walk(rest); }

}  // namespace detail

ParseResult<HumanDateExpr> HumanDateParserBrazillianPortugueseParser::parse_at(TextCursor& cursor) const {
  const detail::Openings& openings = detail::kOpeningTrie.walk(cursor.rest());
  if (openings.matched == 0) return backtrack();
  return detail::choose_from<0>(cursor, cursor.position(), openings);
}

std::uint64_t HumanDateParserBrazillianPortugueseParser::phrase_start_mask(
    std::string_view text, std::size_t block_start) const {
  return detail::phrase_starts_in_block(text, block_start);
}

void HumanDateParserBrazillianPortugueseParser::phrase_start_masks(std::string_view text, std::size_t block_start,
                                                                  std::uint64_t* out, std::size_t count) const {
  detail::phrase_starts_in_blocks(text, block_start, out, count);
}

}  // namespace datafala::locales::pt_br
