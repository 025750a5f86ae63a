/*
 * Recognises pt-BR date phrases along two paths that share one compile-time trie of opening words.
 * parse_at walks the trie and gives the openings to the rule choice, which keeps failures for
 * reporting. scan_at and scan_text go through match_phrase, which also drops openings that lack
 * the word they need next, then tries the remaining rules by their steps and yields just a length
 * and an expression. The mask methods forward to the phrase-start filter.
 */
#include "parser.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "../../lib/combinators/primitives.h"
#include "../../lib/combinators/rule_choice.h"
#include "../../lib/masked_scan.h"
#include "grammar.h"
#include "phrase_starts.h"

namespace datafala::locales::pt_br {
namespace detail {
namespace {

constexpr OpeningTrieOf<kOpeningTables> kOpeningTrie(kOpeningTables);

// Of the tables `openings` matched at the start of `rest`, those whose
// forms are followed as kFollowers lets them be.
std::uint32_t followed_tables(const Openings& openings, std::string_view rest) {
  std::uint32_t kept = kFollowers.unfollowed(openings.matched);
  // Each pass takes the lowest set bit as a table index and then clears it: 0b0110 visits tables 1
  // and 2.
  for (std::uint32_t need = openings.matched & kFollowers.need_word; need != 0; need &= need - 1) {
    const auto t = static_cast<std::size_t>(std::countr_zero(need));
    const std::size_t form_end = openings.length[t];
    const std::size_t at = form_end + separator_bytes(rest.substr(form_end));
    // A form with no separator after it, or with nothing after the separator, adds no bit. With a
    // 4-byte form and one space in a 5-byte rest, at is 5, the size, so the table is skipped.
    if (at == form_end || at == rest.size()) continue;
    // Reads '\0' past the end, so a following word of one or two bytes can still be classified
    // without reading outside rest.
    const auto at_or_end = [rest](std::size_t i) { return i < rest.size() ? rest[i] : '\0'; };
    kept |= kFollowers.followed_by(std::uint32_t{1} << t, rest[at], at_or_end(at + 1), at_or_end(at + 2));
  }
  return kept;
}

// The scan's attempt: the rules of `tried` in order, each by its steps,
// from the openings at `start`. The first that matches decides.
template <std::size_t I>
bool match_from(const char* start, const char* end, const Openings& openings, std::uint32_t tried, std::size_t& length,
                HumanDateExpr& expr) {
  constexpr Rule rule = kRules[I];
  if ((tried & rule.opens_with) != 0) {
    // Every rule gets a fresh text at start, so steps taken by a rule that failed don't shift the
    // next one.
    StepText text{start, start, end};
    if (rule.match(text, openings, expr)) {
      length = static_cast<std::size_t>(text.at - start);
      return true;
    }
  }
  // The recursion unrolls over kRules at compile time and ends after the last rule.
  if constexpr (I + 1 < kRuleCount) {
    return match_from<I + 1>(start, end, openings, tried, length, expr);
  } else {
    return false;
  }
}

// Whether a phrase begins `rest`, as the scan asks: its length and what
// it says.
inline bool match_phrase(std::string_view rest, std::size_t& length, HumanDateExpr& expr) {
  const Openings& openings = kOpeningTrie.walk(rest);
  std::uint32_t tried = openings.matched;
  if ((tried & kFollowers.need_word) != 0) tried = followed_tables(openings, rest);
  if (tried == 0) return false;
  return match_from<0>(rest.data(), rest.data() + rest.size(), openings, tried, length, expr);
}

}  // namespace

const Openings& openings_at(std::string_view rest) { return kOpeningTrie.walk(rest); }

}  // namespace detail

ParseResult<HumanDateExpr> HumanDateParserBrazillianPortugueseParser::parse_at(TextCursor& cursor) const {
  const detail::Openings& openings = detail::kOpeningTrie.walk(cursor.rest());
  // With no opening word matched, no rule is tried and the cursor stays put.
  if (openings.matched == 0) return backtrack();
  // The choice's failures make the caret report, as the rules' combinators
  // leave them.
  return choose_from<detail::kRules, ChoiceFailure::kAsOrderedChoice>(cursor, cursor.position(), openings);
}

ParseResult<HumanDateExpr> HumanDateParserBrazillianPortugueseParser::scan_at(TextCursor& cursor) const {
  std::size_t length = 0;
  HumanDateExpr expr;
  if (!detail::match_phrase(cursor.rest(), length, expr)) return backtrack();
  // The cursor moves only after a match, so a miss leaves it where it was.
  cursor.advance(length);
  return expr;
}

bool HumanDateParserBrazillianPortugueseParser::scan_text(std::string_view text, bool whole_words,
                                                          PhraseSink& sink) const {
  const auto attempt = [text](std::size_t pos, std::size_t& end, HumanDateExpr& expr) {
    std::size_t length = 0;
    if (!detail::match_phrase(text.substr(pos), length, expr)) return datafala::detail::Attempt::kMiss;
    // The length counts from pos, so a 6-byte phrase at 10 ends at 16.
    end = pos + length;
    return datafala::detail::Attempt::kFound;
  };
  return datafala::detail::scan_into(text, whole_words, *this, attempt, sink);
}

std::uint64_t HumanDateParserBrazillianPortugueseParser::phrase_start_mask(std::string_view text,
                                                                           std::size_t block_start) const {
  return detail::phrase_starts_in_block(text, block_start);
}

void HumanDateParserBrazillianPortugueseParser::phrase_start_masks(std::string_view text, std::size_t block_start,
                                                                   std::uint64_t* out, std::size_t count) const {
  detail::phrase_starts_in_blocks(text, block_start, out, count);
}

void HumanDateParserBrazillianPortugueseParser::whole_word_start_masks(std::string_view text, std::size_t block_start,
                                                                       std::uint64_t* out, std::size_t count) const {
  detail::whole_word_starts_in_blocks(text, block_start, out, count);
}

}  // namespace datafala::locales::pt_br
