// drivers.h: running a locale grammar over a text.
//
//  - `parse` reads the whole input as exactly one phrase: the expression, or a
//    report of where the input was rejected. Nothing is skipped before or
//    after the phrase.
//  - `extract_all` finds every phrase in a free text, in text order, trying
//    the grammar at every character position, resuming after each phrase and
//    skipping one character after each miss. It never fails; a `Cut` from the
//    grammar, or a phrase that consumed nothing, empties the whole result.
//  - `extract_spans` is the same scan, giving each phrase with where it lies:
//
//      extract_spans("até amanhã", *pt_br)  // {{5, 12, NamedDay{Tomorrow}}}
//
//    With `whole_words` set, a phrase counts only when neither the character
//    before it nor the one after it is a word character (word_characters.h):
//    "aqui" no longer yields Thursday through "qui". Positions just after a
//    word character are not tried at all, and a phrase refused for the
//    character after it is treated as a miss: the scan goes on one character
//    further.
//
// None of them copies the input; the report and the spans refer to it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "day_expr.h"
#include "day_grammar.h"
#include "expected.h"
#include "human_date_expr.h"
#include "locale_parser.h"
#include "parse_error_report.h"

namespace datafala {

Expected<HumanDateExpr, ParseErrorReport> parse(std::string_view input, const LocaleParser& grammar);

std::vector<HumanDateExpr> extract_all(std::string_view input, const LocaleParser& grammar);

// A phrase found by a scan: the bytes [start, end) of the input, and what
// they say.
struct PhraseSpan {
  std::size_t start;
  std::size_t end;
  HumanDateExpr expr;
  friend bool operator==(const PhraseSpan&, const PhraseSpan&) = default;
};

struct ScanOptions {
  bool whole_words = false;
};

// The phrases of `extract_all` (with `whole_words` off, exactly its
// expressions, in the same order) with their byte offsets.
std::vector<PhraseSpan> extract_spans(std::string_view input, const LocaleParser& grammar, ScanOptions options = {});

// The same scans, tried at every character position without the grammar's
// `phrase_start_mask`: the plain definition that the fast scans must agree
// with, kept for tests and fuzzing.
std::vector<HumanDateExpr> extract_all_reference(std::string_view input, const LocaleParser& grammar);
std::vector<PhraseSpan> extract_spans_reference(std::string_view input, const LocaleParser& grammar,
                                                ScanOptions options = {});

// A phrase of an everyday grammar found by a scan.
struct DaySpan {
  std::size_t start;
  std::size_t end;
  DayExpr expr;
  friend bool operator==(const DaySpan&, const DaySpan&) = default;
};

// The same scans over an everyday grammar (get_everyday_locale).
std::vector<DaySpan> extract_spans(std::string_view input, const DayGrammar& grammar, ScanOptions options = {});

// Both scans into `out`, which is cleared first: a caller scanning many
// texts keeps one vector and allocates only when a text has more phrases
// than any before it.
void extract_spans(std::string_view input, const LocaleParser& grammar, ScanOptions options,
                   std::vector<PhraseSpan>& out);
void extract_spans(std::string_view input, const DayGrammar& grammar, ScanOptions options, std::vector<DaySpan>& out);
std::vector<DaySpan> extract_spans_reference(std::string_view input, const DayGrammar& grammar,
                                             ScanOptions options = {});

}  // namespace datafala
