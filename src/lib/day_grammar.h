// day_grammar.h: the interface of an everyday grammar.
//
// Like LocaleParser, a grammar that answers whether a phrase begins at the
// cursor, but one that reads the wider DayExpr: the days of everyday text.
// It keeps no state between calls.
#pragma once

#include "day_expr.h"
#include "locale_parser.h"
#include "parse_failure.h"
#include "text_cursor.h"

namespace datafala {

using DaySink = PhraseSinkOf<DayExpr>;

class DayGrammar : public PhraseStarts {
 public:
  virtual ParseResult<DayExpr> parse_at(TextCursor& cursor) const = 0;
  // parse_at for a scan that tries the phrase-start mask's positions: the
  // same phrase wherever parse_at finds one, and elsewhere a Backtrack,
  // perhaps found sooner than parse_at finds it.
  virtual ParseResult<DayExpr> scan_at(TextCursor& cursor) const { return parse_at(cursor); }

  // The scan over the phrase-start mask's positions, as LocaleParser's: by
  // default `scan_at` at each position, or the grammar's own loop with its
  // attempt inlined, finding the same phrases.
  virtual bool scan_text(std::string_view text, bool whole_words, DaySink& sink) const;
};

}  // namespace datafala
