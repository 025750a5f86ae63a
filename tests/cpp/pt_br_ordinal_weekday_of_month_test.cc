/*
 * Checks phrases such as "primeira segunda-feira de março" piece by piece: the ordinal word, the
 * month name, the rule that joins them with a weekday, and the parse of a whole input. Ordinals
 * count from zero, so "primeira" gives 0. The rule's result prints as ordinal, weekday, month, but
 * the parsed expression as month, weekday, ordinal. Some words are both an ordinal and a weekday,
 * and the tables fix which reading wins and where a failed one stops.
 */
#include <string>

#include "pt_br_weekday_forms.h"
#include "test_support.h"

namespace datafala::locales::pt_br::detail {
namespace {

using testing_support::Case;
using testing_support::parsed;
using testing_support::run;

TEST(OrdinalWord, EveryFormFeminineAndMasculine) {
  // The ordinals end at the fifth, value 4, which is enough because no weekday falls more than
  // five times in a month. The end of the word isn't checked, so "segunda-feira" gives 1 and stops
  // at 7, before the hyphen.
  const Case cases[] = {
      {"primeira", "0, end 8"},     {"primeiro", "0, end 8"},  {"segunda", "1, end 7"},       {"segundo", "1, end 7"},
      {"terceira", "2, end 8"},     {"terceiro", "2, end 8"},  {"quarta", "3, end 6"},        {"quarto", "3, end 6"},
      {"quinta", "4, end 6"},       {"quinto", "4, end 6"},    {"segunda-feira", "1, end 7"}, {"sexta", "fail at 0"},
      {"\u00faltima", "fail at 0"}, {"Primeira", "fail at 0"}, {"primeir", "fail at 0"},      {"", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(ordinal_word, c.input), c.expected) << c.input;
}

// One spelling of a month and the month it must give. The table has a full, a dotted and a short
// spelling for each month, and "marco" without its cedilla besides: 12 * 3 + 1 = 37.
struct MonthForm {
  std::string_view text;
  Month month;
};

// clang-format off
constexpr MonthForm kMonthForms[] = {
    {"janeiro", Month::January},    {"jan.", Month::January},    {"jan", Month::January},
    {"fevereiro", Month::February}, {"fev.", Month::February},   {"fev", Month::February},
    {"mar\u00e7o", Month::March},   {"marco", Month::March},     {"mar.", Month::March},
    {"mar", Month::March},          {"abril", Month::April},     {"abr.", Month::April},
    {"abr", Month::April},          {"maio", Month::May},        {"mai.", Month::May},
    {"mai", Month::May},            {"junho", Month::June},      {"jun.", Month::June},
    {"jun", Month::June},           {"julho", Month::July},      {"jul.", Month::July},
    {"jul", Month::July},           {"agosto", Month::August},   {"ago.", Month::August},
    {"ago", Month::August},         {"setembro", Month::September}, {"set.", Month::September},
    {"set", Month::September},      {"outubro", Month::October}, {"out.", Month::October},
    {"out", Month::October},        {"novembro", Month::November}, {"nov.", Month::November},
    {"nov", Month::November},       {"dezembro", Month::December}, {"dez.", Month::December},
    {"dez", Month::December},
};
// clang-format on
static_assert(std::size(kMonthForms) == 37);

TEST(MonthName, EveryFormConsumedWhole) {
  for (const MonthForm& f : kMonthForms) {
    SCOPED_TRACE(f.text);
    // The same result must come with and without text after the month. The size is in bytes, so
    // "março" ends at 6. If "jan" were tried before the longer forms, "janeiro" and "jan." would
    // both end at 3 and fail here.
    const std::string whole = std::string(month_label(f.month)) + ", end " + std::to_string(f.text.size());
    EXPECT_EQ(run(month_name, f.text), whole);
    EXPECT_EQ(run(month_name, std::string(f.text) + " de 2025"), whole);
    // The parse accepts no leftover text, so a form read only in part, such as "jan." without its
    // dot, would be rejected.
    EXPECT_EQ(parsed("primeira segunda de " + std::string(f.text)),
              "OrdinalWeekdayOfMonth{" + std::string(month_label(f.month)) + ", Monday, 0}");
  }
}

TEST(MonthName, CasesAroundTheForms) {
  // When the full name breaks off, the short form still matches: "marçal" departs from "março" at
  // its second "a", and "mar" gives March, end 3.
  const Case cases[] = {
      {"mar\u00e7al", "March, end 3"},
      {"mar\u00e7o", "March, end 6"},
      {"marc", "March, end 3"},
      {"Mar\u00e7o", "fail at 0"},
      {"ma", "fail at 0"},
      {"marc\u0327o", "March, end 3"},  // decomposed cedilla: only "mar" matches
      {"", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(month_name, c.input), c.expected) << c.input;
}

TEST(OrdinalWeekdayOfMonthRule, Accepted) {
  // Gender isn't matched between ordinal and weekday, nor does the rule ask whether the month has
  // such a day: a fifth Monday of February is accepted, though only some leap years have one. In
  // "quinta quinta de maio" the first word is the ordinal and the second is Thursday.
  const Case cases[] = {
      {"primeira segunda-feira de mar\u00e7o", "0 Monday March, end 32"},
      {"primeiro domingo de janeiro", "0 Sunday January, end 27"},
      {"terceira ter\u00e7a-feira de novembro", "2 Tuesday November, end 33"},
      {"primeira segunda feira de mar\u00e7o", "0 Monday March, end 32"},
      {"primeiro segunda-feira de mar\u00e7o", "0 Monday March, end 32"},
      // An ordinal that is also a weekday name is read as the ordinal first.
      {"segunda segunda-feira de mar\u00e7o", "1 Monday March, end 31"},
      {"quinta quinta de maio", "4 Thursday May, end 21"},
      {"quinta quinta-feira de maio", "4 Thursday May, end 27"},
      {"quarta quarta-feira de junho", "3 Wednesday June, end 28"},
      {"quinta segunda-feira de fevereiro", "4 Monday February, end 33"},
      {"segundo domingo de mai.", "1 Sunday May, end 23"},
      {"quinta sexta de dezembro", "4 Friday December, end 24"},
      {"primeira\t segunda-feira \tde\t\tmar\u00e7o", "0 Monday March, end 35"},
      // The rule stops after the month form.
      {"primeira segunda-feira de mar\u00e7o de 2025", "0 Monday March, end 32"},
      {"primeira segunda-feira de mar\u00e7al", "0 Monday March, end 29"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(ordinal_weekday_of_month, c.input), c.expected) << c.input;
  }
}

TEST(OrdinalWeekdayOfMonthRule, RejectedWhereTheFailingStepStopped) {
  // The position tells which step failed. "primeira segunda-feira" is 22 bytes: "feirade" lacks a
  // separator and fails at 22, "do" fails at 23 where "de" must stand, and "demarço" fails at 25,
  // where a separator must follow "de".
  const Case cases[] = {
      {"", "fail at 0"},
      {"sexta sexta-feira de mar\u00e7o", "fail at 0"},
      {"\u00faltima sexta-feira de mar\u00e7o", "fail at 0"},
      {"Primeira segunda-feira de mar\u00e7o", "fail at 0"},
      {"primeira", "fail at 8"},
      {"segundo", "fail at 7"},
      {"segunda-feira de mar\u00e7o", "fail at 7"},  // never read as a weekday alone
      {"primeira xyz de mar\u00e7o", "fail at 9"},
      {"primeira segunda-feirade mar\u00e7o", "fail at 22"},
      {"primeira segunda-feira do mar\u00e7o", "fail at 23"},
      {"primeira segunda-feira em mar\u00e7o", "fail at 23"},
      {"primeira segunda-feira mar\u00e7o", "fail at 23"},
      {"primeira segunda-feira demar\u00e7o", "fail at 25"},
      {"primeira segunda-feira de Mar\u00e7o", "fail at 26"},
      {"primeira segunda-feira de", "fail at 25"},
      {"primeira segunda-feira de\nmar\u00e7o", "fail at 25"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(ordinal_weekday_of_month, c.input), c.expected) << c.input;
  }
}

TEST(OrdinalWeekdayOfMonthParse, Cases) {
  // When the ordinal rule fails, the input is read again from its start: "segunda-feira de março"
  // then matches a weekday of 13 bytes and is rejected at 13 for the rest. "primeira" opens no
  // weekday, so a failure after it is rejected at 0.
  const Case cases[] = {
      {"primeira segunda-feira de mar\u00e7o", "OrdinalWeekdayOfMonth{March, Monday, 0}"},
      {"segunda segunda-feira de mar\u00e7o", "OrdinalWeekdayOfMonth{March, Monday, 1}"},
      {"quinta quinta de maio", "OrdinalWeekdayOfMonth{May, Thursday, 4}"},
      {"terceiro s\u00e1b. de set", "OrdinalWeekdayOfMonth{September, Saturday, 2}"},
      {"quarto dom de out.", "OrdinalWeekdayOfMonth{October, Sunday, 3}"},
      // After the ordinal rule fails, a weekday may still be read.
      {"segunda-feira de mar\u00e7o", "rejected at 13"},
      {"sexta sexta-feira de mar\u00e7o", "rejected at 5"},
      {"quinta feira de maio", "rejected at 12"},
      {"primeira segunda-feira de mar\u00e7o de 2025", "rejected at 32"},
      {"primeira segunda-feira de mar\u00e7al", "rejected at 29"},
      {"primeira segunda-feira do mar\u00e7o", "rejected at 0"},
      {"primeira segunda-feira de Mar\u00e7o", "rejected at 0"},
      {"Primeira segunda-feira de mar\u00e7o", "rejected at 0"},
      {"\u00faltima sexta-feira de mar\u00e7o", "rejected at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

// The rule reads the weekday through the same 37 forms as the weekday rules.
TEST(OrdinalWeekdayOfMonthParse, EveryWeekdayFormBetweenOrdinalAndMonth) {
  for (const testing_forms::WeekdayForm& f : testing_forms::kWeekdayForms) {
    // "primeira" names no weekday, so the form after it can only be read as the weekday. The form
    // must be consumed whole, dot included, or the separator before "de" wouldn't be found.
    const std::string input = "primeira " + std::string(f.text) + " de abril";
    EXPECT_EQ(parsed(input), "OrdinalWeekdayOfMonth{April, " + std::string(weekday_label(f.weekday)) + ", 0}");
  }
}

}  // namespace
}  // namespace datafala::locales::pt_br::detail
