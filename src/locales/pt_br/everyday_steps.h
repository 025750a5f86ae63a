// everyday_steps.h: the steps the everyday rules are written in.
//
// A rule reads a text as a sequence of steps from a position: a word whole,
// a word of a table, a separator run, a count. Each step takes the position
// where the last one left off and gives where it ends, or nothing when it
// does not match; a step given nothing gives nothing, so a rule chains its
// steps and tests once, where a choice is made:
//
//   const Text t{cursor.input()};
//   Pos end = t.match(t.sep(t.word(pos, "de")), kMonthNames, &month);
//   if (!end) return backtrack();
//
// Every word is matched whole and folded (lib/folding.h): in any case, with
// its accents or without them, and not followed by a word character. A
// rule that fails leaves the cursor alone: rules work on positions and move
// the cursor only when they succeed.
#pragma once

#ifndef DATAFALA_PT_BR_INTERNALS
#error "this header is internal to the pt-BR grammar (target datafala_pt_br); use locales/get_locale.h"
#endif

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "../../lib/calendar_date.h"
#include "../../lib/day_expr.h"
#include "../../lib/folding.h"
#include "../../lib/parse_failure.h"
#include "../../lib/text_cursor.h"
#include "../../lib/word_characters.h"
#include "everyday_words.h"

namespace datafala::locales::pt_br::detail::everyday {

// A position in the text, or none where a step did not match.
using Pos = std::optional<std::size_t>;

class Text {
 public:
  explicit constexpr Text(std::string_view text) : text_(text) {}

  std::string_view view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  char operator[](std::size_t i) const { return text_[i]; }
  unsigned char byte(std::size_t i) const { return static_cast<unsigned char>(text_[i]); }
  // The byte at `at`, or 0 past the end (or for none).
  char peek(Pos at) const { return at && *at < text_.size() ? text_[*at] : '\0'; }
  bool is(Pos at, char c) const { return at && *at < text_.size() && text_[*at] == c; }

  bool word_char(Pos at) const { return at && word_character_at(text_, *at); }
  bool digit(Pos at) const { return at && *at < text_.size() && text_[*at] >= '0' && text_[*at] <= '9'; }

  // After a separator run: where the next word begins.
  Pos sep(Pos at) const {
    if (!at || *at >= text_.size()) return std::nullopt;
    const std::size_t n = folding::separators_at(text_, *at);
    if (n == 0) return std::nullopt;
    return *at + n;
  }

  // The byte `c` itself, as a mark between digits ("17/3").
  Pos mark(Pos at, char c) const { return is(at, c) ? Pos(*at + 1) : std::nullopt; }

  // `form` (lower case, with its accents) whole at `at`. A form that ends
  // in a full stop ("seg.") ends its word itself.
  Pos word(Pos at, std::string_view form) const {
    if (!at || *at >= text_.size()) return std::nullopt;
    const std::size_t n = folding::match_written(text_, *at, form);
    if (n == 0) return std::nullopt;
    if (form.back() != '.' && word_character_at(text_, *at + n)) return std::nullopt;
    return *at + n;
  }

  // The same for a folded word, whatever the text's accents.
  Pos folded(Pos at, std::string_view word) const {
    if (!at || *at >= text_.size()) return std::nullopt;
    const std::size_t n = folding::match_at(text_, *at, word);
    if (n == 0 || word_character_at(text_, *at + n)) return std::nullopt;
    return *at + n;
  }

  // A separator run, then `form`: the next word.
  Pos then(Pos at, std::string_view form) const { return word(sep(at), form); }

  // The first form of `table` that matches whole at `at`; its value in
  // `value`, its index in `form`.
  template <class V, std::size_t N>
  Pos match(Pos at, const FoldedTable<V, N>& table, V* value = nullptr, std::size_t* form = nullptr) const {
    if (!at || *at >= text_.size()) return std::nullopt;
    const std::size_t pos = *at;
    const folding::Folded first = folding::fold_at(text_, pos);
    const auto c = static_cast<unsigned char>(first.c);
    if (c == 0 || c >= 128 || table.bucket[c] == table.bucket[c + 1]) return std::nullopt;
    // The second character, folded, turns most forms of the group away
    // before they are matched in full.
    char second = 0;
    if (const std::size_t next = pos + first.length; next < text_.size()) {
      second = folding::separators_at(text_, next) != 0 ? ' ' : folding::fold_at(text_, next).c;
    }
    for (std::size_t k = table.bucket[c]; k < table.bucket[c + 1]; ++k) {
      const std::size_t i = table.by_first[k];
      const std::string_view f = table.folded(i);
      if (f.size() > 1 && f[1] != second) continue;
      if (const Pos end = word(pos, table.form(i))) {
        if (value != nullptr) *value = table.values[i];
        if (form != nullptr) *form = i;
        return end;
      }
    }
    return std::nullopt;
  }

  // A word of the folded set `words`, whatever the text's accents.
  template <class V, std::size_t N>
  Pos any(Pos at, const FoldedTable<V, N>& words) const {
    if (!at || *at >= text_.size()) return std::nullopt;
    const auto c = static_cast<unsigned char>(folding::fold_at(text_, *at).c);
    if (c == 0 || c >= 128) return std::nullopt;
    for (std::size_t k = words.bucket[c]; k < words.bucket[c + 1]; ++k) {
      if (const Pos end = folded(at, words.folded(words.by_first[k]))) return end;
    }
    return std::nullopt;
  }

  // A run of 1 to `max_digits` ASCII digits, not followed by another digit:
  // its value, and how many digits in `count`. Up to 20 digits, a value
  // that does not fit 64 bits is none.
  Pos digits(Pos at, std::size_t max_digits, std::uint64_t& value, std::size_t* count = nullptr) const {
    if (!at) return std::nullopt;
    std::size_t end = *at;
    value = 0;
    while (digit(end)) {
      if (end - *at == max_digits) return std::nullopt;
      const auto d = static_cast<std::uint64_t>(text_[end] - '0');
      if (value > (UINT64_MAX - d) / 10) return std::nullopt;
      value = value * 10 + d;
      ++end;
    }
    if (end == *at) return std::nullopt;
    if (count != nullptr) *count = end - *at;
    return end;
  }

  // A count in digits, whole ("3", up to 2^64 - 1), or in words ("vinte e
  // um", "duas").
  Pos count(Pos at, std::uint64_t& value) const;

  // A day of the month, 1 to 31: digits ("17", "1º") or, with `words`, a
  // number word or "primeiro".
  Pos day_number(Pos at, unsigned& day, bool words) const;

  // A month name. Without the linking "de" (`linked`), only a full name or
  // an abbreviation with its full stop ("17 março", "17 mar."), so that
  // "17 mar" (the sea) is no date.
  Pos month(Pos at, unsigned& month, bool linked) const;

  // A year of four digits ("2025"), whole; `year` is left alone when none.
  Pos year4(Pos at, std::int32_t& year) const;

 private:
  std::string_view text_;
};

// The indicator of an ordinal in digits at `pos`: "1º", "3o", "1°".
Pos ordinal_indicator(const Text& t, std::size_t pos);

inline bool day_exists(unsigned day, unsigned month, std::int32_t year) {
  if (month < 1 || month > 12 || day < 1) return false;
  // Without a year, any year: 29 February exists.
  return day <= days_in_month(year == CalendarDay::kNoYear ? 2000 : year, month);
}

// Two-digit years: 00 to 69 are 2000 to 2069, 70 to 99 are 1970 to 1999.
constexpr std::int32_t two_digit_year(std::uint64_t yy) {
  return static_cast<std::int32_t>(yy < 70 ? 2000 + yy : 1900 + yy);
}

template <class T>
ParseResult<DayExpr> accept(TextCursor& cursor, Pos end, T value) {
  cursor.restore(*end);
  return DayExpr(value);
}

// The word that ends just before `pos` past a run of spaces, tabs or
// no-break spaces: [start, end) of it, or none when no such run or word
// precedes `pos` (a line break or punctuation ends a clause).
struct WordBefore {
  std::size_t start;
  std::size_t end;
};
// With `across_lines`, line breaks are passed over too: the word that
// names what a number is may end the line above ("Seção\n 18.12.10").
std::optional<WordBefore> word_before(const Text& t, std::size_t pos, bool across_lines = false);

template <class V, std::size_t N>
bool word_before_in(const Text& t, std::size_t pos, const FoldedTable<V, N>& words, bool across_lines = false) {
  const std::optional<WordBefore> w = word_before(t, pos, across_lines);
  return w && t.any(w->start, words) == w->end;
}

// --- Roles ----------------------------------------------------------------

// The word sets that the rules test the words around a weekday against, a
// bit each: the word is folded and looked up once, and each test is then a
// bit test, not a scan of a table. A bit stands for the whole set: a word
// has it when the set's `any` matches it whole, or when it is the first
// word of one of the set's phrases (kRoleWeekAfter).
enum Role : std::uint32_t {
  kRoleDayFollower = 1u << 0,    // kDayFollowers
  kRoleOrdinalLeader = 1u << 1,  // kOrdinalLeaders
  kRoleRecurring = 1u << 2,      // kRecurringLeaders
  kRoleRangeLink = 1u << 3,      // kRangeLinks
  kRoleArticleA = 1u << 4,       // kArticleA
  kRoleWeekAfter = 1u << 5,      // begins "que vem", "da semana passada", "desta semana", "passada"
};

// The roles of the word that begins at `at`, whole; 0 where none begins.
std::uint32_t roles_at(const Text& t, Pos at);

// The roles of the word before `pos` as word_before finds it, 0 where none.
std::uint32_t roles_before(const Text& t, std::size_t pos);

// Whether a phrase that goes from the word [start, end) past a line break
// to a word that ends at `next_end` runs across the end of a table row
// written one value a line ("seg" / "12" / "ter" / "13"): the word stands
// alone on its line below another, or the next word alone on its own.
bool crosses_row(const Text& t, std::size_t start, std::size_t end, std::size_t next_end);

// Whether the byte before `pos` joins what begins there to the word before
// it: a dot or a slash right after a word character ("km/seg.",
// "servidor.dom").
bool joined_to_word_before(const Text& t, std::size_t pos);

// Whether the number word at `pos` ends a compound that begins before it,
// "trinta e um", "trigésimo primeiro": where the whole names no day
// ("trinta e um de fevereiro"), its last word alone names none either.
bool ends_compound_number(const Text& t, std::size_t pos);

// --- Shared by the families ---------------------------------------------

// How sure a weekday form is to name a day on its own.
enum class Certainty : std::uint8_t {
  Day,      // "sexta-feira", "sábado", "seg.": always a day
  Ordinal,  // "segunda", "sexta", "2ª": also an ordinal
  Word,     // "ter", "dom", "sex": also a common word
};

struct WeekdayForm {
  Weekday weekday;
  Certainty certainty;
  std::size_t end;
};

// The form of kWeekdayNames that t.match would take at `at`, found by the
// folded word there instead of a scan of the table.
Pos match_weekday_name(const Text& t, Pos at, Weekday& weekday, std::size_t& form);

// A weekday in words or as "2ª", "6a", "3ª feira".
std::optional<WeekdayForm> weekday_at(const Text& t, Pos at);
std::optional<WeekdayForm> numeric_weekday(const Text& t, Pos at);

// An ordinal ("primeira", "segundo": `ordinal` from 0) or "último",
// "última" (`last`), as the first word of a phrase.
Pos ordinal_or_last(const Text& t, std::size_t pos, std::uint8_t& ordinal, bool& last);

// Whether what follows a form at `end` leaves it a day (or a year): the end
// of the text or of a paragraph, punctuation that ends a clause, a number
// on the same line, or, for an ordinal form, a line break or a word that
// follows days in a sentence ("sexta a gente se vê", "em 2025 ela volta").
bool followed_as_day(const Text& t, std::size_t end, Certainty certainty);

// A weekday after a date that ends at `end`, into `date`: "12 de setembro
// de 2014, sexta", "20/12 (sexta)". Where it ends.
Pos weekday_after_date(const Text& t, Pos end, CalendarDay& date);

// What follows a day number to make a date: "de março [de 2025]", "de
// março de 92", "março, 2016", "novembro 1982", "/3[/2025]", "-03-2025",
// ".03.14", "/set/2020", "-Out". `digits_day` says the day was written in
// digits (the numeric forms need it).
Pos date_tail(const Text& t, Pos at, CalendarDay& out, bool digits_day);

}  // namespace datafala::locales::pt_br::detail::everyday
