// The everyday rules that name more than a day: weeks, weekends, months,
// quarters, semesters and years, counted from the reference day ("semana
// que vem", "este mês") or named ("em março", "segundo trimestre de
// 2025"); parts of a month ("primeira quinzena", "fim de março"); the next
// or last N days ("nos próximos 3 dias"); and ranges of dates said ("de 10
// a 15 de março", "de março a maio").
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {
namespace {

// "de 2025" after a word: a year of four digits.
Pos year_after(const Text& t, Pos at, std::int32_t& year) {
  return t.year4(t.sep(t.then(at, words::kMonthLink)), year);
}

// Which month, after a part of it: "de março [de 2025]", "do mês que vem",
// "deste mês", "do mês".
Pos month_ref(const Text& t, Pos at, MonthRef& out) {
  unsigned month = 0;
  if (Pos m = t.month(t.sep(t.word(at, words::kMonthLink)), month, true)) {
    out = MonthRef{0, static_cast<std::uint8_t>(month), CalendarDay::kNoYear};
    if (const Pos y = year_after(t, m, out.year)) m = y;
    return m;
  }
  std::uint8_t ahead = 0;
  std::size_t form = 0;
  if (const Pos r = t.match(at, kRelativeMonths, &ahead, &form)) {
    // "do mês" alone is the month under way, or the next where its part has
    // passed; "deste mês" is this one.
    out = MonthRef{static_cast<std::int8_t>(ahead), 0, CalendarDay::kNoYear, kRelativeMonths.folded(form) == "do mes"};
    return r;
  }
  return std::nullopt;
}

// Whether a period that ends at `end` goes on to what it is a part of, and
// that is not the calendar's year: "o segundo semestre do curso",
// "primeiro trimestre da gravidez", "primeira quinzena de trabalho".
bool part_of_something_else(const Text& t, Pos end) {
  const Pos thing = t.sep(t.any(t.sep(end), kOfWords));
  return thing && !t.word(thing, "ano");
}

ParseResult<DayExpr> weekend_phrase(TextCursor& cursor, const Text& t, Pos weekend) {
  const Pos s = t.sep(weekend);
  if (const Pos b = t.match(s, kUnitBack)) return accept(cursor, b, RelativePeriod{Grain::Weekend, -1});
  if (const Pos a = t.match(s, kUnitAhead)) return accept(cursor, a, RelativePeriod{Grain::Weekend, 0, true});
  return accept(cursor, weekend, RelativePeriod{Grain::Weekend, 0});
}

// One end of a range of days: "10", "10/03", "10 de março", "dia 10".
Pos range_end(const Text& t, Pos at, CalendarDay& out, bool& after_day_word) {
  Pos p = at;
  if (const Pos d = t.word(at, words::kDayWord)) {
    p = t.sep(d);
    after_day_word = true;
  }
  unsigned day = 0;
  const Pos d = t.day_number(p, day, false);
  if (!d) return std::nullopt;
  out = CalendarDay{static_cast<std::uint8_t>(day)};
  if (const Pos tail = date_tail(t, d, out, true)) return tail;
  out = CalendarDay{static_cast<std::uint8_t>(day)};
  if (t.word_char(d)) return std::nullopt;
  return d;
}

// Whether `first` to `last` reads as a range (in order or not, which
// resolution tells): the first end takes the last's month where it has
// none, and may have a year only where the last has one.
bool range_ends(const CalendarDay& first, const CalendarDay& last) {
  if (first.month == CalendarDay::kNoMonth) {
    return day_exists(first.day, last.month == CalendarDay::kNoMonth ? 1 : last.month, last.year);
  }
  return last.month != CalendarDay::kNoMonth &&
         (first.year == CalendarDay::kNoYear || last.year != CalendarDay::kNoYear);
}

}  // namespace

ParseResult<DayExpr> rolling_period(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  bool back = false;
  std::uint64_t count = 0;
  std::uint8_t unit = 0;
  const Pos end = t.match(t.sep(t.count(t.sep(t.match(cursor.position(), kRollingWords, &back)), count)), kUnits,
                          &unit);
  if (!end) return backtrack();
  return accept(cursor, end, RollingPeriod{count, static_cast<PeriodUnit>(unit), back});
}

ParseResult<DayExpr> date_range(TextCursor& cursor, std::uint32_t openings) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  if ((openings & opens(kOpenMonth)) != 0) {
    // "março a maio [de 2025]".
    unsigned first = 0;
    unsigned last = 0;
    if (Pos end = t.month(t.sep(t.match(t.sep(t.month(pos, first, false)), kRangeTo)), last, false)) {
      MonthRange range{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(last)};
      if (const Pos y = year_after(t, end, range.year)) end = y;
      return accept(cursor, end, range);
    }
  }
  CalendarDay first{};
  CalendarDay last{};
  bool first_day_word = false;
  bool last_day_word = false;
  // "entre 10 e 15 de março"; "de 10 a 15", "10 até 15".
  const Pos between = (openings & opens(kOpenBetween)) != 0 ? t.sep(t.match(pos, kBetweenWords)) : std::nullopt;
  const Pos f = range_end(t, between ? between : Pos(pos), first, first_day_word);
  const Pos link = between ? t.match(t.sep(f), kRangeAnd) : t.match(t.sep(f), kRangeTo);
  const Pos end = range_end(t, t.sep(link), last, last_day_word);
  if (!end) return backtrack();
  // Without a month the ends are days of a month only when both say "dia":
  // "de 10 a 15 pessoas" is a count.
  if (last.month == CalendarDay::kNoMonth && !(first_day_word && last_day_word)) return backtrack();
  if (!range_ends(first, last)) return backtrack();
  return accept(cursor, end, DateRange{first, last});
}

ParseResult<DayExpr> ordinal_period(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  std::uint8_t ordinal = 0;
  bool last = false;
  const Pos o = ordinal_or_last(t, pos, ordinal, last);
  if (!o) return backtrack();
  const Pos s = t.sep(o);
  if (!s) return backtrack();
  Grain grain{};
  if (Pos u = t.match(s, kPeriodUnits, &grain); u && !last) {
    // "segundo trimestre [de 2025]", "primeiro semestre".
    const std::uint8_t units = grain == Grain::Quarter ? 4 : grain == Grain::Semester ? 2 : 0;
    if (ordinal >= units) return backtrack();
    NamedPeriod named{grain, static_cast<std::uint8_t>(ordinal + 1)};
    if (const Pos y = year_after(t, u, named.year)) {
      u = y;
    } else if (part_of_something_else(t, u)) {
      return backtrack();
    }
    return accept(cursor, u, named);
  }
  if (Pos q = t.match(s, kFortnight); q && !last && ordinal < 2) {
    // "primeira quinzena [de março]": of this month when none is said.
    PartOfMonth part{MonthRef{}, static_cast<std::uint8_t>(ordinal == 0 ? 1 : 16),
                     static_cast<std::uint8_t>(ordinal == 0 ? 15 : PartOfMonth::kEnd)};
    if (const Pos m = month_ref(t, t.sep(q), part.month)) {
      q = m;
    } else if (part_of_something_else(t, q)) {
      return backtrack();
    }
    return accept(cursor, q, part);
  }
  // "primeiro fim de semana de setembro", "último fim de semana do mês".
  MonthRef month{};
  if (const Pos m = month_ref(t, t.sep(t.match(s, kWeekendWords)), month)) {
    return accept(cursor, m, WeekendOfMonth{month, last ? WeekendOfMonth::kLast : ordinal});
  }
  return backtrack();
}

ParseResult<DayExpr> period(TextCursor& cursor, std::uint32_t openings) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  // "esta semana", "neste mês", "próximo trimestre", "este fim de semana",
  // "próximo fds".
  bool next = false;
  Pos lead;
  if ((openings & (opens(kOpenDemonstrative) | opens(kOpenInThis))) != 0) {
    lead = t.match(pos, kDemonstratives);
    if (!lead) lead = t.match(pos, kInThisWords);
  }
  if (!lead && (openings & opens(kOpenNext)) != 0) {
    lead = t.match(pos, kNextWords);
    next = lead.has_value();
  }
  if (lead) {
    const Pos s = t.sep(lead);
    Grain grain{};
    if (const Pos u = t.match(s, kPeriodUnits, &grain)) return accept(cursor, u, RelativePeriod{grain, next ? 1 : 0});
    if (const Pos w = t.match(s, kWeekendWords)) return accept(cursor, w, RelativePeriod{Grain::Weekend, 0, next});
    return backtrack();
  }
  if ((openings & (opens(kOpenUnit) | opens(kOpenWeekend))) != 0) {
    // "fim de semana [passado | que vem]".
    if (const Pos w = t.match(pos, kWeekendWords)) return weekend_phrase(cursor, t, w);
    Grain grain{};
    if (const Pos u = t.match(pos, kPeriodUnits, &grain)) {
      // "semana que vem", "mês passado", "ano de 2025", "mês de março".
      const Pos s = t.sep(u);
      if (const Pos a = t.match(s, kUnitAhead)) return accept(cursor, a, RelativePeriod{grain, 1});
      if (const Pos b = t.match(s, kUnitBack)) return accept(cursor, b, RelativePeriod{grain, -1});
      std::int32_t year = CalendarDay::kNoYear;
      if (grain == Grain::Year) {
        if (const Pos y = year_after(t, u, year)) return accept(cursor, y, NamedPeriod{Grain::Year, 1, year});
      }
      unsigned month = 0;
      if (grain == Grain::Month) {
        if (Pos m = t.month(t.sep(t.then(u, words::kMonthLink)), month, true)) {
          if (const Pos y = year_after(t, m, year)) m = y;
          return accept(cursor, m, NamedPeriod{Grain::Month, static_cast<std::uint8_t>(month), year});
        }
      }
      return backtrack();
    }
    // "fim de março", "início do mês que vem".
    MonthPart part{};
    MonthRef month{};
    if (const Pos m = month_ref(t, t.sep(t.match(pos, kMonthParts, &part)), month)) {
      return accept(cursor, m, PartOfMonth{month, part.first, part.last});
    }
  }
  std::int32_t year = CalendarDay::kNoYear;
  unsigned month = 0;
  if ((openings & opens(kOpenForward)) != 0) {
    // "em março [de 2025]"; "em 2025" where a clause goes on as after a
    // date, not where a noun follows ("em 2025 metros").
    const Pos s = t.sep(t.word(pos, "em"));
    if (Pos m = t.month(s, month, false)) {
      if (const Pos y = year_after(t, m, year)) m = y;
      return accept(cursor, m, NamedPeriod{Grain::Month, static_cast<std::uint8_t>(month), year});
    }
    if (const Pos y = t.year4(s, year); y && followed_as_day(t, *y, Certainty::Ordinal)) {
      return accept(cursor, y, NamedPeriod{Grain::Year, 1, year});
    }
  }
  if ((openings & opens(kOpenMonth)) != 0) {
    // "março de 2025".
    if (const Pos y = year_after(t, t.month(pos, month, false), year)) {
      return accept(cursor, y, NamedPeriod{Grain::Month, static_cast<std::uint8_t>(month), year});
    }
  }
  return backtrack();
}

}  // namespace datafala::locales::pt_br::detail::everyday
