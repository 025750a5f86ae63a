#include "../../lib/combinators/primitives.h"
#include "../../lib/combinators/sequence.h"
#include "../../lib/combinators/word_table.h"
#include "grammar.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {

ParseResult<std::uint8_t> ordinal_word(TextCursor& cursor) {
  return match_word(cursor, words::kOrdinals);
}

ParseResult<Month> month_name(TextCursor& cursor) {
  return match_word(cursor, words::kMonthNames);
}

// The first word is always read as an ordinal and the second as a weekday,
// so "segunda segunda-feira de março" is the second Monday, and
// "segunda-feira de março" fails here (no separator after "segunda").
ParseResult<OrdinalWeekday> ordinal_weekday_of_month_with(TextCursor& cursor, const Openings& openings) {
  const auto opening_ordinal = [&openings](TextCursor& c) {
    return take_opening<kOrdinalWords>(c, openings, words::kOrdinals);
  };
  auto steps = sequence(cursor, opening_ordinal, word_separator, weekday_name, word_separator,
                        Literal{words::kMonthLink}, word_separator, month_name);
  if (!steps) return fail(std::move(steps).error());
  return OrdinalWeekday{std::get<0>(*steps), std::get<2>(*steps), std::get<6>(*steps)};
}

ParseResult<OrdinalWeekday> ordinal_weekday_of_month(TextCursor& cursor) {
  return ordinal_weekday_of_month_with(cursor, plain_openings_at(cursor, opens(kOrdinalWords)));
}

}  // namespace datafala::locales::pt_br::detail
