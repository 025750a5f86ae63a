// The everyday rules that read a date written out: "17 de março", "17/3",
// "2015-08-12", "1º de maio", "o 3º dia de outubro", "set-23-2020", "dia
// 20", "próximo dia 20"; and "3 dias atrás", which opens with a number too.
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {
namespace {

// The marks that join numbers in a formula or a path.
constexpr std::string_view kFormulaMarks = "/=*+^\\";

// "2015/08/12", "2026-12-25", "2015.5.13": the year first, as ISO 8601
// writes it; the same mark twice.
Pos year_first(const Text& t, std::size_t pos, CalendarDay& out) {
  std::uint64_t year = 0;
  std::uint64_t month = 0;
  std::uint64_t day = 0;
  std::size_t n = 0;
  const Pos y = t.digits(pos, 4, year, &n);
  if (!y || n != 4 || year == 0) return std::nullopt;
  const char mark = t.peek(y);
  if (mark != '/' && mark != '-' && mark != '.') return std::nullopt;
  const Pos m = t.digits(t.mark(y, mark), 2, month);
  const Pos d = t.digits(t.mark(m, mark), 2, day);
  if (!d || t.word_char(d) || t.is(d, '/') || (t.is(d, mark) && t.digit(*d + 1))) return std::nullopt;
  const auto y32 = static_cast<std::int32_t>(year);
  if (!day_exists(static_cast<unsigned>(day), static_cast<unsigned>(month), y32)) return std::nullopt;
  out = CalendarDay{static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month), y32};
  return d;
}

}  // namespace

ParseResult<DayExpr> number_first(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  // "3 dias atrás", "3 dias úteis atrás", "dois dias depois de hoje".
  std::uint64_t count = 0;
  const Pos c = t.count(pos, count);
  std::uint8_t u = 0;
  if (Pos p = t.match(t.sep(c), kUnits, &u)) {
    auto unit = static_cast<PeriodUnit>(u);
    const Pos business = unit == PeriodUnit::Day ? t.match(t.sep(p), kBusiness) : std::nullopt;
    if (business) p = business;
    if (const Pos a = t.match(t.sep(p), kBackAfter)) {
      if (business) return accept(cursor, a, InNBusinessDays{count, true});
      return accept(cursor, a, RelativeOffset{count, unit, true});
    }
    std::int8_t from = 0;
    const Pos f = business ? std::nullopt : t.match(t.sep(p), kFromNamedDay, &from);
    if (!f) return backtrack();
    // From tomorrow or yesterday a count of days, or of weeks in days, is
    // one day more; months and years from then are no offset of ours.
    if (from == 2 || from == -2) {
      if (unit == PeriodUnit::Week && count <= (UINT64_MAX - 1) / 7) {
        count *= 7;
        unit = PeriodUnit::Day;
      }
      if (unit != PeriodUnit::Day || count == UINT64_MAX) return backtrack();
      ++count;
    }
    if (from > 0 && unit == PeriodUnit::Day) return accept(cursor, f, InNDays{count});
    return accept(cursor, f, RelativeOffset{count, unit, from < 0});
  }
  // "17 de março", "17/3", "1º de maio", "dezessete de março". A day in
  // words needs its month after "de", and "um" a month written in full:
  // "um de mar" is one of the sea.
  unsigned day = 0;
  Pos d;
  CalendarDay date{};
  Pos end;
  const bool digits = t.digit(pos);
  if (digits) {
    // Numbers joined to what comes before them by a slash or an operator
    // are a path, a formula or a version: "3/4/5/6", "=10/3", "logs/10/3".
    if (pos > 0 && kFormulaMarks.find(t[pos - 1]) != std::string_view::npos) return backtrack();
    if (word_before_in(t, pos, kVersionWords, true)) return backtrack();
    end = year_first(t, pos, date);
    if (!end) d = t.day_number(pos, day, false);
  } else if (ends_compound_number(t, pos)) {
    return backtrack();
  } else if (c) {
    unsigned month = 0;
    if ((count >= 2 && count <= 31) ||
        (count == 1 && t.word(pos, "um") && t.month(t.sep(t.then(c, "de")), month, false))) {
      d = c;
      day = static_cast<unsigned>(count);
    }
  } else if (const Pos f = t.match(pos, kFirstDay)) {
    d = f;
    day = 1;
  }
  if (d) {
    date = CalendarDay{static_cast<std::uint8_t>(day)};
    end = date_tail(t, d, date, digits);
  }
  if (!end || (digits && kFormulaMarks.find(t.peek(end)) != std::string_view::npos)) return backtrack();
  // "nota 9/10" is a score, and a bare 1/2, 1/3, 1/4, 2/3 or 3/4 a fraction.
  if (d && t.is(d, '/') && date.year == CalendarDay::kNoYear &&
      (word_before_in(t, pos, kScoreWords) || (date.day < date.month && date.month <= 4))) {
    return backtrack();
  }
  if (const Pos w = weekday_after_date(t, end, date)) end = w;
  return accept(cursor, end, date);
}

ParseResult<DayExpr> ordinal_day(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  // "3º dia", "terceiro dia", "vigésimo segundo": a ten alone or with its
  // unit needs no "dia" ("vigésimo segundo de junho"), but "segundo de
  // junho" is "according to June".
  std::uint64_t day = 0;
  Pos o;
  bool ten = false;
  if (t.digit(pos)) {
    const Pos n = t.digits(pos, 2, day);
    if (n) o = ordinal_indicator(t, *n);
  } else {
    if (ends_compound_number(t, pos)) return backtrack();
    std::uint8_t v = 0;
    o = t.match(pos, kOrdinalDays, &v);
    day = v;
    ten = v >= 10;
    std::uint8_t unit = 0;
    if (const Pos u = t.match(t.sep(o), kOrdinalDays, &unit); ten && u && unit < 10) {
      o = u;
      day += unit;
    }
  }
  if (!o || t.word_char(o) || day < 1 || day > 31) return backtrack();
  Pos at = t.then(o, "dia");
  if (!at && !ten) return backtrack();
  CalendarDay date{static_cast<std::uint8_t>(day)};
  Pos end = date_tail(t, at ? at : o, date, false);
  if (!end) return backtrack();
  if (const Pos w = weekday_after_date(t, end, date)) end = w;
  return accept(cursor, end, date);
}

ParseResult<DayExpr> month_first(TextCursor& cursor, std::uint32_t /*openings*/) {
  // "set-23-2020", "out/5/2021": only with the year, which leaves the
  // month no other place; "4/22" in digits is no date.
  const Text t{cursor.input()};
  Month m{};
  const Pos a = t.match(cursor.position(), kMonthAbbreviations, &m);
  const char mark = t.peek(a);
  if (mark != '-' && mark != '/') return backtrack();
  std::uint64_t day = 0;
  std::int32_t year = 0;
  const Pos d = t.digits(t.mark(a, mark), 2, day);
  const Pos y = t.year4(t.mark(d, mark), year);
  const auto month = static_cast<unsigned>(m) + 1;
  if (!y || t.is(y, mark) || t.is(y, '/') || !day_exists(static_cast<unsigned>(day), month, year)) return backtrack();
  return accept(cursor, y, CalendarDay{static_cast<std::uint8_t>(day), static_cast<std::uint8_t>(month), year});
}

ParseResult<DayExpr> day_of_month(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  Pos pos = cursor.position();
  // "próximo dia 20".
  if (const Pos n = t.match(pos, kNextWords)) {
    pos = t.sep(n);
    if (!pos) return backtrack();
  }
  // The day in digits or in words: "dia 20", "dia dezesseis", "dia
  // primeiro de março".
  unsigned day = 0;
  const Pos n = t.sep(t.word(pos, "dia"));
  const bool digits = t.digit(n);
  const Pos d = t.day_number(n, day, true);
  if (!d) return backtrack();
  CalendarDay date{static_cast<std::uint8_t>(day)};
  Pos end = date_tail(t, d, date, digits);
  if (!end) {
    if (t.word_char(d)) return backtrack();
    // A number word with no month must end the clause, and "dia" must be
    // no unit: "um dia dois amigos", "por dia uma vez".
    if (!digits && (!followed_as_day(t, *d, Certainty::Ordinal) || word_before_in(t, *pos, kDayUnitLeaders))) {
      return backtrack();
    }
    date = CalendarDay{static_cast<std::uint8_t>(day)};
    end = d;
  }
  if (const Pos w = weekday_after_date(t, end, date)) end = w;
  return accept(cursor, end, date);
}

}  // namespace datafala::locales::pt_br::detail::everyday
