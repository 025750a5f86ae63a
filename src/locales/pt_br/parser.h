// parser.h: the pt-BR grammar as a LocaleParser.
//
// The entry is an ordered choice of the rules of `kRules` (grammar.h), in
// its order, each from the same start. The first rule that succeeds
// decides. When all fail, the failure and the cursor position are those of
// the last rule, which fails at the start where it cannot begin: with
// next_week_weekday last, "esta xyz" fails at 0.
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
