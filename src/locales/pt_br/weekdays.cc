/*
 * Reads a weekday of this week or the next. Each `_with` form goes on from openings already
 * matched at the cursor; its plain twin first matches just the tables that form consults.
 */
#include "../../lib/combinators/primitives.h"
#include "../../lib/combinators/sequence.h"
#include "../../lib/combinators/word_table.h"
#include "grammar.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {

ParseResult<Weekday> weekday_name(TextCursor& cursor) {
  return match_word(cursor, words::kWeekdayNames);
}

ParseResult<Weekday> this_week_weekday_with(TextCursor& cursor, const Openings& openings) {
  // The optional demonstrative, taken only with its separator.
  if (openings.has(kDemonstrativeWords)) {
    const std::size_t start = cursor.position();
    cursor.advance(openings.length[kDemonstrativeWords]);
    // Once the separator is taken the choice is final: "esta xyz" fails here without a second try
    // from the start.
    if (word_separator(cursor)) return weekday_name(cursor);
    // The weekday opening was matched at the start, so the cursor must return there before it is
    // taken.
    cursor.restore(start);
  }
  // The weekday from the start: what weekday_name would read there.
  return take_opening<kWeekdayWords>(cursor, openings, words::kWeekdayNames);
}

ParseResult<Weekday> this_week_weekday(TextCursor& cursor) {
  return this_week_weekday_with(cursor,
                           plain_openings_at(cursor, opens(kDemonstrativeWords) | opens(kWeekdayWords)));
}

ParseResult<Weekday> next_week_weekday_with(TextCursor& cursor, const Openings& openings) {
  const auto next_word = [&openings](TextCursor& c) {
    return take_opening<kNextWeekWords>(c, openings, words::kNextWords);
  };
  // Openings cover only the phrase's first word, so the weekday after the separator is matched
  // afresh.
  auto steps = sequence(cursor, next_word, word_separator, weekday_name);
  if (!steps) return fail(std::move(steps).error());
  return std::get<2>(*steps);
}

ParseResult<Weekday> next_week_weekday(TextCursor& cursor) {
  return next_week_weekday_with(cursor, plain_openings_at(cursor, opens(kNextWeekWords)));
}

}  // namespace datafala::locales::pt_br::detail
