// The steps of everyday_steps.h that read more than a word, and the
// readings that several families share: weekdays and the tail of a date.
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {

Pos Text::count(Pos at, std::uint64_t& value) const {
  if (!at) return std::nullopt;
  if (digit(at)) {
    // Leading zeros are no limit: "em 0003 dias".
    const Pos end = digits(at, SIZE_MAX, value);
    if (!end || word_char(end)) return std::nullopt;
    return end;
  }
  std::uint8_t v = 0;
  const Pos end = match(at, kNumberWords, &v);
  if (!end) return std::nullopt;
  value = v;
  if (is_ten(v)) {
    // "vinte e um": a unit joined by "e".
    std::uint8_t unit = 0;
    if (const Pos u = match(sep(then(end, "e")), kNumberWords, &unit); u && unit < 10) {
      value = v + unit;
      return u;
    }
  }
  return end;
}

Pos ordinal_indicator(const Text& t, std::size_t pos) {
  if (pos + 1 < t.size() && t.byte(pos) == 0xC2 && (t.byte(pos + 1) == 0xBA || t.byte(pos + 1) == 0xB0)) {
    return pos + 2;
  }
  if (t.is(pos, 'o') || t.is(pos, 'O')) return pos + 1;
  return std::nullopt;
}

Pos Text::day_number(Pos at, unsigned& day, bool words) const {
  if (!at || *at >= size()) return std::nullopt;
  std::uint64_t v = 0;
  Pos end;
  if (digit(at)) {
    end = digits(at, 2, v);
    if (!end) return std::nullopt;
    if (v == 1) {
      if (const Pos o = ordinal_indicator(*this, *end); o && !word_char(o)) end = o;
    }
  } else if (words) {
    std::uint8_t first = 0;
    if (const Pos e = match(at, kFirstDay, &first)) {
      v = first;
      end = e;
    } else {
      end = count(at, v);
    }
  }
  if (!end || v < 1 || v > 31) return std::nullopt;
  day = static_cast<unsigned>(v);
  return end;
}

Pos Text::year4(Pos at, std::int32_t& year) const {
  std::uint64_t v = 0;
  std::size_t n = 0;
  const Pos end = digits(at, 4, v, &n);
  if (!end || n != 4 || word_char(end) || v < 1) return std::nullopt;
  year = static_cast<std::int32_t>(v);
  return end;
}

Pos Text::month(Pos at, unsigned& month, bool linked) const {
  Month m{};
  const Pos end = match(at, kMonthNames, &m);
  if (!end) return std::nullopt;
  if (!linked && *end - *at <= 3) return std::nullopt;
  month = static_cast<unsigned>(m) + 1;
  return end;
}

std::optional<WordBefore> word_before(const Text& t, std::size_t pos, bool across_lines) {
  std::size_t p = pos;
  while (p > 0) {
    const unsigned char b = t.byte(p - 1);
    if (b == ' ' || b == '\t' || (across_lines && (b == '\n' || b == '\r'))) {
      --p;
    } else if (b == 0xA0 && p >= 2 && t.byte(p - 2) == 0xC2) {
      p -= 2;
    } else {
      break;
    }
  }
  if (p == pos) return std::nullopt;
  std::size_t start = p;
  while (start > 0 && word_character_before(t.view(), start)) {
    --start;
    while (start > 0 && (t.byte(start) & 0xC0) == 0x80) --start;
  }
  if (start == p || p - start > 16) return std::nullopt;
  return WordBefore{start, p};
}

namespace {

// The role words, folded, in an open-addressed table by a hash of their
// bytes. No role word is longer than kLongestRoleWord bytes.
constexpr std::size_t kLongestRoleWord = 12;
constexpr std::size_t kRoleSlots = 256;

constexpr std::uint32_t role_hash(const char* w, std::size_t n) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(w[i])) * 16777619u;
  return h;
}

struct RoleTable {
  struct Slot {
    std::array<char, kLongestRoleWord> word{};
    std::uint8_t size = 0;  // 0: empty
    std::uint32_t roles = 0;
  };
  std::array<Slot, kRoleSlots> slots{};

  constexpr void add(std::string_view word, std::uint32_t role) {
    if (word.size() > kLongestRoleWord) throw "a role word is longer than kLongestRoleWord: raise it";
    for (std::size_t i = role_hash(word.data(), word.size()) % kRoleSlots;; i = (i + 1) % kRoleSlots) {
      Slot& s = slots[i];
      if (s.size == 0) {
        for (std::size_t k = 0; k < word.size(); ++k) s.word[k] = word[k];
        s.size = static_cast<std::uint8_t>(word.size());
      }
      if (std::string_view(s.word.data(), s.size) == word) {
        s.roles |= role;
        return;
      }
    }
  }
  // The forms of a word set; each set's forms of more than one word begin
  // with one of its forms of one ("a gente" and "a"), so that the bit is
  // the set's `any` exactly.
  template <std::size_t N>
  constexpr void add_set(const FoldedTable<Unit, N>& words, std::uint32_t role) {
    for (std::size_t i = 0; i < words.count; ++i) {
      const std::string_view w = words.folded(i);
      const std::string_view first = first_word(w);
      bool single = first == w;
      for (std::size_t k = 0; k < words.count && !single; ++k) single = words.folded(k) == first;
      if (!single) throw "a phrase of a role set begins with no word of the set";
      if (first == w) add(w, role);
    }
  }
  // The first words of a table's phrases.
  template <class V, std::size_t N>
  constexpr void add_first_words(const FoldedTable<V, N>& table, std::uint32_t role) {
    for (std::size_t i = 0; i < table.count; ++i) add(first_word(table.folded(i)), role);
  }

  std::uint32_t roles(const char* w, std::size_t n) const {
    for (std::size_t i = role_hash(w, n) % kRoleSlots;; i = (i + 1) % kRoleSlots) {
      const Slot& s = slots[i];
      if (s.size == 0) return 0;
      if (s.size == n && std::string_view(s.word.data(), n) == std::string_view(w, n)) return s.roles;
    }
  }
};

constexpr RoleTable kRoles = [] {
  RoleTable r;
  r.add_set(kDayFollowers, kRoleDayFollower);
  r.add_set(kOrdinalLeaders, kRoleOrdinalLeader);
  r.add_set(kRecurringLeaders, kRoleRecurring);
  r.add_set(kRangeLinks, kRoleRangeLink);
  r.add_set(kArticleA, kRoleArticleA);
  r.add_first_words(kNextWeekAfter, kRoleWeekAfter);
  r.add_first_words(kLastWeekAfter, kRoleWeekAfter);
  r.add_first_words(kThisWeekAfter, kRoleWeekAfter);
  r.add_first_words(kPastAfter, kRoleWeekAfter);
  return r;
}();

// The forms of kWeekdayNames by their first word, folded ("segunda" for
// "segunda-feira", "segunda feira" and "segunda"; "seg" for "seg." and
// "seg"), each list in table order.
struct WeekdayForms {
  struct Slot {
    std::array<char, kLongestRoleWord> word{};
    std::uint8_t size = 0;  // 0: empty
    std::array<std::uint8_t, 4> forms{};
    std::uint8_t count = 0;
  };
  std::array<Slot, 64> slots{};

  constexpr WeekdayForms() {
    for (std::size_t i = 0; i < kWeekdayNames.count; ++i) {
      const std::string_view f = kWeekdayNames.folded(i);
      std::size_t n = 0;
      while (n < f.size() && f[n] >= 'a' && f[n] <= 'z') ++n;
      Slot& s = slot(f.substr(0, n));
      if (s.count == s.forms.size()) throw "more forms of one weekday word than WeekdayForms holds";
      s.forms[s.count++] = static_cast<std::uint8_t>(i);
    }
  }
  constexpr Slot& slot(std::string_view word) {
    if (word.size() > kLongestRoleWord) throw "a weekday word is longer than kLongestRoleWord: raise it";
    for (std::size_t i = role_hash(word.data(), word.size()) % slots.size();; i = (i + 1) % slots.size()) {
      Slot& s = slots[i];
      if (s.size == 0) {
        for (std::size_t k = 0; k < word.size(); ++k) s.word[k] = word[k];
        s.size = static_cast<std::uint8_t>(word.size());
      }
      if (std::string_view(s.word.data(), s.size) == word) return s;
    }
  }
  const Slot* find(const char* w, std::size_t n) const {
    for (std::size_t i = role_hash(w, n) % slots.size();; i = (i + 1) % slots.size()) {
      const Slot& s = slots[i];
      if (s.size == 0) return nullptr;
      if (s.size == n && std::string_view(s.word.data(), n) == std::string_view(w, n)) return &s;
    }
  }
};

constexpr WeekdayForms kWeekdayForms;

// The word that begins at `at`, folded into `word` (kLongestRoleWord
// bytes): its size, or 0 where none begins or it is longer, or holds a
// character that folds to none.
std::size_t folded_word_at(const Text& t, std::size_t at, char* word) {
  std::size_t n = 0;
  while (at < t.size() && word_character_at(t.view(), at)) {
    const folding::Folded f = folding::fold_at(t.view(), at);
    if (f.c == 0 || n == kLongestRoleWord) return 0;
    word[n++] = f.c;
    at += f.length;
  }
  return n;
}

}  // namespace

std::uint32_t roles_at(const Text& t, Pos at) {
  if (!at) return 0;
  char word[kLongestRoleWord];
  const std::size_t n = folded_word_at(t, *at, word);
  return n == 0 ? 0 : kRoles.roles(word, n);
}

Pos match_weekday_name(const Text& t, Pos at, Weekday& weekday, std::size_t& form) {
  if (!at) return std::nullopt;
  char word[kLongestRoleWord];
  const std::size_t n = folded_word_at(t, *at, word);
  const WeekdayForms::Slot* s = n == 0 ? nullptr : kWeekdayForms.find(word, n);
  if (s == nullptr) return std::nullopt;
  for (std::size_t k = 0; k < s->count; ++k) {
    if (const Pos end = t.word(at, kWeekdayNames.form(s->forms[k]))) {
      weekday = kWeekdayNames.values[s->forms[k]];
      form = s->forms[k];
      return end;
    }
  }
  return std::nullopt;
}

std::uint32_t roles_before(const Text& t, std::size_t pos) {
  const std::optional<WordBefore> w = word_before(t, pos);
  return w ? roles_at(t, w->start) : 0;
}

namespace {

bool line_break_follows(const Text& t, std::size_t end) {
  while (end < t.size() && (t[end] == ' ' || t[end] == '\t' || t[end] == '\r')) ++end;
  return t.is(end, '\n');
}

}  // namespace

// The start of the text is no line break here: what a phrase reads must
// not change with what comes before it, and a phrase alone begins a text.
bool crosses_row(const Text& t, std::size_t start, std::size_t end, std::size_t next_end) {
  if (!line_break_follows(t, end)) return false;
  while (start > 0 && (t[start - 1] == ' ' || t[start - 1] == '\t')) --start;
  return (start > 0 && t[start - 1] == '\n') || line_break_follows(t, next_end);
}

bool ends_compound_number(const Text& t, std::size_t pos) {
  std::optional<WordBefore> w = word_before(t, pos);
  if (!w) return false;
  std::uint8_t ten = 0;
  if (t.match(w->start, kOrdinalDays, &ten) == w->end && ten >= 10) return true;
  if (t.word(w->start, "e") != w->end) return false;
  w = word_before(t, w->start);
  return w && t.match(w->start, kNumberWords, &ten) == w->end && is_ten(ten);
}

bool joined_to_word_before(const Text& t, std::size_t pos) {
  return pos >= 2 && (t[pos - 1] == '.' || t[pos - 1] == '/') && word_character_before(t.view(), pos - 1);
}

Pos ordinal_or_last(const Text& t, std::size_t pos, std::uint8_t& ordinal, bool& last) {
  last = false;
  if (const Pos o = t.match(pos, kOrdinals, &ordinal)) return o;
  const Pos o = t.match(pos, kLastWords);
  last = o.has_value();
  return o;
}

// --- Weekdays -------------------------------------------------------------

// "2ª", "6a", "3ª feira", "6ª-feira": 2 is Monday, 6 Friday.
std::optional<WeekdayForm> numeric_weekday(const Text& t, Pos at) {
  if (!t.digit(at) || t[*at] < '2' || t[*at] > '6') return std::nullopt;
  const std::size_t pos = *at;
  std::size_t end = pos + 1;
  if (end + 1 < t.size() && t.byte(end) == 0xC2 && t.byte(end + 1) == 0xAA) {
    end += 2;
  } else if (t.is(end, 'a') || t.is(end, 'A')) {
    end += 1;
  } else {
    return std::nullopt;
  }
  const auto weekday = static_cast<Weekday>(t[pos] - '2');
  if (const Pos f = t.word(t.mark(end, '-'), "feira")) return WeekdayForm{weekday, Certainty::Day, *f};
  if (const Pos f = t.then(end, "feira")) return WeekdayForm{weekday, Certainty::Day, *f};
  if (t.word_char(end)) return std::nullopt;
  return WeekdayForm{weekday, Certainty::Ordinal, end};
}

namespace {

// How sure the folded weekday form `form` is to name a day on its own.
constexpr Certainty certainty_of(std::string_view form) {
  if (form.back() == '.' || form.find("feira") != std::string_view::npos) return Certainty::Day;
  if (form == "segunda" || form == "quarta" || form == "quinta" || form == "sexta") return Certainty::Ordinal;
  return form.size() <= 3 ? Certainty::Word : Certainty::Day;
}

}  // namespace

std::optional<WeekdayForm> weekday_at(const Text& t, Pos at) {
  if (!at) return std::nullopt;
  if (auto numeric = numeric_weekday(t, at)) return numeric;
  std::size_t form = 0;
  Weekday w{};
  const Pos end = match_weekday_name(t, at, w, form);
  if (!end) return std::nullopt;
  return WeekdayForm{w, certainty_of(kWeekdayNames.folded(form)), *end};
}

// --- Dates ----------------------------------------------------------------

namespace {

// Whether a year ends at `end`: no digit, and no mark that goes on to one
// ("de 10:30", "de 12.5").
bool year_ends(const Text& t, Pos end) {
  if (t.word_char(end) || t.is(end, ':')) return false;
  const char c = t.peek(end);
  return !((c == '.' || c == ',' || c == '/' || c == '-') && t.digit(*end + 1));
}

// The year after a month named: "de 2025", "de 92", ", 2016", " 1982".
Pos year_after_month(const Text& t, Pos end, std::int32_t& year) {
  if (const Pos de = t.sep(t.then(end, "de"))) {
    std::uint64_t v = 0;
    std::size_t n = 0;
    const Pos y = t.digits(de, 4, v, &n);
    if (!y || (n != 4 && n != 2) || !year_ends(t, y) || (n == 4 && v == 0)) return std::nullopt;
    year = n == 4 ? static_cast<std::int32_t>(v) : two_digit_year(v);
    return y;
  }
  std::int32_t y4 = 0;
  const Pos y = t.year4(t.sep(t.is(end, ',') ? Pos(*end + 1) : end), y4);
  if (!y || !year_ends(t, y)) return std::nullopt;
  year = y4;
  return y;
}

}  // namespace

Pos date_tail(const Text& t, Pos at, CalendarDay& out, bool digits_day) {
  if (!at) return std::nullopt;
  // Numeric: the separator right after the day.
  if (digits_day && (t.is(at, '/') || t.is(at, '-') || t.is(at, '.'))) {
    const char mark = t[*at];
    std::uint64_t month = 0;
    std::size_t month_digits = 0;
    Pos end = t.digits(*at + 1, 2, month, &month_digits);
    // "23/set/2020", "2-Out": the month's abbreviation between the digits.
    const bool named = !end && mark != '.';
    if (named) {
      unsigned m = 0;
      end = t.month(*at + 1, m, true);
      if (!end) return std::nullopt;
      month = m;
    }
    if (!end) return std::nullopt;
    std::int32_t year = CalendarDay::kNoYear;
    if (t.is(end, mark) && t.digit(*end + 1)) {
      std::uint64_t y = 0;
      std::size_t n = 0;
      const Pos year_end = t.digits(*end + 1, 4, y, &n);
      if (!year_end) return std::nullopt;
      if (n == 4) {
        year = static_cast<std::int32_t>(y);
      } else if (n == 2) {
        // With full stops, a two-digit year only after a day and a month
        // of two digits each ("20.02.14"): section numbers and versions
        // ("18.2.13", "2.6.24") are mostly of other shapes.
        if (mark == '.' && !(month_digits == 2 && *at >= 2 && t.digit(*at - 2))) return std::nullopt;
        year = two_digit_year(y);
      } else {
        return std::nullopt;
      }
      end = year_end;
    } else if (mark != '/' && !named) {
      return std::nullopt;  // "10-12", "3.5": a range or a number, not a date
    }
    if (t.word_char(end) || t.is(end, '/') || t.is(end, mark)) return std::nullopt;
    if ((year != CalendarDay::kNoYear && year < 1) || !day_exists(out.day, static_cast<unsigned>(month), year)) {
      return std::nullopt;
    }
    out.month = static_cast<std::uint8_t>(month);
    out.year = year;
    return end;
  }
  const Pos word = t.sep(at);
  if (!word) return std::nullopt;
  unsigned month = 0;
  Pos end;
  if (const Pos de = t.word(word, "de")) {
    end = t.month(t.sep(de), month, true);
  } else {
    end = t.month(word, month, false);
  }
  if (!end) return std::nullopt;
  // "12" on a row of a table does not run into the month on the next. The
  // day is one word, and a short one.
  if (line_break_follows(t, *at)) {
    std::size_t day_start = *at;
    while (day_start > 0 && *at - day_start < 16 && t[day_start - 1] != ' ' && t[day_start - 1] != '\t' &&
           t[day_start - 1] != '\n') {
      --day_start;
    }
    if (crosses_row(t, day_start, *at, *end)) return std::nullopt;
  }
  std::int32_t year = CalendarDay::kNoYear;
  if (const Pos y = year_after_month(t, end, year)) end = y;
  if (!day_exists(out.day, month, year)) return std::nullopt;
  out.month = static_cast<std::uint8_t>(month);
  out.year = year;
  return end;
}

}  // namespace datafala::locales::pt_br::detail::everyday
