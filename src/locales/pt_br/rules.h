// rules.h: the rules of the pt-BR grammar.
//
// Each rule takes the cursor and yields its own plain value or a failure;
// only the entry choice (parser.h) builds HumanDateExpr values. Every failure
// here is a `Backtrack` with an empty context list: the one cause attached
// anywhere (a digit run too large for a count) is dropped inside `day_count`.
// Where a failing rule leaves the cursor is part of its contract, since the
// last rule's position is what a rejected parse reports.
//
// The rules of the entry choice are stated in grammar.h, as steps that go
// on from `Openings`, the forms that their first word tables match at the
// cursor. Each function here named after one of them is that rule by
// itself: it matches those tables by the definition and then runs the
// steps (rules.cc).
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <cstddef>
#include <cstdint>

#include "../../lib/combinators/openings.h"
#include "../../lib/human_date_expr.h"
#include "../../lib/parse_failure.h"
#include "../../lib/text_cursor.h"

namespace datafala::locales::pt_br::detail {

// The word tables that rules open with (grammar.h lists their words).
enum OpeningTableId : std::size_t {
  kNamedDayWords,
  kInNDaysWords,
  kOrdinalWords,
  kDemonstrativeWords,
  kWeekdayWords,
  kNextWeekWords,
  kOpeningTableCount,
};

using Openings = datafala::Openings<kOpeningTableCount>;

// "hoje" | "amanhã" | "depois de amanhã". Fails without moving.
ParseResult<NamedDay> named_day(TextCursor& cursor);

// A count: an ASCII digit run read as an unsigned 64-bit number (leading
// zeros allowed, overflow rejected), else a number word from one to twenty.
ParseResult<std::uint64_t> day_count(TextCursor& cursor);

// ("daqui" | "em") sep day_count sep "dia" ["s"].
ParseResult<std::uint64_t> in_n_days(TextCursor& cursor);

// One of the 37 weekday forms. Fails without moving.
ParseResult<Weekday> weekday_name(TextCursor& cursor);

// [demonstrative sep] weekday_name. The demonstrative is taken only with its
// separator; once both are taken, a failing weekday is not retried.
ParseResult<Weekday> this_week_weekday(TextCursor& cursor);

// next_word sep weekday_name.
ParseResult<Weekday> next_week_weekday(TextCursor& cursor);

// One of the ten ordinal forms, 0 for the first. Fails without moving.
ParseResult<std::uint8_t> ordinal_word(TextCursor& cursor);

// One of the month forms. Fails without moving.
ParseResult<Month> month_name(TextCursor& cursor);

struct OrdinalWeekday {
  std::uint8_t ordinal;
  Weekday weekday;
  Month month;
};

// ordinal_word sep weekday_name sep "de" sep month_name.
ParseResult<OrdinalWeekday> ordinal_weekday_of_month(TextCursor& cursor);

}  // namespace datafala::locales::pt_br::detail
