#include "drivers.h"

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

// One scan, with or without skipping. Each iteration tries the grammar at
// successive positions until a phrase matches, skipping one character after
// each miss, and resumes after the phrase.
template <bool kSkip>
std::vector<HumanDateExpr> scan(std::string_view input, const LocaleParser& grammar) {
  std::vector<HumanDateExpr> found;
  TextCursor cursor(input);
  for (;;) {
    const std::size_t iteration_start = cursor.position();
    for (;;) {
      if constexpr (kSkip) cursor.restore(grammar.skip_to_candidate(input, cursor.position()));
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

}  // namespace

std::vector<HumanDateExpr> extract_all(std::string_view input, const LocaleParser& grammar) {
  return scan<true>(input, grammar);
}

std::vector<HumanDateExpr> extract_all_reference(std::string_view input, const LocaleParser& grammar) {
  return scan<false>(input, grammar);
}

}  // namespace datafala
