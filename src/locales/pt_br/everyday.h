// everyday.h: the everyday pt-BR grammar as a DayGrammar.
//
// The entry is an ordered choice over the rules of everyday_grammar.h, each
// from the same start; the first that succeeds decides.
#pragma once

#include "../../lib/day_grammar.h"

namespace datafala::locales::pt_br {

class EverydayBrazilianPortugueseParser final : public DayGrammar {
 public:
  ParseResult<DayExpr> parse_at(TextCursor& cursor) const override;
  ParseResult<DayExpr> scan_at(TextCursor& cursor) const override;
  bool scan_text(std::string_view text, bool whole_words, DaySink& sink) const override;
  bool has_phrase_start_mask() const override { return true; }
  std::uint64_t phrase_start_mask(std::string_view text, std::size_t block_start) const override;
  void phrase_start_masks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                          std::size_t count) const override;
  void whole_word_start_masks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                              std::size_t count) const override;
};

}  // namespace datafala::locales::pt_br
