// The rule bodies of the everyday pt-BR grammar (everyday_grammar.h).
//
// Every word is matched whole, folded (lib/folding.h): it must not be
// followed by a word character. A rule that fails returns a plain Backtrack
// and the entry puts the cursor back, so positions inside a failed rule
// matter to no one; each rule works on a local position and moves the
// cursor only when it succeeds.
#include <limits>
#include <optional>

#include "../../lib/calendar_date.h"
#include "../../lib/word_characters.h"
#include "everyday_grammar.h"

namespace datafala::locales::pt_br::detail::everyday {
namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Where `form` (lower case, with its accents) ends as a whole word at
// `pos`, or kNone. A form that ends in a full stop ("seg.") ends its word
// itself.
std::size_t whole_word(std::string_view text, std::size_t pos, std::string_view form) {
  if (pos >= text.size()) return kNone;
  const std::size_t n = folding::match_written(text, pos, form);
  if (n == 0) return kNone;
  if (form.back() != '.' && word_character_at(text, pos + n)) return kNone;
  return pos + n;
}

// The same for a folded word, whatever the text's accents.
std::size_t whole_folded(std::string_view text, std::size_t pos, std::string_view word) {
  if (pos >= text.size()) return kNone;
  const std::size_t n = folding::match_at(text, pos, word);
  if (n == 0 || word_character_at(text, pos + n)) return kNone;
  return pos + n;
}

// The first form of `table` that matches whole at `pos`: its end, and its
// value in `value`; kNone when none does.
template <class V, std::size_t N>
std::size_t match(std::string_view text, std::size_t pos, const FoldedTable<V, N>& table, V* value = nullptr,
                  std::size_t* form = nullptr) {
  if (pos >= text.size()) return kNone;
  const folding::Folded first = folding::fold_at(text, pos);
  const auto c = static_cast<unsigned char>(first.c);
  if (c == 0 || c >= 128 || table.bucket[c] == table.bucket[c + 1]) return kNone;
  // The second character, folded, turns most forms of the group away
  // before they are matched in full.
  char second = 0;
  if (const std::size_t at = pos + first.length; at < text.size()) {
    second = folding::separators_at(text, at) != 0 ? ' ' : folding::fold_at(text, at).c;
  }
  for (std::size_t k = table.bucket[c]; k < table.bucket[c + 1]; ++k) {
    const std::size_t i = table.by_first[k];
    const std::string_view folded = table.folded(i);
    if (folded.size() > 1 && folded[1] != second) continue;
    const std::size_t end = whole_word(text, pos, table.form(i));
    if (end != kNone) {
      if (value != nullptr) *value = table.values[i];
      if (form != nullptr) *form = i;
      return end;
    }
  }
  return kNone;
}

// Where a word of the folded set `words` ends as a whole word at `pos`,
// whatever the text's accents; kNone when none does.
template <std::size_t N>
std::size_t match_folded(std::string_view text, std::size_t pos, const FoldedTable<Unit, N>& words) {
  if (pos >= text.size()) return kNone;
  const auto c = static_cast<unsigned char>(folding::fold_at(text, pos).c);
  if (c == 0 || c >= 128) return kNone;
  for (std::size_t k = words.bucket[c]; k < words.bucket[c + 1]; ++k) {
    if (const std::size_t end = whole_folded(text, pos, words.folded(words.by_first[k])); end != kNone) return end;
  }
  return kNone;
}

template <std::size_t N>
bool any_of(std::string_view text, std::size_t pos, const FoldedTable<Unit, N>& words) {
  return match_folded(text, pos, words) != kNone;
}

// After a separator run: where the next word begins, or kNone.
std::size_t sep(std::string_view text, std::size_t pos) {
  if (pos == kNone || pos >= text.size()) return kNone;
  const std::size_t n = folding::separators_at(text, pos);
  return n == 0 ? kNone : pos + n;
}

bool is_digit(std::string_view text, std::size_t pos) {
  return pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
}

// A run of 1 to `max_digits` ASCII digits at `pos`, not followed by
// another digit: its value and end.
std::size_t digits(std::string_view text, std::size_t pos, std::size_t max_digits, std::uint64_t& value,
                   std::size_t* count = nullptr) {
  std::size_t end = pos;
  value = 0;
  while (end < text.size() && is_digit(text, end)) {
    if (end - pos == max_digits) return kNone;
    value = value * 10 + static_cast<std::uint64_t>(text[end] - '0');
    ++end;
  }
  if (end == pos) return kNone;
  if (count != nullptr) *count = end - pos;
  return end;
}

// A count in digits or in words ("3", "vinte e um", "duas"), whole.
std::size_t count_at(std::string_view text, std::size_t pos, std::uint64_t& value) {
  if (pos == kNone) return kNone;
  if (is_digit(text, pos)) {
    const std::size_t end = digits(text, pos, 19, value);
    if (end == kNone || word_character_at(text, end)) return kNone;
    return end;
  }
  std::uint8_t v = 0;
  const std::size_t end = match(text, pos, kNumberWords, &v);
  if (end == kNone) return kNone;
  value = v;
  if (is_ten(v)) {
    // "vinte e um": a unit joined by "e".
    const std::size_t e = sep(text, end);
    const std::size_t u = e == kNone ? kNone : sep(text, whole_word(text, e, "e"));
    std::uint8_t unit = 0;
    if (u != kNone) {
      if (const std::size_t ue = match(text, u, kNumberWords, &unit); ue != kNone && unit < 10) {
        value = v + unit;
        return ue;
      }
    }
  }
  return end;
  return kNone;
}

bool day_exists(unsigned day, unsigned month, std::int32_t year) {
  if (month < 1 || month > 12 || day < 1) return false;
  // Without a year, any year: 29 February exists.
  return day <= days_in_month(year == CalendarDay::kNoYear ? 2000 : year, month);
}

// "1º", "1o", "1°": the day written as an ordinal.
std::size_t ordinal_indicator(std::string_view text, std::size_t pos) {
  if (pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xC2 &&
      (static_cast<unsigned char>(text[pos + 1]) == 0xBA || static_cast<unsigned char>(text[pos + 1]) == 0xB0)) {
    return pos + 2;
  }
  if (pos < text.size() && (text[pos] == 'o' || text[pos] == 'O')) return pos + 1;
  return kNone;
}

// A day of the month at `pos`, 1 to 31: digits ("17", "1º") or, with
// `words`, a number word or "primeiro".
std::size_t day_number(std::string_view text, std::size_t pos, unsigned& day, bool words) {
  if (pos == kNone || pos >= text.size()) return kNone;
  std::uint64_t v = 0;
  std::size_t end = kNone;
  if (is_digit(text, pos)) {
    end = digits(text, pos, 2, v);
    if (end == kNone) return kNone;
    if (v == 1) {
      if (const std::size_t o = ordinal_indicator(text, end); o != kNone && !word_character_at(text, o)) end = o;
    }
  } else if (words) {
    std::uint8_t first = 0;
    if (const std::size_t e = match(text, pos, kFirstDay, &first); e != kNone) {
      v = first;
      end = e;
    } else {
      end = count_at(text, pos, v);
    }
  }
  if (end == kNone || v < 1 || v > 31) return kNone;
  day = static_cast<unsigned>(v);
  return end;
}

// A year of four digits ("2025").
std::size_t year4(std::string_view text, std::size_t pos, std::int32_t& year) {
  if (pos == kNone) return kNone;
  std::uint64_t v = 0;
  std::size_t n = 0;
  const std::size_t end = digits(text, pos, 4, v, &n);
  if (end == kNone || n != 4 || word_character_at(text, end)) return kNone;
  year = static_cast<std::int32_t>(v);
  return year >= 1 ? end : kNone;
}

// Two-digit years: 00 to 69 are 2000 to 2069, 70 to 99 are 1970 to 1999.
std::int32_t two_digit_year(std::uint64_t yy) {
  return static_cast<std::int32_t>(yy < 70 ? 2000 + yy : 1900 + yy);
}

// A month name, as the exact grammar has them. Without the linking "de",
// only a full name or an abbreviation with its full stop ("17 março",
// "17 mar."), so that "17 mar" (the sea) is no date.
std::size_t month_at(std::string_view text, std::size_t pos, unsigned& month, bool linked) {
  Month m{};
  const std::size_t end = match(text, pos, kMonthNames, &m);
  if (end == kNone) return kNone;
  if (!linked && end - pos <= 3) return kNone;
  month = static_cast<unsigned>(m) + 1;
  return end;
}

// What follows a day number to make a date: "de março [de 2025]", "março",
// "/3[/2025]", "-03-2025", ".03.2025". `digits_day` says the day was
// written in digits (the numeric forms need it).
std::size_t date_tail(std::string_view text, std::size_t pos, CalendarDay& out, bool digits_day) {
  if (pos == kNone) return kNone;
  // Numeric: the separator right after the day.
  if (digits_day && pos < text.size() && (text[pos] == '/' || text[pos] == '-' || text[pos] == '.')) {
    const char mark = text[pos];
    std::uint64_t month = 0;
    std::size_t end = digits(text, pos + 1, 2, month);
    if (end == kNone) return kNone;
    std::int32_t year = CalendarDay::kNoYear;
    if (end + 1 < text.size() && text[end] == mark && is_digit(text, end + 1)) {
      std::uint64_t y = 0;
      std::size_t n = 0;
      const std::size_t year_end = digits(text, end + 1, 4, y, &n);
      if (year_end == kNone) return kNone;
      if (n == 4) {
        year = static_cast<std::int32_t>(y);
      } else if (n == 2 && mark == '/') {
        year = two_digit_year(y);
      } else {
        return kNone;
      }
      end = year_end;
    } else if (mark != '/') {
      return kNone;  // "10-12", "3.5": a range or a number, not a date
    }
    if (word_character_at(text, end) || (end < text.size() && (text[end] == '/' || text[end] == mark))) {
      return kNone;
    }
    if ((year != CalendarDay::kNoYear && year < 1) || !day_exists(out.day, static_cast<unsigned>(month), year)) {
      return kNone;
    }
    out.month = static_cast<std::uint8_t>(month);
    out.year = year;
    return end;
  }
  const std::size_t word = sep(text, pos);
  if (word == kNone) return kNone;
  unsigned month = 0;
  std::size_t end = kNone;
  if (const std::size_t de = whole_word(text, word, "de"); de != kNone) {
    end = month_at(text, sep(text, de), month, true);
  } else {
    end = month_at(text, word, month, false);
  }
  if (end == kNone) return kNone;
  std::int32_t year = CalendarDay::kNoYear;
  // "de 2025" after the month.
  if (const std::size_t s = sep(text, end); s != kNone) {
    if (const std::size_t de = whole_word(text, s, "de"); de != kNone) {
      if (const std::size_t y = year4(text, sep(text, de), year); y != kNone) end = y;
    }
  }
  if (!day_exists(out.day, month, year)) return kNone;
  out.month = static_cast<std::uint8_t>(month);
  out.year = year;
  return end;
}

template <class T>
ParseResult<DayExpr> accept(TextCursor& cursor, std::size_t end, T value) {
  cursor.restore(end);
  return DayExpr(value);
}

// --- Weekdays -------------------------------------------------------------

// How sure a weekday form is to name a day on its own.
enum class Certainty : std::uint8_t {
  Day,        // "sexta-feira", "sábado", "seg.": always a day
  Ordinal,    // "segunda", "sexta", "2ª": also an ordinal
  Word,       // "ter", "dom", "sex": also a common word
};

struct WeekdayForm {
  Weekday weekday;
  Certainty certainty;
  std::size_t end;
};

// "2ª", "6a", "3ª feira", "6ª-feira": 2 is Monday, 6 Friday.
std::optional<WeekdayForm> numeric_weekday(std::string_view text, std::size_t pos) {
  if (!is_digit(text, pos) || text[pos] < '2' || text[pos] > '6') return std::nullopt;
  std::size_t end = pos + 1;
  if (end + 1 < text.size() && static_cast<unsigned char>(text[end]) == 0xC2 &&
      static_cast<unsigned char>(text[end + 1]) == 0xAA) {
    end += 2;
  } else if (end < text.size() && (text[end] == 'a' || text[end] == 'A')) {
    end += 1;
  } else {
    return std::nullopt;
  }
  const auto weekday = static_cast<Weekday>(text[pos] - '2');
  if (end < text.size() && text[end] == '-') {
    if (const std::size_t f = whole_word(text, end + 1, "feira"); f != kNone) return WeekdayForm{weekday, Certainty::Day, f};
  }
  if (const std::size_t s = sep(text, end); s != kNone) {
    if (const std::size_t f = whole_word(text, s, "feira"); f != kNone) return WeekdayForm{weekday, Certainty::Day, f};
  }
  if (word_character_at(text, end)) return std::nullopt;
  return WeekdayForm{weekday, Certainty::Ordinal, end};
}

// How sure the folded weekday form `form` is to name a day on its own.
constexpr Certainty certainty_of(std::string_view form) {
  if (form.back() == '.' || form.find("feira") != std::string_view::npos) return Certainty::Day;
  if (form == "segunda" || form == "quarta" || form == "quinta" || form == "sexta") return Certainty::Ordinal;
  return form.size() <= 3 ? Certainty::Word : Certainty::Day;
}

std::optional<WeekdayForm> weekday_at(std::string_view text, std::size_t pos) {
  if (pos == kNone) return std::nullopt;
  if (auto numeric = numeric_weekday(text, pos)) return numeric;
  std::size_t form = 0;
  Weekday w{};
  const std::size_t end = match(text, pos, kWeekdayNames, &w, &form);
  if (end == kNone) return std::nullopt;
  return WeekdayForm{w, certainty_of(kWeekdayNames.folded(form)), end};
}

// The word that ends just before `pos` past a run of spaces, tabs or
// no-break spaces: [start, end) of it, or none when no such run or word
// precedes `pos` (a line break or punctuation ends a clause).
struct WordBefore {
  std::size_t start;
  std::size_t end;
};

std::optional<WordBefore> word_before(std::string_view text, std::size_t pos) {
  std::size_t p = pos;
  while (p > 0) {
    const auto b = static_cast<unsigned char>(text[p - 1]);
    if (b == ' ' || b == '\t') {
      --p;
    } else if (b == 0xA0 && p >= 2 && static_cast<unsigned char>(text[p - 2]) == 0xC2) {
      p -= 2;
    } else {
      break;
    }
  }
  if (p == pos) return std::nullopt;
  std::size_t start = p;
  while (start > 0 && word_character_before(text, start)) {
    --start;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  }
  if (start == p || p - start > 16) return std::nullopt;
  return WordBefore{start, p};
}

template <std::size_t N>
bool word_before_in(std::string_view text, std::size_t pos, const FoldedTable<Unit, N>& words) {
  const std::optional<WordBefore> w = word_before(text, pos);
  return w && match_folded(text, w->start, words) == w->end;
}

// Whether the weekday form [pos, end) is one end of a range of weekdays,
// "segunda a sexta" or "de segunda até sexta", which names no single day.
bool in_weekday_range(std::string_view text, std::size_t pos, std::size_t end) {
  if (const std::size_t e = match_folded(text, sep(text, end), kRangeLinks); e != kNone && weekday_at(text, sep(text, e))) {
    return true;
  }
  const std::optional<WordBefore> link = word_before(text, pos);
  if (!link || !word_before_in(text, pos, kRangeLinks)) return false;
  std::optional<WordBefore> first = word_before(text, link->start);
  if (!first) return false;
  // "segunda-feira a sábado": the word before is "feira"; its weekday is
  // the word before the hyphen.
  if (first->start >= 2 && text[first->start - 1] == '-') {
    std::size_t start = first->start - 1;
    while (start > 0 && word_character_before(text, start)) --start;
    first->start = start;
  }
  const std::optional<WeekdayForm> w = weekday_at(text, first->start);
  return w && w->end == first->end;
}

// Whether what follows a weekday form at `end` leaves it a day: the end of
// the text or of a paragraph (a blank line), punctuation that ends a clause,
// a number ("sexta 10h"), or, for an ordinal form, a line break or a word
// that follows days in a sentence. For a form that is also a common word
// ("ter", "dom") a single line break is no end: text wrapped at a width
// breaks lines inside sentences ("pode ter\n mais").
bool followed_as_day(std::string_view text, std::size_t end, Certainty certainty) {
  if (end >= text.size()) return true;
  const std::size_t run = folding::separators_at(text, end);
  // "quinta-essência": a hyphen that joins a word makes a word of its own.
  if (text[end] == '-' && word_character_at(text, end + 1)) return false;
  const auto ends_clause = [&](std::size_t at) {
    const char c = text[at];
    if (c == '.' || c == ',' || c == '!' || c == '?' || c == ';' || c == ':' || c == ')') return true;
    // Other marks ("[seg]", "<dom>", quotes) end a clause only for an ordinal form.
    return certainty == Certainty::Ordinal && !word_character_at(text, at);
  };
  if (run == 0) return !word_character_at(text, end) && ends_clause(end);
  const std::size_t next = end + run;
  if (next >= text.size()) return true;
  std::size_t line_feeds = 0;
  for (std::size_t i = end; i < next; ++i) line_feeds += text[i] == '\n';
  if (line_feeds >= 2 || (line_feeds == 1 && certainty == Certainty::Ordinal)) return true;
  if (!word_character_at(text, next)) return ends_clause(next);
  if (is_digit(text, next)) return true;
  return certainty == Certainty::Ordinal && any_of(text, next, kDayFollowers);
}

// A day of the month after a weekday: "13", ", dia 25", ", 18 de março",
// " 20/12". The weekday then counts only where no month is given.
std::size_t weekday_date(std::string_view text, std::size_t end, Weekday w, CalendarDay& out) {
  std::size_t p = end;
  if (p < text.size() && text[p] == ',') ++p;
  p = sep(text, p);
  if (p == kNone) return kNone;
  const std::size_t dia = whole_word(text, p, "dia");
  if (dia != kNone) p = sep(text, dia);
  unsigned day = 0;
  const std::size_t d = day_number(text, p, day, false);
  if (d == kNone) return kNone;
  out = CalendarDay{static_cast<std::uint8_t>(day)};
  out.weekday = static_cast<std::uint8_t>(w);
  if (const std::size_t t = date_tail(text, d, out, true); t != kNone) return t;
  out.month = CalendarDay::kNoMonth;
  out.year = CalendarDay::kNoYear;
  if (word_character_at(text, d)) return kNone;  // "13h"
  // A bare number must end the clause, or what follows it must be no noun
  // that it counts ("sexta 13 pessoas"); after "dia" it is a day.
  return dia != kNone || followed_as_day(text, d, Certainty::Ordinal) ? d : kNone;
}

// What follows a weekday to place it in the calendar week after or before:
// "que vem", "da semana que vem", "passada", "da semana passada".
std::optional<DayExpr> weekday_week(std::string_view text, std::size_t end, Weekday w, std::size_t& out) {
  const std::size_t s = sep(text, end);
  if (s == kNone) return std::nullopt;
  if (const std::size_t e = match(text, s, kNextWeekAfter); e != kNone) {
    out = e;
    return DayExpr(WeekdayOfNextWeek{w});
  }
  if (const std::size_t e = match(text, s, kLastWeekAfter); e != kNone) {
    out = e;
    return DayExpr(WeekdayOfLastWeek{w});
  }
  if (const std::size_t e = match(text, s, kPastAfter); e != kNone) {
    out = e;
    return DayExpr(LastWeekday{w});
  }
  return std::nullopt;
}

}  // namespace

// --- Rules ----------------------------------------------------------------

ParseResult<DayExpr> named_day(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  const std::size_t pos = cursor.position();
  NamedDay day{};
  const std::size_t end = match(text, pos, kNamedDays, &day);
  if (end == kNone) return backtrack();
  // "próximo dia 20" is a day of the month, not tomorrow.
  if (whole_word(text, pos, "pr\u00f3ximo dia") == end) {
    unsigned d = 0;
    if (day_number(text, sep(text, end), d, true) != kNone) return backtrack();
  }
  return accept(cursor, end, day);
}

ParseResult<DayExpr> past_named_day(TextCursor& cursor, std::uint32_t /*openings*/) {
  std::uint8_t back = 0;
  const std::size_t end = match(cursor.input(), cursor.position(), kPastDays, &back);
  if (end == kNone) return backtrack();
  return accept(cursor, end, static_cast<PastNamedDay>(back));
}

namespace {

// count sep unit: "3 dias", "duas semanas", "um mês".
std::size_t period(std::string_view text, std::size_t pos, std::uint64_t& count, PeriodUnit& unit) {
  const std::size_t c = count_at(text, pos, count);
  std::uint8_t u = 0;
  const std::size_t end = c == kNone ? kNone : match(text, sep(text, c), kUnits, &u);
  if (end == kNone) return kNone;
  unit = static_cast<PeriodUnit>(u);
  return end;
}

DayExpr offset(std::uint64_t count, PeriodUnit unit, bool back) {
  if (unit == PeriodUnit::Day && !back) return InNDays{count};
  return RelativeOffset{count, unit, back};
}

}  // namespace

ParseResult<DayExpr> period_ahead(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  const std::size_t opening = match(text, cursor.position(), kForwardWords);
  if (opening == kNone) return backtrack();
  std::uint64_t count = 0;
  PeriodUnit unit{};
  const std::size_t end = period(text, sep(text, opening), count, unit);
  if (end == kNone) return backtrack();
  if (unit == PeriodUnit::Day) {
    if (const std::size_t b = match(text, sep(text, end), kBusiness); b != kNone) {
      return accept(cursor, b, InNBusinessDays{count});
    }
  }
  return accept(cursor, end, offset(count, unit, false));
}

ParseResult<DayExpr> period_back(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  const std::size_t opening = match(text, cursor.position(), kBackWords);
  if (opening == kNone) return backtrack();
  std::uint64_t count = 0;
  PeriodUnit unit{};
  std::size_t end = period(text, sep(text, opening), count, unit);
  if (end == kNone) return backtrack();
  // "há 3 dias atrás" says it twice.
  if (const std::size_t a = match(text, sep(text, end), kBackAfter); a != kNone) end = a;
  return accept(cursor, end, RelativeOffset{count, unit, true});
}

ParseResult<DayExpr> number_first(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  const std::size_t pos = cursor.position();
  // "3 dias atrás".
  std::uint64_t count = 0;
  const std::size_t c = count_at(text, pos, count);
  if (c != kNone) {
    std::uint8_t u = 0;
    if (const std::size_t p = match(text, sep(text, c), kUnits, &u); p != kNone) {
      if (const std::size_t a = match(text, sep(text, p), kBackAfter); a != kNone) {
        return accept(cursor, a, RelativeOffset{count, static_cast<PeriodUnit>(u), true});
      }
      return backtrack();
    }
  }
  // "17 de março", "17/3", "1º de maio", "dezessete de março". A day in
  // words needs its month after "de"; "um" there is the article.
  unsigned day = 0;
  std::size_t d = kNone;
  if (is_digit(text, pos)) {
    d = day_number(text, pos, day, false);
  } else if (c != kNone) {
    if (count >= 2 && count <= 31) {
      d = c;
      day = static_cast<unsigned>(count);
    }
  } else if (const std::size_t f = match(text, pos, kFirstDay); f != kNone) {
    d = f;
    day = 1;
  }
  if (d == kNone) return backtrack();
  CalendarDay date{static_cast<std::uint8_t>(day)};
  const bool in_digits = is_digit(text, pos);
  const std::size_t end = date_tail(text, d, date, in_digits);
  if (end == kNone) return backtrack();
  // "nota 9/10" is a score, and a bare 1/2, 1/3, 1/4, 2/3 or 3/4 a fraction.
  if (text[d] == '/' && date.year == CalendarDay::kNoYear &&
      (word_before_in(text, pos, kScoreWords) || (date.day < date.month && date.month <= 4))) {
    return backtrack();
  }
  return accept(cursor, end, date);
}

ParseResult<DayExpr> ordinal_weekday(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  const std::size_t pos = cursor.position();
  std::uint8_t ordinal = 0;
  bool last = false;
  std::size_t o = match(text, pos, kOrdinals, &ordinal);
  if (o == kNone) {
    o = match(text, pos, kLastWords);
    if (o == kNone) return backtrack();
    last = true;
  }
  const std::size_t s = sep(text, o);
  if (s == kNone) return backtrack();
  const std::optional<WeekdayForm> form = weekday_at(text, s);  // "última 6ª" too
  if (!form) return backtrack();
  const Weekday w = form->weekday;
  const std::size_t we = form->end;
  const std::size_t after = sep(text, we);
  if (after != kNone) {
    // "de março": in the reference date's year.
    if (const std::size_t de = whole_word(text, after, "de"); de != kNone) {
      unsigned month = 0;
      if (const std::size_t m = month_at(text, sep(text, de), month, true); m != kNone) {
        const auto mo = static_cast<Month>(month - 1);
        if (last) return accept(cursor, m, LastWeekdayOfMonth{mo, w});
        return accept(cursor, m, OrdinalWeekdayOfMonth{mo, w, ordinal});
      }
    }
    // "deste mês", "do mês que vem".
    std::uint8_t ahead = 0;
    if (const std::size_t r = match(text, after, kRelativeMonths, &ahead); r != kNone) {
      return accept(cursor, r,
                    OrdinalWeekdayOfRelativeMonth{ahead, w, last ? OrdinalWeekdayOfRelativeMonth::kLast : ordinal});
    }
  }
  // "último sábado": the latest before the reference date.
  if (last) return accept(cursor, we, LastWeekday{w});
  return backtrack();
}

ParseResult<DayExpr> weekday(TextCursor& cursor, std::uint32_t openings) {
  const std::string_view text = cursor.input();
  const std::size_t pos = cursor.position();
  // A demonstrative with its separator: this week's, as in the exact grammar.
  if ((openings & opens(kOpenDemonstrative)) == 0) {
    // No demonstrative here.
  } else if (const std::size_t d = match(text, pos, kDemonstratives); d != kNone) {
    if (const std::size_t s = sep(text, d); s != kNone) {
      Weekday w{};
      if (const std::size_t e = match(text, s, kWeekdayNames, &w); e != kNone) {
        return accept(cursor, e, ThisWeekWeekday{w});
      }
      return backtrack();
    }
  }
  if ((openings & (opens(kOpenWeekday) | opens(kOpenDigit))) == 0) return backtrack();
  const std::optional<WeekdayForm> form = is_digit(text, pos) ? numeric_weekday(text, pos) : weekday_at(text, pos);
  if (!form) return backtrack();
  std::size_t end = form->end;
  if (auto week = weekday_week(text, form->end, form->weekday, end)) {
    // "ter passado" is "to have passed".
    const bool verb = form->certainty == Certainty::Word && std::holds_alternative<LastWeekday>(*week);
    if (!verb) return accept(cursor, end, *week);
  }
  CalendarDay date{};
  if (const std::size_t e = weekday_date(text, form->end, form->weekday, date); e != kNone) {
    return accept(cursor, e, date);
  }
  if (in_weekday_range(text, pos, form->end) || word_before_in(text, pos, kRecurringLeaders)) return backtrack();
  // An abbreviation is a common word too: "um dom.", "o sex.".
  const bool abbreviated = form->end - pos <= 4;
  if (form->certainty != Certainty::Day || abbreviated) {
    if (word_before_in(text, pos, kOrdinalLeaders)) return backtrack();
  }
  if (form->certainty != Certainty::Day && !followed_as_day(text, form->end, form->certainty)) return backtrack();
  return accept(cursor, form->end, ThisWeekWeekday{form->weekday});
}

ParseResult<DayExpr> next_week_weekday(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  const std::size_t n = match(text, cursor.position(), kNextWords);
  if (n == kNone) return backtrack();
  const std::optional<WeekdayForm> form = weekday_at(text, sep(text, n));  // "próxima 4ª feira" too
  if (!form) return backtrack();
  return accept(cursor, form->end, NextWeekWeekday{form->weekday});
}

ParseResult<DayExpr> day_of_month(TextCursor& cursor, std::uint32_t /*openings*/) {
  const std::string_view text = cursor.input();
  std::size_t pos = cursor.position();
  // "próximo dia 20".
  if (const std::size_t n = match(text, pos, kNextWords); n != kNone) {
    pos = sep(text, n);
    if (pos == kNone) return backtrack();
  }
  const std::size_t dia = whole_word(text, pos, "dia");
  if (dia == kNone) return backtrack();
  const std::size_t s = sep(text, dia);
  unsigned day = 0;
  const std::size_t d = day_number(text, s, day, false);
  if (d == kNone) return backtrack();
  CalendarDay date{static_cast<std::uint8_t>(day)};
  if (const std::size_t t = date_tail(text, d, date, true); t != kNone) return accept(cursor, t, date);
  date = CalendarDay{static_cast<std::uint8_t>(day)};
  if (word_character_at(text, d)) return backtrack();
  return accept(cursor, d, date);
}

}  // namespace datafala::locales::pt_br::detail::everyday
