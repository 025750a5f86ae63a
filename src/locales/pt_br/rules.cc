/*
 * Offers the pt-BR rules as functions that need only a cursor. Phrase rules run through
 * parse_alone, while single-word rules look up their own table with match_word, where the first
 * listed form that matches wins.
 */
#include "rules.h"

#include "../../lib/combinators/scan_steps.h"
#include "../../lib/combinators/word_table.h"
#include "grammar.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {

ParseResult<NamedDay> named_day(TextCursor& cursor) { return parse_alone<NamedDayRule>(cursor); }

ParseResult<std::uint64_t> day_count(TextCursor& cursor) {
  // No opening table holds number words, so the step gets an empty set and reads the count at the
  // cursor itself.
  return CountStep<words::kNumberWords>::parse(cursor, cursor.position(), Openings{});
}

ParseResult<std::uint64_t> in_n_days(TextCursor& cursor) { return parse_alone<InNDaysRule>(cursor); }

ParseResult<Weekday> weekday_name(TextCursor& cursor) { return match_word(cursor, words::kWeekdayNames); }

ParseResult<Weekday> this_week_weekday(TextCursor& cursor) { return parse_alone<ThisWeekWeekdayRule>(cursor); }

ParseResult<Weekday> next_week_weekday(TextCursor& cursor) { return parse_alone<NextWeekWeekdayRule>(cursor); }

// "segunda" gives 1 here but Monday in weekday_name.
ParseResult<std::uint8_t> ordinal_word(TextCursor& cursor) { return match_word(cursor, words::kOrdinals); }

ParseResult<Month> month_name(TextCursor& cursor) { return match_word(cursor, words::kMonthNames); }

ParseResult<OrdinalWeekday> ordinal_weekday_of_month(TextCursor& cursor) {
  return parse_alone<OrdinalWeekdayOfMonthRule>(cursor);
}

}  // namespace datafala::locales::pt_br::detail
