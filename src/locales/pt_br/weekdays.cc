#include "../../lib/combinators/choice.h"
#include "../../lib/combinators/primitives.h"
#include "../../lib/combinators/sequence.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br {
namespace {

ParseResult<Unit> demonstrative(TextCursor& cursor) {
  return match_word(cursor, words::kDemonstratives);
}

ParseResult<Unit> next_word(TextCursor& cursor) {
  return match_word(cursor, words::kNextWords);
}

ParseResult<Unit> separator(TextCursor& cursor) { return word_separator(cursor); }

ParseResult<Unit> demonstrative_and_separator(TextCursor& cursor) {
  auto steps = sequence(cursor, demonstrative, separator);
  if (!steps) return fail(std::move(steps).error());
  return Unit{};
}

}  // namespace

ParseResult<Weekday> weekday_name(TextCursor& cursor) {
  return match_word(cursor, words::kWeekdayNames);
}

ParseResult<Weekday> this_week_weekday(TextCursor& cursor) {
  auto prefix = optional_step(cursor, demonstrative_and_separator);
  if (!prefix) return fail(std::move(prefix).error());
  return weekday_name(cursor);
}

ParseResult<Weekday> next_week_weekday(TextCursor& cursor) {
  auto steps = sequence(cursor, next_word, separator, weekday_name);
  if (!steps) return fail(std::move(steps).error());
  return std::get<2>(*steps);
}

}  // namespace datafala::locales::pt_br
