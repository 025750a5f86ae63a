/*
 * Checks the fixed phrases "hoje", "amanhã" and "depois de amanhã", first through their rule alone
 * and then through the whole grammar. The rule matches exact bytes and stops after the phrase,
 * whatever follows, while the full parse rejects the input if text is left. The second table takes
 * up inputs that the rule refuses, to show that no other rule reads them.
 */
#include "test_support.h"

namespace datafala::locales::pt_br::detail {
namespace {

using testing_support::Case;
using testing_support::parsed;
using testing_support::run;

TEST(NamedDayRule, Cases) {
  // Ends count bytes, so the six letters of "amanhã" end at 7. "depois de amanhã" matches as a
  // whole or not at all: "depois de" fails at 0, not at 9.
  const Case cases[] = {
      {"hoje", "NamedDay{Today}, end 4"},
      {"amanh\u00e3", "NamedDay{Tomorrow}, end 7"},
      {"depois de amanh\u00e3", "NamedDay{DayAfterTomorrow}, end 17"},
      // Nothing after the word is examined.
      {"hojex", "NamedDay{Today}, end 4"},
      {"amanh\u00e3s", "NamedDay{Tomorrow}, end 7"},
      {"hoje amanh\u00e3", "NamedDay{Today}, end 4"},
      // Exact bytes only: case, accents, spacing.
      {"Hoje", "fail at 0"},
      {"HOJE", "fail at 0"},
      {"Amanh\u00e3", "fail at 0"},
      {"amanha", "fail at 0"},
      {"amanha\u0303", "fail at 0"},  // combining tilde
      {"depois  de amanh\u00e3", "fail at 0"},
      {"depois\tde amanh\u00e3", "fail at 0"},
      {"depois de", "fail at 0"},
      {" hoje", "fail at 0"},
      {"", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(named_day, c.input), c.expected) << c.input;
}

TEST(NamedDayParse, NoOtherRuleTakesWhatItRejects) {
  // A rejection at 4 or 7 is text left after a match; at 0 nothing matched.
  const Case cases[] = {
      {"depois de amanh\u00e3", "NamedDay{DayAfterTomorrow}"},
      {"hojex", "rejected at 4"},
      {"amanh\u00e3s", "rejected at 7"},
      {"Hoje", "rejected at 0"},
      {"amanha", "rejected at 0"},
      {"amanha\u0303", "rejected at 0"},
      {"depois  de amanh\u00e3", "rejected at 0"},
      {"depois\tde amanh\u00e3", "rejected at 0"},
      {" hoje", "rejected at 0"},
      {"ontem", "rejected at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace datafala::locales::pt_br::detail
