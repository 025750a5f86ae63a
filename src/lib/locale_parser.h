// locale_parser.h: the interface of a locale grammar.
//
// A grammar answers one question: does a date phrase begin at the cursor?
// `parse_at` returns the expression with the cursor just after the phrase,
// or a failure with the cursor wherever the failing rule left it. A grammar
// keeps no state between calls, so one object serves any number of callers
// at once, provided the text outlives each call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "human_date_expr.h"
#include "parse_failure.h"
#include "text_cursor.h"

namespace datafala {

// Where in a text a grammar's phrases may begin, 64 positions at a time, so
// that a scan tries the grammar at a few positions instead of at every
// character. The default lets every position through.
class PhraseStarts {
 public:
  virtual ~PhraseStarts() = default;

  // Whether `phrase_start_mask` describes this grammar. When it does, the
  // grammar also promises that `parse_at` fails with `Backtrack` at the end
  // of any text.
  virtual bool has_phrase_start_mask() const { return false; }

  // The positions of [block_start, block_start + 64) where a phrase may
  // begin, as a mask: bit i stands for position block_start + i. `parse_at`
  // fails with `Backtrack` at every position whose bit is clear; bits are set
  // only at bytes that begin a character of `text` (ASCII bytes for the
  // exact grammar). `block_start` is a multiple of 64 below text.size().
  virtual std::uint64_t phrase_start_mask(std::string_view text, std::size_t block_start) const {
    (void)text;
    (void)block_start;
    return 0;
  }

  // The masks of `count` consecutive blocks, the first at `block_start` (a
  // multiple of 64): out[k] is phrase_start_mask(text, block_start + 64 * k)
  // for a block that begins inside the text, and 0 for one that does not.
  // One call for many blocks spares a grammar its set-up per block.
  virtual void phrase_start_masks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                                  std::size_t count) const {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t block = block_start + 64 * k;
      out[k] = block < text.size() ? phrase_start_mask(text, block) : 0;
    }
  }

  // The same masks for a whole-word scan, which may leave out positions just
  // after a word character (where the scan refuses a phrase anyway) when
  // that is cheaper for the grammar than for the scan.
  virtual void whole_word_start_masks(std::string_view text, std::size_t block_start, std::uint64_t* out,
                                      std::size_t count) const {
    phrase_start_masks(text, block_start, out, count);
  }
};

// Takes the phrases of a scan that a grammar runs itself, in text order.
template <class Expr>
class PhraseSinkOf {
 public:
  virtual void found(std::size_t start, std::size_t end, const Expr& expr) = 0;

 protected:
  ~PhraseSinkOf() = default;
};

using PhraseSink = PhraseSinkOf<HumanDateExpr>;

// A grammar whose phrases say what an `Expr` holds. The exact grammar reads
// HumanDateExpr (LocaleParser), the everyday one the wider DayExpr
// (DayGrammar, day_grammar.h); the drivers and the scans are written once
// for both.
template <class Expr>
class GrammarOf : public PhraseStarts {
 public:
  using Expression = Expr;
  using Sink = PhraseSinkOf<Expr>;

  virtual ParseResult<Expr> parse_at(TextCursor& cursor) const = 0;
  // parse_at for a scan that tries the phrase-start mask's positions: the
  // same phrase wherever parse_at finds one, and elsewhere a Backtrack,
  // perhaps found sooner than parse_at finds it.
  virtual ParseResult<Expr> scan_at(TextCursor& cursor) const { return parse_at(cursor); }

  // The scan over the phrase-start mask's positions (masked_scan.h), for a
  // grammar whose `has_phrase_start_mask` is true: the phrases handed to
  // `sink`, or false when the whole result must be dropped. By default it
  // calls `scan_at` at each position; a grammar may run it with its own
  // attempt inlined instead, finding the same phrases.
  virtual bool scan_text(std::string_view text, bool whole_words, Sink& sink) const;
};

// Instantiated once, with the drivers (drivers.cc).
extern template class GrammarOf<HumanDateExpr>;

using LocaleParser = GrammarOf<HumanDateExpr>;

}  // namespace datafala
