// The everyday rules that read a date written out: "17 de março", "17/3",
// "1º de maio", "dia 20", "próximo dia 20"; and "3 dias atrás", which opens
// with a number too.
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {

ParseResult<DayExpr> number_first(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  // "3 dias atrás".
  std::uint64_t count = 0;
  const Pos c = t.count(pos, count);
  std::uint8_t u = 0;
  if (const Pos p = t.match(t.sep(c), kUnits, &u)) {
    if (const Pos a = t.match(t.sep(p), kBackAfter)) {
      return accept(cursor, a, RelativeOffset{count, static_cast<PeriodUnit>(u), true});
    }
    return backtrack();
  }
  // "17 de março", "17/3", "1º de maio", "dezessete de março". A day in
  // words needs its month after "de"; "um" there is the article.
  unsigned day = 0;
  Pos d;
  if (t.digit(pos)) {
    d = t.day_number(pos, day, false);
  } else if (c) {
    if (count >= 2 && count <= 31) {
      d = c;
      day = static_cast<unsigned>(count);
    }
  } else if (const Pos f = t.match(pos, kFirstDay)) {
    d = f;
    day = 1;
  }
  if (!d) return backtrack();
  CalendarDay date{static_cast<std::uint8_t>(day)};
  const Pos end = date_tail(t, d, date, t.digit(pos));
  if (!end) return backtrack();
  // "nota 9/10" is a score, and a bare 1/2, 1/3, 1/4, 2/3 or 3/4 a fraction.
  if (t.is(d, '/') && date.year == CalendarDay::kNoYear &&
      (word_before_in(t, pos, kScoreWords) || (date.day < date.month && date.month <= 4))) {
    return backtrack();
  }
  return accept(cursor, end, date);
}

ParseResult<DayExpr> day_of_month(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  Pos pos = cursor.position();
  // "próximo dia 20".
  if (const Pos n = t.match(pos, kNextWords)) {
    pos = t.sep(n);
    if (!pos) return backtrack();
  }
  unsigned day = 0;
  const Pos d = t.day_number(t.sep(t.word(pos, "dia")), day, false);
  if (!d) return backtrack();
  CalendarDay date{static_cast<std::uint8_t>(day)};
  if (const Pos end = date_tail(t, d, date, true)) return accept(cursor, end, date);
  if (t.word_char(d)) return backtrack();
  return accept(cursor, d, CalendarDay{static_cast<std::uint8_t>(day)});
}

}  // namespace datafala::locales::pt_br::detail::everyday
