// drivers.h: running a locale grammar over a text.
//
//  - `parse` reads the whole input as exactly one phrase: the expression, or a
//    report of where the input was rejected. Nothing is skipped before or
//    after the phrase.
//  - `extract_all` finds every phrase in a free text, in text order, trying
//    the grammar at every character position, resuming after each phrase and
//    skipping one character after each miss. It never fails; a `Cut` from the
//    grammar, or a phrase that consumed nothing, empties the whole result.
//
// Neither copies the input; the report refers to it.
#pragma once

#include <string_view>
#include <vector>

#include "expected.h"
#include "human_date_expr.h"
#include "locale_parser.h"
#include "parse_error_report.h"

namespace datafala {

Expected<HumanDateExpr, ParseErrorReport> parse(std::string_view input, const LocaleParser& grammar);

std::vector<HumanDateExpr> extract_all(std::string_view input, const LocaleParser& grammar);

// The same scan, tried at every character position without the grammar's
// `phrase_start_mask`: the plain definition that `extract_all` must agree
// with, kept for tests and fuzzing.
std::vector<HumanDateExpr> extract_all_reference(std::string_view input, const LocaleParser& grammar);

}  // namespace datafala
