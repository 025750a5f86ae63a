/*
 * Checks phrases such as "em 3 dias" at three levels: the count alone, the rule around it, and the
 * parse of a whole input. `run` applies one parser and gives its value and end, or the place where
 * it failed; `parsed` goes through the complete grammar and also rejects input that is left over.
 * Both give strings, so a table row compares value and position at once. Positions are byte
 * offsets into UTF-8 text.
 */
#include <string>

#include "test_support.h"

namespace datafala::locales::pt_br::detail {
namespace {

using testing_support::Case;
using testing_support::parsed;
using testing_support::run;

TEST(DayCount, NumberWords) {
  struct WordCase {
    std::string_view word;
    std::uint64_t value;
  };
  // The words from "dezesseis" to "dezenove" begin with "dez", so a match that settled for the
  // short word would give 10, end 3. Both spellings of fourteen must give 14.
  const WordCase words[] = {
      {"um", 1},       {"dois", 2},      {"tr\u00eas", 3}, {"quatro", 4},  {"cinco", 5},      {"seis", 6},
      {"sete", 7},     {"oito", 8},      {"nove", 9},      {"dez", 10},    {"onze", 11},      {"doze", 12},
      {"treze", 13},   {"quatorze", 14}, {"catorze", 14},  {"quinze", 15}, {"dezesseis", 16}, {"dezessete", 17},
      {"dezoito", 18}, {"dezenove", 19}, {"vinte", 20},
  };
  for (const WordCase& w : words) {
    const std::string input = std::string(w.word) + " dias";
    // The end is the word's size in bytes, with " dias" left unread: "três" has a two-byte letter
    // and must give "3, end 5".
    EXPECT_EQ(run(day_count, input), std::to_string(w.value) + ", end " + std::to_string(w.word.size())) << input;
    EXPECT_EQ(parsed("em " + std::string(w.word) + " dias"), "InNDays{" + std::to_string(w.value) + "}") << w.word;
  }
}

TEST(DayCount, Cases) {
  // The number of digits can't decide overflow: the 21 digits of 018446744073709551615 fit, the 20
  // of 18446744073709551616 don't. After 1844674407370955161 a last digit up to 5 fits and 6 is
  // one too many; after 1844674407370955162 the multiplication by ten already passes the limit.
  const Case cases[] = {
      {"0", "0, end 1"},
      {"3 dias", "3, end 1"},
      {"007", "7, end 3"},
      {"12abc", "12, end 2"},
      {"00000000000000000000042", "42, end 23"},
      {"18446744073709551615", "18446744073709551615, end 20"},
      {"018446744073709551615", "18446744073709551615, end 21"},
      {"18446744073709551610", "18446744073709551610, end 20"},
      // Too large for 64 bits: the failure is a plain one, with no cause.
      {"18446744073709551616", "fail at 0"},
      {"18446744073709551619", "fail at 0"},
      {"18446744073709551620", "fail at 0"},
      {"28446744073709551615", "fail at 0"},
      {"36893488147419103232", "fail at 0"},  // 2^65, which wraps to 0
      {"184467440737095516150", "fail at 0"},
      {"99999999999999999999999999", "fail at 0"},
      // Longer words before the words that begin them.
      {"dezx", "10, end 3"},
      {"dezessete", "17, end 9"},
      {"umas", "1, end 2"},
      {"uma", "1, end 2"},
      {"tres", "fail at 0"},
      {"tre\u0302s", "fail at 0"},  // decomposed accent
      {"zero", "fail at 0"},
      {"duas", "fail at 0"},
      {"Um", "fail at 0"},
      {"\u0663", "fail at 0"},  // Arabic-Indic three
      {"", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(day_count, c.input), c.expected) << c.input;
}

// The digit alternative fails with a cause, but the choice keeps the failure
// of its last alternative, a number word.
TEST(DayCount, OverflowFailureCarriesNoCause) {
  TextCursor cursor("18446744073709551616 dias");
  auto result = day_count(cursor);
  ASSERT_FALSE(result.has_value());
  // A backtrack failure lets an ordered choice go on to its next alternative; another kind would
  // end the choice.
  EXPECT_TRUE(result.error().is_backtrack());
  EXPECT_TRUE(result.error().context().empty());
  EXPECT_EQ(result.error().cause(), nullptr);
  EXPECT_EQ(cursor.position(), 0u);
}

TEST(InNDaysRule, Accepted) {
  // Number agreement isn't checked, so "em 1 dias" and "em 5 dia" pass, and zero is a valid count.
  const Case cases[] = {
      {"em 3 dias", "3, end 9"},
      {"daqui 3 dias", "3, end 12"},
      {"em um dia", "1, end 9"},
      {"em 1 dias", "1, end 9"},
      {"em 5 dia", "5, end 8"},
      {"em 0 dias", "0, end 9"},
      {"em 007 dias", "7, end 11"},
      {"daqui dez dias", "10, end 14"},
      {"em 18446744073709551615 dias", "18446744073709551615, end 28"},
      {"em \t 3\t\t dias", "3, end 13"},
      {"daqui\t3 \tdias", "3, end 13"},
      // The rule stops after "dia" and its optional "s".
      {"em 3 diasx", "3, end 9"},
      {"em 3 diario", "3, end 8"},
      {"em 3 dias dias", "3, end 9"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(in_n_days, c.input), c.expected) << c.input;
}

TEST(InNDaysRule, RejectedWhereTheFailingStepStopped) {
  // Unlike the count, the rule leaves the cursor where the failing step began. "em vinte e um
  // dias" reads 2 + 1 + 5 + 1 = 9 bytes and finds "e" where "dia" must stand. A count that
  // overflows gives its digits back, so that row fails at 3.
  const Case cases[] = {
      {"", "fail at 0"},
      {"embora", "fail at 2"},
      {"em", "fail at 2"},
      {"em ", "fail at 3"},
      {"em3 dias", "fail at 2"},
      {"em 3dias", "fail at 4"},
      {"em 3", "fail at 4"},
      {"em 3 ", "fail at 5"},
      {"daqui a 3 dias", "fail at 6"},
      {"em tres dias", "fail at 3"},
      {"em tre\u0302s dias", "fail at 3"},
      {"em vinte e um dias", "fail at 9"},
      {"em uma semana", "fail at 5"},
      {"em dezx dias", "fail at 6"},
      {"em umas dias", "fail at 5"},
      {"em 18446744073709551616 dias", "fail at 3"},
      {"em \u0663 dias", "fail at 3"},
      {"Em 3 dias", "fail at 0"},
      {"em 3 Dias", "fail at 5"},
      // Only spaces and tabs separate words.
      {"em\n3 dias", "fail at 2"},
      {"em\u00a03 dias", "fail at 2"},
      {"em 3\u00a0dias", "fail at 4"},
      {"em 3\r\ndias", "fail at 4"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(in_n_days, c.input), c.expected) << c.input;
}

TEST(InNDaysParse, Cases) {
  // Position 0 means that no rule matched, however far one had read: "daqui a 3 dias" fails at 6
  // in the rule but at 0 here. A later position is where a match ended with text left. "item 3
  // dias" holds a phrase, but a parse doesn't search for it.
  const Case cases[] = {
      {"em 3 dias", "InNDays{3}"},
      {"daqui 3 dias", "InNDays{3}"},
      {"em 00000000000000000000042 dias", "InNDays{42}"},
      {"em 18446744073709551615 dias", "InNDays{18446744073709551615}"},
      {"em 18446744073709551616 dias", "rejected at 0"},
      {"em 3 diasx", "rejected at 9"},
      {"em 3 diario", "rejected at 8"},
      {"daqui a 3 dias", "rejected at 0"},
      {"em vinte e um dias", "rejected at 0"},
      {"Em 3 dias", "rejected at 0"},
      {"item 3 dias", "rejected at 0"},
      {" em 3 dias", "rejected at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace datafala::locales::pt_br::detail
