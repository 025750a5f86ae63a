// The everyday rules that read a weekday, with the heuristics that tell a
// weekday from the ordinal or the common word it is spelt as ("segunda
// vez", "vou ter", "o dom"): what precedes the form, what follows it.
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {
namespace {

// Whether the weekday form [pos, end) is one end of a range of weekdays,
// "segunda a sexta" or "de segunda até sexta", which names no single day.
bool in_weekday_range(const Text& t, std::size_t pos, std::size_t end, std::uint32_t before) {
  const Pos next = t.sep(end);
  if ((roles_at(t, next) & kRoleRangeLink) != 0 && weekday_at(t, t.sep(t.any(next, kRangeLinks)))) return true;
  if ((before & kRoleRangeLink) == 0) return false;
  const std::optional<WordBefore> link = word_before(t, pos);
  if (!link) return false;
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

// Whether the weekday form at `pos` begins a line right below a line that
// holds one weekday form alone: a column of weekday codes ("seg" / "ter" /
// "qua"), the headings of a table, not days.
bool below_weekday_row(const Text& t, std::size_t pos) {
  std::size_t p = pos;
  while (p > 0 && (t[p - 1] == ' ' || t[p - 1] == '\t')) --p;
  if (p == 0 || t[p - 1] != '\n') return false;
  std::size_t end = p - 1;
  if (end > 0 && t[end - 1] == '\r') --end;
  while (end > 0 && (t[end - 1] == ' ' || t[end - 1] == '\t')) --end;
  std::size_t start = end;
  while (start > 0 && end - start < 16 && t[start - 1] != '\n') --start;
  if (start > 0 && t[start - 1] != '\n') return false;  // a longer line
  while (start < end && (t[start] == ' ' || t[start] == '\t')) ++start;
  const std::optional<WeekdayForm> w = weekday_at(t, start);
  return w && w->end == end;
}

// Whether the word at `pos` is chat laughter: "kkk", "kkkkk", "haha",
// "rsrs", "hehehe", in any case.
bool laughter_at(const Text& t, std::size_t pos) {
  std::size_t end = pos;
  while (end < t.size() && ((t[end] >= 'a' && t[end] <= 'z') || (t[end] >= 'A' && t[end] <= 'Z'))) ++end;
  const std::size_t n = end - pos;
  if (n < 3 || t.word_char(end)) return false;
  const auto lower = [&t](std::size_t i) { return static_cast<char>(t[i] | 0x20); };
  bool all_k = true;
  for (std::size_t i = pos; i < end; ++i) all_k = all_k && lower(i) == 'k';
  if (all_k) return true;
  // A syllable twice or more: "ha", "he", "rs".
  const char a = lower(pos), b = lower(pos + 1);
  const bool syllable = (a == 'h' && (b == 'a' || b == 'e')) || (a == 'r' && b == 's');
  if (!syllable || n % 2 != 0) return false;
  for (std::size_t i = pos; i < end; i += 2) {
    if (lower(i) != a || lower(i + 1) != b) return false;
  }
  return true;
}

}  // namespace

// A number on the next line of a table or of wrapped prose is no end;
// the rest is as everyday_steps.h says.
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
  // A number on the next line is the next row of a table ("seg" / "12"),
  // or the next line of wrapped prose ("vou ter" / "10 anos").
  if (t.digit(next)) return line_feeds == 0;
  return certainty == Certainty::Ordinal && ((roles_at(t, next) & kRoleDayFollower) != 0 || laughter_at(t, next));
}

// A weekday after a date: ", sexta", " sexta-feira", " (sexta)". A form
// that is also a common word needs the comma or the parentheses, and every
// form the end of the clause or a word that follows days.
Pos weekday_after_date(const Text& t, Pos end, CalendarDay& date) {
  if (!end) return std::nullopt;
  const bool comma = t.is(end, ',');
  const std::size_t from = comma ? *end + 1 : *end;
  const Pos s = t.sep(from);
  if (!s) return std::nullopt;
  for (std::size_t i = from; i < *s; ++i) {
    if (t[i] == '\n') return std::nullopt;  // the next row, or the next line
  }
  const bool parenthesis = t.is(s, '(');
  const std::optional<WeekdayForm> w = weekday_at(t, parenthesis ? Pos(*s + 1) : s);
  if (!w) return std::nullopt;
  Pos after;
  if (parenthesis) {
    after = t.mark(w->end, ')');
  } else if (w->certainty != Certainty::Word || comma) {
    const Certainty as = w->certainty == Certainty::Word ? Certainty::Word : Certainty::Ordinal;
    if (followed_as_day(t, w->end, as) && !weekday_at(t, t.sep(t.any(t.sep(w->end), kRangeLinks)))) {
      after = w->end;
    }
  }
  if (!after) return std::nullopt;
  date.weekday = static_cast<std::uint8_t>(w->weekday);
  return after;
}

namespace {

// A day of the month after the weekday [start, end): "13", ", dia 25",
// ", 18 de março", " 20/12". The weekday then counts only where no month is given.
Pos weekday_date(const Text& t, std::size_t start, std::size_t end, Weekday w, CalendarDay& out) {
  const std::size_t after = t.is(end, ',') ? end + 1 : end;
  Pos p = t.sep(after);
  const Pos dia = t.word(p, "dia");
  if (dia) p = t.sep(dia);
  // After "dia" the day may be in words: "dia primeiro de março", "dia
  // vinte e cinco".
  unsigned day = 0;
  const bool digits = t.digit(p);
  const Pos d = t.day_number(p, day, dia.has_value());
  if (!d || crosses_row(t, start, after, *d)) return std::nullopt;
  // "sexta 10:00" is a time.
  if (t.is(d, ':') && t.digit(*d + 1)) return std::nullopt;
  out = CalendarDay{static_cast<std::uint8_t>(day)};
  out.weekday = static_cast<std::uint8_t>(w);
  if (const Pos tail = date_tail(t, d, out, digits)) return tail;
  out.month = CalendarDay::kNoMonth;
  out.year = CalendarDay::kNoYear;
  if (t.word_char(d)) return std::nullopt;  // "13h"
  // A bare number must end the clause, or what follows it must be no noun
  // that it counts ("sexta 13 pessoas"); after "dia" a number in digits is
  // a day.
  return (dia && digits) || followed_as_day(t, *d, Certainty::Ordinal) ? d : std::nullopt;
}

// What follows a weekday to place it in the calendar week after, before or
// its own: "que vem", "da semana que vem", "passada", "da semana passada",
// "da última semana", "desta semana".
std::optional<DayExpr> weekday_week(const Text& t, std::size_t end, Weekday w, Pos& out) {
  const Pos s = t.sep(end);
  if ((roles_at(t, s) & kRoleWeekAfter) == 0) return std::nullopt;
  if ((out = t.match(s, kNextWeekAfter))) return DayExpr(WeekdayOfNextWeek{w});
  if ((out = t.match(s, kLastWeekAfter))) return DayExpr(WeekdayOfLastWeek{w});
  if ((out = t.match(s, kThisWeekAfter))) return DayExpr(WeekdayOfThisWeek{w});
  if ((out = t.match(s, kPastAfter))) return DayExpr(LastWeekday{w});
  return std::nullopt;
}

// Whether the "passado" or "passada" after the weekday form that ends at
// `end` agrees with the day's name: sábado and domingo are masculine, the
// -feira days feminine.
bool past_agrees(const Text& t, std::size_t end, Weekday w) {
  const bool masculine = w == Weekday::Saturday || w == Weekday::Sunday;
  return t.then(end, masculine ? "passado" : "passada").has_value();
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
  const std::uint32_t before = roles_before(t, pos);
  Pos end;
  if (auto week = weekday_week(t, form->end, form->weekday, end)) {
    // "ter passado" is "to have passed" and "o dom passado" a gift: an
    // abbreviation that is also a word takes "passado" only in its day's
    // gender ("sáb passado", "seg passada") and after no article.
    const bool word_past = form->certainty == Certainty::Word && std::holds_alternative<LastWeekday>(*week);
    if (!word_past || (past_agrees(t, form->end, form->weekday) && (before & kRoleOrdinalLeader) == 0)) {
      return accept(cursor, end, *week);
    }
  }
  CalendarDay date{};
  if (const Pos e = weekday_date(t, pos, form->end, form->weekday, date)) return accept(cursor, e, date);
  if (in_weekday_range(t, pos, form->end, before) || (before & kRoleRecurring) != 0) return backtrack();
  // An abbreviation is a common word too: "um dom.", "o sex.". Joined to a
  // word by a dot or a slash it is part of that word: "km/seg.",
  // "servidor.dom", "dom.br".
  const bool abbreviated = form->end - pos <= 4;
  if (form->certainty != Certainty::Day || abbreviated) {
    if ((before & kRoleOrdinalLeader) != 0) return backtrack();
  }
  if (abbreviated && (joined_to_word_before(t, pos) || (t[form->end - 1] == '.' && t.word_char(form->end)))) {
    return backtrack();
  }
  // After the article "a", an ordinal that a comma follows is still one:
  // "a primeira e a segunda, nesta ordem"; "até a segunda," is a day.
  if (form->certainty == Certainty::Ordinal && t.is(form->end, ',') && (before & kRoleArticleA) != 0) {
    const std::optional<WordBefore> a = word_before(t, pos);
    if (!word_before_in(t, a->start, kUntilWords)) return backtrack();
  }
  if (form->certainty != Certainty::Day && !followed_as_day(t, form->end, form->certainty)) return backtrack();
  if (form->certainty == Certainty::Word && below_weekday_row(t, pos)) return backtrack();
  return accept(cursor, form->end, ThisWeekWeekday{form->weekday});
}

ParseResult<DayExpr> next_week_weekday(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::optional<WeekdayForm> form = weekday_at(t, t.sep(t.match(cursor.position(), kNextWords)));
  if (!form) return backtrack();  // "próxima 4ª feira" too
  return accept(cursor, form->end, NextWeekWeekday{form->weekday});
}

}  // namespace datafala::locales::pt_br::detail::everyday
