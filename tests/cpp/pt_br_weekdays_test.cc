/*
 * Checks how pt-BR weekday phrases are read at two levels: by single grammar rules and by a
 * complete parse. Rule tests go through run, which gives text such as "Friday, end 5" or "fail at
 * 0"; a rule may leave input unread. Parse tests go through parsed, which gives
 * "ThisWeekWeekday{Friday}" or "rejected at 5"; there, leftover input is a rejection. Results are
 * compared as strings, with offsets in bytes.
 */
#include <string>

#include "pt_br_weekday_forms.h"
#include "test_support.h"

namespace datafala::locales::pt_br::detail {
namespace {

using testing_forms::kWeekdayForms;
using testing_forms::WeekdayForm;
using testing_support::Case;
using testing_support::parsed;
using testing_support::run;

// Builds the text expected from parsed, for example "NextWeekWeekday{Monday}", so the loops can
// derive it from a table row.
std::string dump(const char* variant, Weekday w) { return std::string(variant) + "{" + weekday_label(w) + "}"; }

TEST(WeekdayName, EveryFormWholeAndFollowedByText) {
  for (const WeekdayForm& f : kWeekdayForms) {
    SCOPED_TRACE(f.text);
    // Stops the whole test at a wrong length, since the end offset expected below is built from
    // f.bytes.
    ASSERT_EQ(f.text.size(), f.bytes);
    const std::string whole = std::string(weekday_label(f.weekday)) + ", end " + std::to_string(f.bytes);
    EXPECT_EQ(run(weekday_name, f.text), whole);
    // The matcher looks no further than the form.
    EXPECT_EQ(run(weekday_name, std::string(f.text) + "x de"), whole);
  }
}

// A longer form that does not match exactly falls back to a shorter one: two spaces defeat
// "segunda feira", so "segunda" ends at 7, and "segundo" still matches "seg" and ends at 3.
// Matching starts at byte 0 only, so the "seg" inside "consegue" is not found.
TEST(WeekdayName, CasesAroundTheForms) {
  const Case cases[] = {
      {"sextas", "Friday, end 5"},
      {"segunda  feira", "Monday, end 7"},
      {"segunda\tfeira", "Monday, end 7"},
      {"ter\u00e7a\u2013feira", "Tuesday, end 6"},  // en dash
      {"segundo", "Monday, end 3"},
      {"consegue", "fail at 0"},
      {"Sexta", "fail at 0"},
      {"SEXTA", "fail at 0"},
      {"sa\u0301bado", "fail at 0"},  // decomposed accent
      {"se", "fail at 0"},
      {" sexta", "fail at 0"},
      {"", "fail at 0"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed input tells which row
  // failed.
  for (const Case& c : cases) EXPECT_EQ(run(weekday_name, c.input), c.expected) << c.input;
}

TEST(WeekdayParse, EveryFormAloneAfterADemonstrativeAndAfterANextWord) {
  for (const WeekdayForm& f : kWeekdayForms) {
    SCOPED_TRACE(f.text);
    // Copied to a std::string because the concatenations below need one; a literal plus a
    // string_view may not compile.
    const std::string form(f.text);
    EXPECT_EQ(parsed(form), dump("ThisWeekWeekday", f.weekday));
    EXPECT_EQ(parsed("esta " + form), dump("ThisWeekWeekday", f.weekday));
    EXPECT_EQ(parsed("pr\u00f3xima " + form), dump("NextWeekWeekday", f.weekday));
  }
}

// Gender is not checked: "este sexta" and "esta domingo" are accepted just like the pairs that
// agree.
TEST(WeekdayParse, EveryDemonstrativeAndNextWordWithEveryGender) {
  for (const std::string_view word : {"esta", "essa", "esse", "este"}) {
    EXPECT_EQ(parsed(std::string(word) + " sexta"), "ThisWeekWeekday{Friday}") << word;
    EXPECT_EQ(parsed(std::string(word) + " domingo"), "ThisWeekWeekday{Sunday}") << word;
  }
  for (const std::string_view word :
       {"pr\u00f3xima", "proxima", "pr\u00f3ximo", "proximo", "pr\u00f3x.", "prox.", "pr\u00f3x", "prox"}) {
    EXPECT_EQ(parsed(std::string(word) + " sexta"), "NextWeekWeekday{Friday}") << word;
    EXPECT_EQ(parsed(std::string(word) + " domingo"), "NextWeekWeekday{Sunday}") << word;
  }
}

// Spaces and tabs, in any mix shown here, separate the two words. A weekday with no word before it
// counts as this week.
TEST(WeekdayParse, Cases) {
  const Case cases[] = {
      {"sexta", "ThisWeekWeekday{Friday}"},
      {"esta  sexta", "ThisWeekWeekday{Friday}"},
      {"esta\tsexta", "ThisWeekWeekday{Friday}"},
      {"este segunda", "ThisWeekWeekday{Monday}"},
      {"pr\u00f3xima sexta", "NextWeekWeekday{Friday}"},
      {"proximo s\u00e1bado", "NextWeekWeekday{Saturday}"},
      {"pr\u00f3x. dom.", "NextWeekWeekday{Sunday}"},
      {"prox seg", "NextWeekWeekday{Monday}"},
      {"pr\u00f3ximo sexta", "NextWeekWeekday{Friday}"},
      {"pr\u00f3xima \t sexta", "NextWeekWeekday{Friday}"},
      // Ordinals that are also weekday names, once the ordinal rule failed.
      {"quarta", "ThisWeekWeekday{Wednesday}"},
      {"quinta", "ThisWeekWeekday{Thursday}"},
      {"quinta feira", "ThisWeekWeekday{Thursday}"},
      {"segunda", "ThisWeekWeekday{Monday}"},
      {"esta quinta", "ThisWeekWeekday{Thursday}"},
      {"pr\u00f3xima quarta-feira", "NextWeekWeekday{Wednesday}"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

TEST(WeekdayParse, RejectedAtTheReportedOffset) {
  const Case cases[] = {
      // Where next_week_weekday stopped.
      {"pr\u00f3xima", "rejected at 8"},
      {"pr\u00f3x.sexta", "rejected at 6"},
      {"pr\u00f3xima feira", "rejected at 9"},
      {"pr\u00f3xima  feira", "rejected at 10"},
      {"pr\u00f3xima\nsexta", "rejected at 8"},
      {"pr\u00f3xima\u00a0sexta", "rejected at 8"},
      {"pr\u00f3xima esta sexta", "rejected at 9"},
      {"prox", "rejected at 4"},
      // No next word at the start: 0, however far this_week_weekday read.
      {"esta xyz", "rejected at 0"},
      {"esta", "rejected at 0"},
      {"estasexta", "rejected at 0"},
      {"esta\nsexta", "rejected at 0"},
      {"esta pr\u00f3xima sexta", "rejected at 0"},
      {"Sexta", "rejected at 0"},
      {"SEXTA", "rejected at 0"},
      {"Pr\u00f3xima sexta", "rejected at 0"},
      {"sa\u0301bado", "rejected at 0"},
      {" sexta", "rejected at 0"},
      // A weekday read, and text left after it.
      {"sextas", "rejected at 5"},
      {"segunda  feira", "rejected at 7"},
      {"ter\u00e7a\u2013feira", "rejected at 6"},
      {"segundo", "rejected at 3"},
      {"segunda-feira de mar\u00e7o", "rejected at 13"},
      {"sexta ", "rejected at 5"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

// The demonstrative is optional, but it and its separator are taken or given up together.
// "estasexta" gives both up and fails at 0, while "esta xyz" keeps them and fails at 5, an offset
// the complete parse reports as 0. In "essa \t sexta-feira" the end is 4 + 3 + 11 = 18.
TEST(ThisWeekWeekdayRule, Cases) {
  const Case cases[] = {
      {"sexta", "Friday, end 5"},
      {"esta sexta", "Friday, end 10"},
      {"essa \t sexta-feira", "Friday, end 18"},
      {"estasexta", "fail at 0"},  // the demonstrative only with its separator
      {"esta", "fail at 0"},
      {"esta ", "fail at 5"},
      {"esta xyz", "fail at 5"},  // not retried from the start
      {"esta  xyz", "fail at 6"},
      {"esta\nsexta", "fail at 0"},
      {"xyz", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(this_week_weekday, c.input), c.expected) << c.input;
}

TEST(NextWeekWeekdayRule, Cases) {
  const Case cases[] = {
      {"pr\u00f3xima sexta", "Friday, end 14"},
      {"prox. s\u00e1b", "Saturday, end 10"},
      {"pr\u00f3xima sextas", "Friday, end 14"},
      {"pr\u00f3xima", "fail at 8"},
      {"proxima", "fail at 7"},
      {"pr\u00f3x.sexta", "fail at 6"},
      {"pr\u00f3xima feira", "fail at 9"},
      {"pr\u00f3xima  feira", "fail at 10"},
      {"sexta", "fail at 0"},
      {"esta sexta", "fail at 0"},
      {"Pr\u00f3xima sexta", "fail at 0"},
      {"", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(next_week_weekday, c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace datafala::locales::pt_br::detail
