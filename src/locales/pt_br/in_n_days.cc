#include "../../lib/combinators/choice.h"
#include "../../lib/combinators/primitives.h"
#include "../../lib/combinators/sequence.h"
#include "../../lib/combinators/word_table.h"
#include "grammar.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br::detail {
namespace {

// digit_run read in base 10. A value above 2^64 - 1 fails with a cause and
// the cursor back on the first digit; the number words are tried next.
ParseResult<std::uint64_t> digit_count(TextCursor& cursor) {
  const std::size_t start = cursor.position();
  auto digits = digit_run(cursor);
  if (!digits) return fail(std::move(digits).error());
  std::uint64_t value = 0;
  if (!decimal_u64(*digits, value)) {
    cursor.restore(start);
    return fail(ParseFailure::backtrack().with_cause(Cause{"number too large for a day count"}));
  }
  return value;
}

ParseResult<std::uint64_t> number_word(TextCursor& cursor) {
  return match_word(cursor, words::kNumberWords);
}

}  // namespace

ParseResult<std::uint64_t> day_count(TextCursor& cursor) {
  // The choice keeps the failure of its last alternative, a number word,
  // so an overflow's cause never leaves this rule.
  return ordered_choice(cursor, digit_count, number_word);
}

ParseResult<std::uint64_t> in_n_days_with(TextCursor& cursor, const Openings& openings) {
  const auto opening_word = [&openings](TextCursor& c) {
    return take_opening<kInNDaysWords>(c, openings, words::kInNDaysOpenings);
  };
  auto steps = sequence(cursor, opening_word, word_separator, day_count, word_separator,
                        Literal{words::kDayWord}, Optional{Literal{words::kPluralMark}});
  if (!steps) return fail(std::move(steps).error());
  return std::get<2>(*steps);
}

ParseResult<std::uint64_t> in_n_days(TextCursor& cursor) {
  return in_n_days_with(cursor, plain_openings_at(cursor, opens(kInNDaysWords)));
}

}  // namespace datafala::locales::pt_br::detail
