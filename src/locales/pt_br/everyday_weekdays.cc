// The everyday rules that read a weekday, with the heuristics that tell a
// weekday from the ordinal or the common word it is spelt as ("segunda
// vez", "vou ter", "o dom"): what precedes the form, what follows it.
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {
namespace {

// Whether the weekday form [pos, end) is one end of a range of weekdays,
// "segunda a sexta" or "de segunda até sexta", which names no single day.
bool in_weekday_range(const Text& t, std::size_t pos, std::size_t end) {
  if (weekday_at(t, t.sep(t.any(t.sep(end), kRangeLinks)))) return true;
  const std::optional<WordBefore> link = word_before(t, pos);
  if (!link || !word_before_in(t, pos, kRangeLinks)) return false;
  std::optional<WordBefore> first = word_before(t, link->start);
  if (!first) return false;
  // "segunda-feira a sábado": the word before is "feira"; its weekday is
  // the word before the hyphen.
  if (first->start >= 2 && t[first->start - 1] == '-') {
    std::size_t start = first->start - 1;
    while (start > 0 && word_character_before(t.view(), start)) --start;
    first->start = start;
  }
  const std::optional<WeekdayForm> w = weekday_at(t, first->start);
  return w && w->end == first->end;
}

}  // namespace

// Whether what follows a weekday form at `end` leaves it a day: the end of
// the text or of a paragraph (a blank line), punctuation that ends a clause,
// a number ("sexta 10h"), or, for an ordinal form, a line break or a word
// that follows days in a sentence. For a form that is also a common word
// ("ter", "dom") a single line break is no end: text wrapped at a width
// breaks lines inside sentences ("pode ter\n mais").
bool followed_as_day(const Text& t, std::size_t end, Certainty certainty) {
  if (end >= t.size()) return true;
  const std::size_t run = folding::separators_at(t.view(), end);
  // "quinta-essência": a hyphen that joins a word makes a word of its own.
  if (t[end] == '-' && t.word_char(end + 1)) return false;
  const auto ends_clause = [&](std::size_t at) {
    const char c = t[at];
    if (c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':' || c == ')') return true;
    // Other marks ("[seg]", "<dom>", quotes) end a clause only for an ordinal form.
    return certainty == Certainty::Ordinal && !t.word_char(at);
  };
  if (run == 0) return !t.word_char(end) && ends_clause(end);
  const std::size_t next = end + run;
  if (next >= t.size()) return true;
  std::size_t line_feeds = 0;
  for (std::size_t i = end; i < next; ++i) line_feeds += t[i] == '\n';
  if (line_feeds >= 2 || (line_feeds == 1 && certainty == Certainty::Ordinal)) return true;
  if (!t.word_char(next)) return ends_clause(next);
  if (t.digit(next)) return true;
  return certainty == Certainty::Ordinal && t.any(next, kDayFollowers);
}

namespace {

// A day of the month after a weekday: "13", ", dia 25", ", 18 de março",
// " 20/12". The weekday then counts only where no month is given.
Pos weekday_date(const Text& t, std::size_t end, Weekday w, CalendarDay& out) {
  Pos p = t.sep(t.is(end, ',') ? end + 1 : end);
  const Pos dia = t.word(p, "dia");
  if (dia) p = t.sep(dia);
  unsigned day = 0;
  const Pos d = t.day_number(p, day, false);
  if (!d) return std::nullopt;
  out = CalendarDay{static_cast<std::uint8_t>(day)};
  out.weekday = static_cast<std::uint8_t>(w);
  if (const Pos tail = date_tail(t, d, out, true)) return tail;
  out.month = CalendarDay::kNoMonth;
  out.year = CalendarDay::kNoYear;
  if (t.word_char(d)) return std::nullopt;  // "13h"
  // A bare number must end the clause, or what follows it must be no noun
  // that it counts ("sexta 13 pessoas"); after "dia" it is a day.
  return dia || followed_as_day(t, *d, Certainty::Ordinal) ? d : std::nullopt;
}

// What follows a weekday to place it in the calendar week after or before:
// "que vem", "da semana que vem", "passada", "da semana passada".
std::optional<DayExpr> weekday_week(const Text& t, std::size_t end, Weekday w, Pos& out) {
  const Pos s = t.sep(end);
  if ((out = t.match(s, kNextWeekAfter))) return DayExpr(WeekdayOfNextWeek{w});
  if ((out = t.match(s, kLastWeekAfter))) return DayExpr(WeekdayOfLastWeek{w});
  if ((out = t.match(s, kPastAfter))) return DayExpr(LastWeekday{w});
  return std::nullopt;
}

}  // namespace

ParseResult<DayExpr> ordinal_weekday(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  std::uint8_t ordinal = 0;
  bool last = false;
  const Pos o = ordinal_or_last(t, pos, ordinal, last);
  if (!o) return backtrack();
  const std::optional<WeekdayForm> form = weekday_at(t, t.sep(o));  // "última 6ª" too
  if (!form) return backtrack();
  const Weekday w = form->weekday;
  const Pos after = t.sep(form->end);
  // "de março": in the reference date's year.
  unsigned month = 0;
  if (const Pos m = t.month(t.sep(t.word(after, "de")), month, true)) {
    const auto mo = static_cast<Month>(month - 1);
    if (last) return accept(cursor, m, LastWeekdayOfMonth{mo, w});
    return accept(cursor, m, OrdinalWeekdayOfMonth{mo, w, ordinal});
  }
  // "deste mês", "do mês que vem".
  std::uint8_t ahead = 0;
  if (const Pos r = t.match(after, kRelativeMonths, &ahead)) {
    return accept(cursor, r,
                  OrdinalWeekdayOfRelativeMonth{ahead, w, last ? OrdinalWeekdayOfRelativeMonth::kLast : ordinal});
  }
  // "último sábado": the latest before the reference date.
  if (last) return accept(cursor, form->end, LastWeekday{w});
  return backtrack();
}

ParseResult<DayExpr> weekday(TextCursor& cursor, std::uint32_t openings) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  // A demonstrative with its separator: this week's, as in the exact grammar.
  if ((openings & opens(kOpenDemonstrative)) != 0) {
    if (const Pos s = t.sep(t.match(pos, kDemonstratives))) {
      Weekday w{};
      if (const Pos e = t.match(s, kWeekdayNames, &w)) return accept(cursor, e, ThisWeekWeekday{w});
      return backtrack();
    }
  }
  if ((openings & (opens(kOpenWeekday) | opens(kOpenDigit))) == 0) return backtrack();
  const std::optional<WeekdayForm> form = t.digit(pos) ? numeric_weekday(t, pos) : weekday_at(t, pos);
  if (!form) return backtrack();
  Pos end;
  if (auto week = weekday_week(t, form->end, form->weekday, end)) {
    // "ter passado" is "to have passed".
    const bool verb = form->certainty == Certainty::Word && std::holds_alternative<LastWeekday>(*week);
    if (!verb) return accept(cursor, end, *week);
  }
  CalendarDay date{};
  if (const Pos e = weekday_date(t, form->end, form->weekday, date)) return accept(cursor, e, date);
  if (in_weekday_range(t, pos, form->end) || word_before_in(t, pos, kRecurringLeaders)) return backtrack();
  // An abbreviation is a common word too: "um dom.", "o sex.".
  const bool abbreviated = form->end - pos <= 4;
  if (form->certainty != Certainty::Day || abbreviated) {
    if (word_before_in(t, pos, kOrdinalLeaders)) return backtrack();
  }
  if (form->certainty != Certainty::Day && !followed_as_day(t, form->end, form->certainty)) return backtrack();
  return accept(cursor, form->end, ThisWeekWeekday{form->weekday});
}

ParseResult<DayExpr> next_week_weekday(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::optional<WeekdayForm> form = weekday_at(t, t.sep(t.match(cursor.position(), kNextWords)));
  if (!form) return backtrack();  // "próxima 4ª feira" too
  return accept(cursor, form->end, NextWeekWeekday{form->weekday});
}

}  // namespace datafala::locales::pt_br::detail::everyday
