/*
 * Matches one opening word and returns its day; named_day finds the openings at the cursor itself,
 * named_day_with takes them from its caller.
 */
#include "grammar.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {

ParseResult<NamedDay> named_day_with(TextCursor& cursor, const Openings& openings) {
  return take_opening<kNamedDayWords>(cursor, openings, words::kNamedDays);
}

ParseResult<NamedDay> named_day(TextCursor& cursor) {
  return named_day_with(cursor, plain_openings_at(cursor, opens(kNamedDayWords)));
}

}  // namespace datafala::locales::pt_br::detail
