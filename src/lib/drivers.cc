#include "drivers.h"

#include <bit>
#include <cstdint>
#include <utility>

#include "combinators/primitives.h"
#include "masked_scan.h"
#include "word_characters.h"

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

// Both scans below hand each phrase to `found(start, end, expr)` and return
// false when the whole result must be dropped (a `Cut`, or a phrase that
// consumed nothing). `kWholeWords` is a template argument so that the plain
// scan carries no test for it.

// The scan as defined: each iteration tries the grammar at successive
// character positions until a phrase matches, skipping one character after
// each miss, and resumes after the phrase.
template <bool kWholeWords, class Grammar, class Found>
bool scan_every_position(std::string_view input, const Grammar& grammar, Found&& found) {
  TextCursor cursor(input);
  for (;;) {
    const std::size_t iteration_start = cursor.position();
    for (;;) {
      const std::size_t tried = cursor.position();
      if (!kWholeWords || !word_character_before(input, tried)) {
        auto result = grammar.parse_at(cursor);
        if (result) {
          if (!kWholeWords || !word_character_at(input, cursor.position())) {
            // A phrase that consumed nothing, with nothing skipped before it,
            // would be found again at the same place forever.
            if (cursor.position() == iteration_start) return false;
            found(tried, cursor.position(), *result);
            break;
          }
        } else if (!result.error().is_backtrack()) {
          return false;
        }
      }
      cursor.restore(tried);
      if (!any_char(cursor)) return true;
    }
  }
}

// What a grammar's phrases say: HumanDateExpr or DayExpr.
template <class Grammar>
using ExprOf = typename Grammar::Expression;

// The same scan, trying only the positions that the grammar's masks let
// through (masked_scan.h): the default scan_text. There it asks `scan_at`,
// which may turn a position away sooner than `parse_at` would; the scan
// above, with `parse_at`, is what it must match.
template <class Grammar>
bool scan_masked(std::string_view input, bool whole_words, const Grammar& grammar,
                 PhraseSinkOf<ExprOf<Grammar>>& sink) {
  using Expr = ExprOf<Grammar>;
  TextCursor cursor(input);
  const auto attempt = [&](std::size_t pos, std::size_t& end, Expr& expr) {
    cursor.restore(pos);
    auto result = grammar.scan_at(cursor);
    if (!result) return result.error().is_backtrack() ? detail::Attempt::kMiss : detail::Attempt::kDrop;
    end = cursor.position();
    expr = std::move(*result);
    return detail::Attempt::kFound;
  };
  return detail::scan_into(input, whole_words, grammar, attempt, sink);
}

// A scan's `found` as the sink of a grammar's scan_text.
template <class Expr, class Found>
class SinkOf final : public PhraseSinkOf<Expr> {
 public:
  explicit SinkOf(Found& found) : found_(found) {}
  void found(std::size_t start, std::size_t end, const Expr& expr) override { found_(start, end, expr); }

 private:
  Found& found_;
};

template <bool kWholeWords, class Grammar, class Found>
bool scan(std::string_view input, const Grammar& grammar, bool every_position, Found&& found) {
  if (every_position || !grammar.has_phrase_start_mask()) {
    return scan_every_position<kWholeWords>(input, grammar, found);
  }
  SinkOf<ExprOf<Grammar>, std::remove_reference_t<Found>> sink(found);
  return grammar.scan_text(input, kWholeWords, sink);
}

std::vector<HumanDateExpr> expressions(std::string_view input, const LocaleParser& grammar, bool every_position) {
  std::vector<HumanDateExpr> out;
  const auto keep = [&out](std::size_t, std::size_t, const HumanDateExpr& expr) { out.push_back(expr); };
  if (!scan<false>(input, grammar, every_position, keep)) out.clear();
  return out;
}

template <class Span, class Grammar>
void spans_into(std::string_view input, const Grammar& grammar, ScanOptions options, bool every_position,
                std::vector<Span>& out) {
  out.clear();
  const auto keep = [&out](std::size_t start, std::size_t end, const auto& expr) {
    out.push_back(Span{start, end, expr});
  };
  const bool complete = options.whole_words ? scan<true>(input, grammar, every_position, keep)
                                            : scan<false>(input, grammar, every_position, keep);
  if (!complete) out.clear();
}

template <class Span, class Grammar>
std::vector<Span> spans(std::string_view input, const Grammar& grammar, ScanOptions options, bool every_position) {
  std::vector<Span> out;
  spans_into(input, grammar, options, every_position, out);
  return out;
}

}  // namespace

template <class Expr>
bool GrammarOf<Expr>::scan_text(std::string_view text, bool whole_words, Sink& sink) const {
  return scan_masked(text, whole_words, *this, sink);
}

template class GrammarOf<HumanDateExpr>;
template class GrammarOf<DayExpr>;

std::vector<HumanDateExpr> extract_all(std::string_view input, const LocaleParser& grammar) {
  return expressions(input, grammar, false);
}

std::vector<HumanDateExpr> extract_all_reference(std::string_view input, const LocaleParser& grammar) {
  return expressions(input, grammar, true);
}

std::vector<PhraseSpan> extract_spans(std::string_view input, const LocaleParser& grammar, ScanOptions options) {
  return spans<PhraseSpan>(input, grammar, options, false);
}

void extract_spans(std::string_view input, const LocaleParser& grammar, ScanOptions options,
                   std::vector<PhraseSpan>& out) {
  spans_into(input, grammar, options, false, out);
}

void extract_spans(std::string_view input, const DayGrammar& grammar, ScanOptions options, std::vector<DaySpan>& out) {
  spans_into(input, grammar, options, false, out);
}

std::vector<PhraseSpan> extract_spans_reference(std::string_view input, const LocaleParser& grammar,
                                                ScanOptions options) {
  return spans<PhraseSpan>(input, grammar, options, true);
}

std::vector<DaySpan> extract_spans(std::string_view input, const DayGrammar& grammar, ScanOptions options) {
  return spans<DaySpan>(input, grammar, options, false);
}

std::vector<DaySpan> extract_spans_reference(std::string_view input, const DayGrammar& grammar, ScanOptions options) {
  return spans<DaySpan>(input, grammar, options, true);
}

}  // namespace datafala
