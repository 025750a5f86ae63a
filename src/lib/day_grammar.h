// day_grammar.h: the interface of an everyday grammar.
//
// The grammar of locale_parser.h over the wider DayExpr: the days of
// everyday text. It keeps no state between calls.
#pragma once

#include "day_expr.h"
#include "locale_parser.h"
#include "parse_failure.h"
#include "text_cursor.h"

namespace datafala {

using DaySink = PhraseSinkOf<DayExpr>;

extern template class GrammarOf<DayExpr>;

using DayGrammar = GrammarOf<DayExpr>;

}  // namespace datafala
