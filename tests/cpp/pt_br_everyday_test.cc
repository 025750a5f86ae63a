// The everyday pt-BR grammar: its example and negative tables, the fast
// scan against the plain one, the skipping of rules by the opening walk,
// folding, and the resolution of the day expressions it adds.
#include <bit>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "locales/pt_br/everyday_grammar.h"
#include "locales/pt_br/everyday_steps.h"
#include "locales/pt_br/phrase_starts.h"
#include "test_support.h"

namespace datafala {
namespace {

using testing_support::date;

const DayGrammar& everyday() { return *get_everyday_locale("pt-BR"); }

std::string unescape(std::string text) {
  const std::pair<std::string_view, std::string_view> escapes[] = {{"\\n", "\n"}, {"\\u00a0", "\u00a0"}};
  for (const auto& [from, to] : escapes) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

std::vector<std::string> split(const std::string& line, std::string_view by) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t at = line.find(by); at != std::string::npos; at = line.find(by, from)) {
    out.push_back(line.substr(from, at - from));
    from = at + by.size();
  }
  out.push_back(line.substr(from));
  return out;
}

std::vector<std::string> table_lines(const char* name) {
  std::ifstream in(std::string(DATAFALA_EVERYDAY_EXAMPLES) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

std::string resolved_text(const DayExpr& expr, CalendarDate now) {
  const Resolution r = resolve(expr, now);
  if (!r) return "out of range";
  return *r ? ymd(**r) : "none";
}

// A period as the table writes it: "2024-03-18..2024-03-24".
std::string period_text(const DayExpr& expr, CalendarDate now) {
  const PeriodResolution p = resolve_period(expr, now);
  if (!p) return "out of range";
  if (!*p) return "none";
  std::string text = ymd((*p)->first);
  text += "..";
  return text += ymd((*p)->last);
}

// "span = kind = date" for each span, joined by " | ", as the table has
// them; a period is "span = kind/grain = first..last".
std::string readings(std::string_view text, CalendarDate now) {
  std::string out;
  for (const DaySpan& s : extract_spans(text, everyday(), ScanOptions{true})) {
    if (!out.empty()) out += " | ";
    const Grain grain = grain_of(s.expr);
    out += std::string(text.substr(s.start, s.end - s.start)) + " = " + std::string(kind_name(s.expr));
    if (grain == Grain::Day) {
      out += " = " + resolved_text(s.expr, now);
    } else {
      out += '/';
      out += grain_name(grain);
      out += " = " + period_text(s.expr, now);
      // A period's day is its first.
      const Resolution first = resolve(s.expr, now);
      const PeriodResolution p = resolve_period(s.expr, now);
      EXPECT_EQ(first && p && *first && *p ? ymd(**first) : "", first && p && *first && *p ? ymd((*p)->first) : "");
    }
  }
  return out;
}

CalendarDate iso(const std::string& s) {
  return date(std::stoi(s.substr(0, 4)), static_cast<unsigned>(std::stoi(s.substr(5, 2))),
              static_cast<unsigned>(std::stoi(s.substr(8, 2))));
}

TEST(EverydayTables, Examples) {
  const std::vector<std::string> lines = table_lines("everyday.tsv");
  EXPECT_GT(lines.size(), 100u);
  for (const std::string& line : lines) {
    const std::vector<std::string> cols = split(line, "\t");
    ASSERT_GE(cols.size(), 3u) << line;
    const std::string text = unescape(cols[2]);
    EXPECT_EQ(readings(text, iso(cols[1])), cols.size() > 3 ? unescape(cols[3]) : "") << cols[0] << ": " << text;
  }
}

TEST(EverydayTables, Negatives) {
  for (const std::string& line : table_lines("everyday_negatives.txt")) {
    const std::string text = unescape(line);
    EXPECT_EQ(readings(text, date(2024, 3, 13)), "") << text;
  }
}

// Texts made of the tables' texts, words and noise: the fast scan, which
// tries only the positions the start filter lets through, finds what the
// plain scan that tries every position finds, in both modes. The filter
// reads the separator after an opening word that must go on to another,
// so the tables' texts come with each kind of separator too.
// The examples and the negatives, with their spaces also as other
// separators, and bytes that are none of them: the pieces that random texts
// are made of.
std::vector<std::string> scan_pieces() {
  std::vector<std::string> pieces;
  for (const std::string& line : table_lines("everyday.tsv")) {
    const std::string text = unescape(split(line, "\t")[2]);
    pieces.push_back(text);
    for (const char* separator : {"\u00a0", "\t", "\r\n", "  "}) {
      std::string spaced;
      for (const char c : text) spaced += c == ' ' ? std::string(separator) : std::string(1, c);
      if (spaced != text) pieces.push_back(spaced);
    }
  }
  for (const std::string& line : table_lines("everyday_negatives.txt")) pieces.push_back(unescape(line));
  for (const char* noise : {"\u00e9", "\U0001F600", "\xff", "\xc3", "\xe2\x82", "x", "1", "/", "\u00a0", "\n"}) {
    pieces.emplace_back(noise);
  }
  return pieces;
}

std::vector<std::string> random_texts(int count, int most_pieces) {
  const std::vector<std::string> pieces = scan_pieces();
  std::mt19937 random(20261217);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, most_pieces);
  std::vector<std::string> texts;
  for (int round = 0; round < count; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      text += pieces[pick(random)];
      // Mostly a separator or a mark, sometimes nothing: a piece then runs
      // into the next, after a letter or digit or an accented letter.
      const char* const joints[] = {" ", ".", ",", "\n", ""};
      text += joints[random() % 5];
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

TEST(EverydayScan, FastScanAgreesWithEveryPosition) {
  for (const std::string& text : random_texts(1500, 40)) {
    for (bool whole : {true, false}) {
      EXPECT_EQ(extract_spans(text, everyday(), ScanOptions{whole}),
                extract_spans_reference(text, everyday(), ScanOptions{whole}))
          << text;
    }
  }
}

// The vector kernel gives, block by block, what the scalar test of each
// position gives: for both grammars' filters (the everyday one folds case
// and has sixteen classes), with whole words and without. The text is read
// from a heap block of exactly its size, so that a sanitizer build reports
// a read past its end.
TEST(PhraseStartKernels, AgreeWithTheScalarTest) {
  using namespace locales::pt_br::detail;
  using everyday::everyday_start_filter;
  SCOPED_TRACE("kernel " + std::string(phrase_starts_kernel()));
  struct Filter {
    const char* name;
    const StartFilter& filter;
  };
  const Filter filters[] = {{"exact", exact_start_filter()}, {"everyday", everyday_start_filter()}};
  for (const std::string& input : random_texts(300, 120)) {
    const std::unique_ptr<char[]> copy(new char[input.size()]);
    std::memcpy(copy.get(), input.data(), input.size());
    const std::string_view text(copy.get(), input.size());
    for (const Filter& f : filters) {
      for (const bool whole : {false, true}) {
        for (std::size_t first = 0; first < text.size(); first += 64 * 8) {
          std::uint64_t fast[8];
          std::uint64_t slow[8];
          filter_blocks(f.filter, whole, text, first, fast, 8);
          scalar_filter_blocks(f.filter, whole, text, first, slow, 8);
          for (std::size_t k = 0; k < 8; ++k) {
            ASSERT_EQ(fast[k], slow[k]) << f.name << (whole ? ", whole words" : "") << ", block " << first + 64 * k
                                        << " of " << testing::PrintToString(input);
          }
        }
      }
    }
  }
}

// The everyday scan's second stage clears only candidates where the scan's
// walk finds no opening (and so tries no rule), and does clear some: over
// random texts, with whole words and without, every bit it drops is such a
// position.
TEST(EverydayScan, SecondStageClearsOnlyCandidatesWithoutAnOpening) {
  using namespace locales::pt_br::detail;
  std::size_t cleared = 0;
  for (const std::string& input : random_texts(300, 120)) {
    const std::unique_ptr<char[]> copy(new char[input.size()]);
    std::memcpy(copy.get(), input.data(), input.size());
    const std::string_view text(copy.get(), input.size());
    for (const bool whole : {false, true}) {
      for (std::size_t first = 0; first < text.size(); first += 64 * 16) {
        std::uint64_t masks[16];
        filter_blocks(everyday::everyday_start_filter(), whole, text, first, masks, 16);
        std::uint64_t refined[16];
        std::memcpy(refined, masks, sizeof masks);
        everyday::everyday_refine_candidates(text, first, refined, 16);
        for (std::size_t k = 0; k < 16; ++k) {
          ASSERT_EQ(refined[k] & ~masks[k], 0u) << "a bit the filter did not set, block " << first + 64 * k;
          for (std::uint64_t dropped = masks[k] & ~refined[k]; dropped != 0; dropped &= dropped - 1) {
            const std::size_t pos = first + 64 * k + static_cast<std::size_t>(std::countr_zero(dropped));
            ++cleared;
            EXPECT_EQ(everyday::everyday_scan_openings_at(text, pos), 0u)
                << "at " << pos << " of " << testing::PrintToString(input);
          }
        }
      }
    }
  }
  EXPECT_GT(cleared, 0u);
}

// The entry skips a rule none of whose opening tables begins here; that is
// safe only if a rule never succeeds where the opening walk saw none of its
// tables. The scan's walk also drops the tables whose forms are followed
// otherwise than kEverydayFollowers lets them be, so it must keep the
// rule's tables too, whatever separators the text has.
TEST(EverydayScan, OpeningWalkNeverSkipsARuleThatMatches) {
  using namespace locales::pt_br::detail::everyday;
  std::vector<std::string> texts;
  for (const std::string& line : table_lines("everyday.tsv")) texts.push_back(unescape(split(line, "\t")[2]));
  // And the same texts run into letters, digits, marks and punctuation.
  const std::size_t table_texts = texts.size();
  for (std::size_t i = 0; i < table_texts; ++i) {
    for (const char* glue : {"x", "9", "_", "\u0301", "\u4e00", ".", "-", "\u00e9", "\u00d7"}) {
      std::string joined;
      for (const char c : texts[i]) {
        joined += c;
        if (c == ' ') joined += glue;
      }
      texts.push_back(joined + glue);
    }
    for (const char* separator : {"\u00a0", "\t", "\n", "  ", "\r\n"}) {
      std::string spaced;
      for (const char c : texts[i]) spaced += c == ' ' ? std::string(separator) : std::string(1, c);
      texts.push_back(spaced);
    }
  }
  for (const std::string& text : texts) {
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      const std::uint32_t openings = everyday_openings_at(text, pos);
      const std::uint32_t scan_openings = everyday_scan_openings_at(text, pos);
      EXPECT_EQ(scan_openings & ~openings, 0u) << "at " << pos << " of " << text;
      for (const EverydayRule& rule : kEverydayRules) {
        TextCursor cursor(text, pos);
        if (rule.attempt(cursor, ~std::uint32_t{0})) {
          EXPECT_NE(openings & rule.opens_with, 0u) << rule.name << " at " << pos << " of " << text;
          EXPECT_NE(scan_openings & rule.opens_with, 0u) << rule.name << " at " << pos << " of " << text;
        }
      }
    }
  }
}

// The weekday rule reads the words around a weekday by one lookup of the
// folded word (roles_at, match_weekday_name) where it used to scan the
// word sets and the weekday table; each lookup must give what the scan
// gives, at every position, in any case and with accents or without.
TEST(EverydaySteps, WordLookupsAgreeWithTheTablesTheyStandFor) {
  using namespace locales::pt_br::detail::everyday;
  std::vector<std::string> texts;
  for (const std::string& line : table_lines("everyday_negatives.txt")) texts.push_back(unescape(line));
  for (const std::string& line : table_lines("everyday.tsv")) texts.push_back(unescape(split(line, "\t")[2]));
  for (const std::string_view w : kDayFollowerWords) texts.emplace_back(w);
  for (const std::string_view w : kOrdinalLeaderWords) texts.emplace_back(w);
  for (std::size_t i = 0; i < locales::pt_br::detail::words::kWeekdayNames.forms.size(); ++i) {
    const std::string form(locales::pt_br::detail::words::kWeekdayNames.forms[i].text);
    std::string upper = form;
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    // A wrong accent ("sàbado"), a word that goes on ("segundas", "domingo1").
    texts.insert(texts.end(), {form, upper, form + "s", form + "1", "s\u00e0bado", "seg.x", "segunda-feiras",
                               "sexta - feira", "ter\u00e7a\u00a0feira"});
  }
  const auto count_roles = [](const Text& t, std::size_t pos) {
    std::uint32_t roles = 0;
    if (t.any(pos, kDayFollowers)) roles |= kRoleDayFollower;
    if (t.any(pos, kOrdinalLeaders)) roles |= kRoleOrdinalLeader;
    if (t.any(pos, kRecurringLeaders)) roles |= kRoleRecurring;
    if (t.any(pos, kRangeLinks)) roles |= kRoleRangeLink;
    if (t.any(pos, kArticleA)) roles |= kRoleArticleA;
    return roles;
  };
  for (const std::string& text : texts) {
    const Text t{text};
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
      EXPECT_EQ(roles_at(t, pos) & ~kRoleWeekAfter, count_roles(t, pos)) << "at " << pos << " of " << text;
      // The first word of every week phrase has the bit, so that a phrase
      // the bit turns away is one no table would have matched.
      if (t.match(pos, kNextWeekAfter) || t.match(pos, kLastWeekAfter) || t.match(pos, kThisWeekAfter) ||
          t.match(pos, kPastAfter)) {
        EXPECT_NE(roles_at(t, pos) & kRoleWeekAfter, 0u) << "at " << pos << " of " << text;
      }
      Weekday scanned{};
      Weekday looked_up{};
      std::size_t scanned_form = 0;
      std::size_t looked_up_form = 0;
      const Pos by_scan = t.match(pos, kWeekdayNames, &scanned, &scanned_form);
      const Pos by_lookup = match_weekday_name(t, pos, looked_up, looked_up_form);
      ASSERT_EQ(by_scan, by_lookup) << "at " << pos << " of " << text;
      if (by_scan) {
        EXPECT_EQ(scanned, looked_up) << text;
        EXPECT_EQ(scanned_form, looked_up_form) << text;
      }
    }
  }
}

TEST(Folding, LatinLettersFoldToTheirBase) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Amanh\u00e3", "amanha"}, {"AMANH\u00c3", "amanha"}, {"S\u00c1BADO", "sabado"},
      {"ter\u00e7a", "terca"},   {"\u00daltimo", "ultimo"}, {"\u00c7\u00e3o", "cao"},
  };
  for (const auto& [written, folded] : cases) {
    EXPECT_EQ(folding::match_at(written, 0, folded), written.size()) << written;
  }
  // × and ÷ are no letters; nor is a combining accent after a letter.
  EXPECT_EQ(folding::fold_at("\u00d7", 0).c, 0);
  EXPECT_EQ(folding::fold_at("\u00f7", 0).c, 0);
  EXPECT_EQ(folding::match_at("a\u0301", 0, "a"), 1u);
  // Separator runs: spaces, tabs, line breaks and no-break spaces.
  EXPECT_EQ(folding::match_at("depois \t\n\u00a0de", 0, "depois de"), 13u);
  EXPECT_EQ(folding::match_at("depois\u2003de", 0, "depois de"), 0u);
}

TEST(DayExprResolution, EasterAndHolidays) {
  const std::pair<int, std::string_view> easters[] = {
      {2000, "2000-04-23"}, {2019, "2019-04-21"}, {2024, "2024-03-31"}, {2025, "2025-04-20"},
      {2026, "2026-04-05"}, {2038, "2038-04-25"}, {1818, "1818-03-22"}, {2285, "2285-03-22"},
  };
  for (const auto& [year, easter] : easters) EXPECT_EQ(ymd(*easter_sunday(year)), easter) << year;
  EXPECT_TRUE(is_brazilian_national_holiday(date(2024, 3, 29)));   // Good Friday
  EXPECT_FALSE(is_brazilian_national_holiday(date(2024, 3, 31)));  // Easter Sunday itself
  EXPECT_TRUE(is_brazilian_national_holiday(date(2024, 11, 20)));
  EXPECT_FALSE(is_brazilian_national_holiday(date(2023, 11, 20)));
  EXPECT_FALSE(is_brazilian_national_holiday(date(2024, 2, 13)));  // Carnival is no national holiday
}

TEST(DayExprResolution, BoundsAndConversions) {
  const CalendarDate now = date(2024, 3, 13);
  EXPECT_EQ(resolved_text(RelativeOffset{~std::uint64_t{0}, PeriodUnit::Day, false}, now), "out of range");
  EXPECT_EQ(resolved_text(RelativeOffset{~std::uint64_t{0}, PeriodUnit::Month, true}, now), "out of range");
  EXPECT_EQ(resolved_text(RelativeOffset{3000, PeriodUnit::Year, true}, now), "-976-03-13");
  EXPECT_EQ(resolved_text(InNBusinessDays{~std::uint64_t{0}}, now), "out of range");
  EXPECT_EQ(resolved_text(InNBusinessDays{0}, now), "2024-03-13");
  EXPECT_EQ(resolved_text(CalendarDay{31, CalendarDay::kNoMonth, CalendarDay::kNoYear, 0}, now), "2025-03-31");
  EXPECT_EQ(resolved_text(CalendarDay{29, 2, CalendarDay::kNoYear}, CalendarDate::max()), "out of range");
  EXPECT_EQ(resolved_text(PastNamedDay::Yesterday, CalendarDate::min()), "out of range");
  // The five HumanDateExpr kinds resolve as relative_to does.
  const HumanDateExpr exact = NextWeekWeekday{Weekday::Friday};
  EXPECT_EQ(as_human_date_expr(as_day_expr(exact)), exact);
  EXPECT_EQ(as_human_date_expr(LastWeekday{Weekday::Friday}), std::nullopt);
  EXPECT_EQ(resolved_text(as_day_expr(exact), now), "2024-03-22");
  EXPECT_EQ(kind_name(as_day_expr(exact)), "next_week_weekday");
  EXPECT_EQ(describe(CalendarDay{17, 3, 2025}), "CalendarDay{17, 3, 2025}");
}

}  // namespace
}  // namespace datafala
