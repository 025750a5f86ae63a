// spans_differential_fuzzer: the scans that give positions.
//
// On any bytes, valid UTF-8 or not:
//  - the expressions of extract_spans(t) are extract_all(t), one for one;
//  - extract_spans(t, mode) == extract_spans_reference(t, mode) in both
//    modes: the masked scan agrees with the scan of every position;
//  - spans lie in order inside t, do not overlap and are not empty;
//  - every whole-word span has no word character just before it or just
//    after it, judged by the ranges of word_character_ranges.inc rather
//    than by the scans' table, and its bytes alone parse to its expression.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

namespace datafala::fuzz {
namespace {

void check_layout(std::string_view text, const std::vector<PhraseSpan>& spans) {
  std::size_t previous_end = 0;
  for (const PhraseSpan& s : spans) {
    FUZZ_CHECK(previous_end <= s.start && s.start < s.end && s.end <= text.size(),
               "spans out of order, overlapping, empty or past the end");
    FUZZ_CHECK(is_grammar_value(s.expr), "a span's expression is no value of the grammar");
    previous_end = s.end;
  }
}

void check_spans(std::string_view text) {
  const LocaleParser& grammar = pt_br();
  const std::vector<PhraseSpan> plain = extract_spans(text, grammar);
  const std::vector<HumanDateExpr> all = extract_all(text, grammar);
  FUZZ_CHECK(plain.size() == all.size(), "extract_spans and extract_all found different counts");
  for (std::size_t i = 0; i < plain.size(); ++i) {
    FUZZ_CHECK(plain[i].expr == all[i], "a span's expression differs from extract_all's");
  }
  FUZZ_CHECK(plain == extract_spans_reference(text, grammar), "extract_spans and extract_spans_reference disagree");
  check_layout(text, plain);

  const ScanOptions whole_words{true};
  const std::vector<PhraseSpan> whole = extract_spans(text, grammar, whole_words);
  FUZZ_CHECK(whole == extract_spans_reference(text, grammar, whole_words),
             "whole-word extract_spans and extract_spans_reference disagree");
  check_layout(text, whole);
  for (const PhraseSpan& s : whole) {
    FUZZ_CHECK(!judged_word_before(text, s.start), "a whole-word span follows a word character");
    FUZZ_CHECK(!judged_word_at(text, s.end), "a whole-word span is followed by a word character");
    const auto alone = parse(text.substr(s.start, s.end - s.start), grammar);
    FUZZ_CHECK(alone && *alone == s.expr, "a whole-word span's bytes do not parse to its expression");
  }
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datafala::fuzz::check_spans(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
