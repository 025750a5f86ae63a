// parser.h: the pt-BR grammar as a LocaleParser.
//
// The entry is an ordered choice of five rules, each from the same start
// (grammar.h declares them, in this order):
//   1. named_day                 -> NamedDay
//   2. in_n_days                 -> InNDays
//   3. ordinal_weekday_of_month  -> OrdinalWeekdayOfMonth
//   4. this_week_weekday         -> ThisWeekWeekday
//   5. next_week_weekday         -> NextWeekWeekday
// The first rule that succeeds decides. When all fail, the failure and the
// cursor position are those of next_week_weekday: "esta xyz" fails at 0.
#pragma once

#include "../../lib/locale_parser.h"

namespace datafala::locales::pt_br {

class HumanDateParserBrazillianPortugueseParser final : public LocaleParser {
 public:
  ParseResult<HumanDateExpr> parse_at(TextCursor& cursor) const override;
  // The scans try each rule by its steps (grammar.h), not its attempt.
  ParseResult<HumanDateExpr> scan_at(TextCursor& cursor) const override;
  bool scan_text(std::string_view text, bool whole_words, PhraseSink& sink) const override;
  bool has_phrase_start_mask() const override { return true; }
  std::uint64_t phrase_start_mask(std::string_view text, std::size_t block_start) const override;
  void phrase_start_masks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                          std::size_t count) const override;
  void whole_word_start_masks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                              std::size_t count) const override;
};

}  // namespace datafala::locales::pt_br
