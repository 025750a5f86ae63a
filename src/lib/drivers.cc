#include "drivers.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "combinators/primitives.h"

namespace datafala {

Expected<HumanDateExpr, ParseErrorReport> parse(std::string_view input, const LocaleParser& grammar) {
  TextCursor cursor(input);
  auto result = grammar.parse_at(cursor);
  if (!result) {
    return Unexpected(ParseErrorReport{input, cursor.position(), result.error().take_details()});
  }
  if (!cursor.at_end()) return Unexpected(ParseErrorReport{input, cursor.position(), {}});
  return std::move(*result);
}

namespace {

// The scan as defined: each iteration tries the grammar at successive
// character positions until a phrase matches, skipping one character after
// each miss, and resumes after the phrase.
std::vector<HumanDateExpr> scan_every_position(std::string_view input, const LocaleParser& grammar) {
  std::vector<HumanDateExpr> found;
  TextCursor cursor(input);
  for (;;) {
    const std::size_t iteration_start = cursor.position();
    for (;;) {
      const std::size_t tried = cursor.position();
      auto result = grammar.parse_at(cursor);
      if (result) {
        // A phrase that consumed nothing, with nothing skipped before it,
        // would be found again at the same place forever.
        if (cursor.position() == iteration_start) return {};
        found.push_back(*result);
        break;
      }
      if (!result.error().is_backtrack()) return {};
      cursor.restore(tried);
      if (!any_char(cursor)) return found;
    }
  }
}

// The same scan, trying only the positions that the grammar's masks let
// through, 64 at a time; at every other position, and at the end of the
// text, the grammar would fail with Backtrack, which the scan discards.
std::vector<HumanDateExpr> scan_masked(std::string_view input, const LocaleParser& grammar) {
  constexpr std::size_t kBlock = 64;
  constexpr std::size_t kBatch = 16;  // blocks whose masks are asked for at once
  std::vector<HumanDateExpr> found;
  TextCursor cursor(input);
  std::size_t iteration_start = 0;  // where the current search began
  std::size_t pos = 0;              // the next position to consider
  std::size_t block = SIZE_MAX;     // the block whose mask is `mask`
  std::uint64_t mask = 0;
  std::size_t batch = SIZE_MAX;  // the first block of `masks`
  std::uint64_t masks[kBatch];
  for (;;) {
    // The first position >= pos that the mask lets through.
    for (;;) {
      const std::size_t start = pos & ~(kBlock - 1);
      if (start >= input.size()) return found;
      if (start != block) {
        block = start;
        if (start < batch || start - batch >= kBatch * kBlock) {
          batch = start;
          grammar.phrase_start_masks(input, start, masks, kBatch);
        }
        mask = masks[(start - batch) / kBlock];
      }
      const std::uint64_t ahead = mask & (~std::uint64_t{0} << (pos - start));
      if (ahead != 0) {
        pos = start + static_cast<std::size_t>(std::countr_zero(ahead));
        break;
      }
      pos = start + kBlock;
    }
    cursor.restore(pos);
    auto result = grammar.parse_at(cursor);
    if (result) {
      if (cursor.position() == iteration_start) return {};
      found.push_back(*result);
      pos = iteration_start = cursor.position();
      continue;
    }
    if (!result.error().is_backtrack()) return {};
    ++pos;  // the candidate is an ASCII byte: one character
  }
}

}  // namespace

std::vector<HumanDateExpr> extract_all(std::string_view input, const LocaleParser& grammar) {
  if (grammar.has_phrase_start_mask()) return scan_masked(input, grammar);
  return scan_every_position(input, grammar);
}

std::vector<HumanDateExpr> extract_all_reference(std::string_view input, const LocaleParser& grammar) {
  return scan_every_position(input, grammar);
}

}  // namespace datafala
