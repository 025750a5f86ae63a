// masked_scan.h: the text scan over the positions that a grammar's
// phrase-start masks let through.
//
// `scan_candidates` tries an attempt at each candidate in order, resuming
// after each phrase and one byte further after each miss, as the scan that
// tries every character position does (drivers.cc): at every other
// position, and at the end of the text, the grammar would fail with
// Backtrack, which the scan discards. The attempt is a template argument so
// that a grammar can run the loop with its own matcher inlined into it; the
// drivers run it over `scan_at`. `scan_into` is the loop as a grammar's
// `scan_text` runs it, into the caller's sink.
#pragma once

#include <cstddef>
#include <string_view>

#include "locale_parser.h"
#include "phrase_candidates.h"
#include "word_characters.h"

namespace datafala::detail {

// What an attempt at a candidate gave.
enum class Attempt {
  kMiss,   // no phrase here (a Backtrack)
  kFound,  // a phrase, ending at `end`
  kDrop,   // a Cut: the whole result is dropped
};

// `attempt(pos, end, expr)` tries the grammar at `pos`; on kFound it has
// set `end` and `expr`. `found(start, end, expr)` takes each phrase. False
// when the whole result must be dropped (a Cut, or a phrase that consumed
// nothing).
template <bool kWholeWords, class Expr, class TryAt, class Found>
bool scan_candidates(std::string_view input, const PhraseStarts& starts, TryAt&& attempt, Found&& found,
                     RefineMasks refine = nullptr) {
  PhraseCandidates candidates(input, starts, kWholeWords, refine);
  Expr expr{};
  std::size_t iteration_start = 0;  // where the current search began
  std::size_t pos = 0;              // the next position to consider
  for (;;) {
    pos = candidates.next(pos);
    if (pos >= input.size()) return true;
    if (kWholeWords && word_character_before(input, pos)) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    const Attempt outcome = attempt(pos, end, expr);
    if (outcome == Attempt::kFound) {
      if (!kWholeWords || !word_character_at(input, end)) {
        // A phrase that consumed nothing, with nothing skipped before it,
        // would be found again at the same place forever.
        if (end == iteration_start) return false;
        found(pos, end, expr);
        pos = iteration_start = end;
        continue;
      }
    } else if (outcome == Attempt::kDrop) {
      return false;
    }
    ++pos;  // the candidate begins a character: the next one begins past this byte
  }
}

// scan_candidates with or without whole words, each phrase handed to `sink`.
template <class Expr, class TryAt>
bool scan_into(std::string_view input, bool whole_words, const PhraseStarts& starts, TryAt&& attempt,
               PhraseSinkOf<Expr>& sink, RefineMasks refine = nullptr) {
  const auto found = [&sink](std::size_t start, std::size_t end, const Expr& expr) { sink.found(start, end, expr); };
  return whole_words ? scan_candidates<true, Expr>(input, starts, attempt, found, refine)
                     : scan_candidates<false, Expr>(input, starts, attempt, found, refine);
}

}  // namespace datafala::detail
