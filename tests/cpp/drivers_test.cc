#include <string>
#include <vector>

#include "test_support.h"

namespace datafala {
namespace {

using testing_support::Case;
using testing_support::extracted;
using testing_support::parsed;

TEST(GetLocale, ExactNameOnly) {
  const LocaleParser* pt_br = get_locale("pt-BR");
  ASSERT_NE(pt_br, nullptr);
  EXPECT_EQ(get_locale("pt-BR"), pt_br);  // one object for every call
  for (const std::string_view name : {"pt-br", "pt_BR", "PT-BR", "pt", " pt-BR", "pt-BR ", "", "en-US"}) {
    EXPECT_EQ(get_locale(name), nullptr) << name;
  }
  EXPECT_EQ(get_locale(std::string_view("pt-BR\0", 6)), nullptr);
}

TEST(Parse, WholeInputOnly) {
  const Case cases[] = {
      {"hoje", "NamedDay{Today}"},
      {"amanh\u00e3", "NamedDay{Tomorrow}"},
      {"depois de amanh\u00e3", "NamedDay{DayAfterTomorrow}"},
      {"pr\u00f3xima sexta", "NextWeekWeekday{Friday}"},
      // Text after the phrase: the offset is where the phrase ended, in bytes.
      {"hoje!", "rejected at 4"},
      {"amanh\u00e3!", "rejected at 7"},
      {"hoje ", "rejected at 4"},
      {"hoje\n", "rejected at 4"},
      {"hoje amanh\u00e3", "rejected at 4"},
      // No phrase at the start: where the grammar's last alternative stopped.
      {" hoje", "rejected at 0"},
      {"", "rejected at 0"},
      {"xyz", "rejected at 0"},
      {"pr\u00f3xima xyz", "rejected at 9"},
      {"pr\u00f3xima", "rejected at 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.input), c.expected) << c.input;
}

TEST(Parse, ReportRefersToTheWholeInput) {
  const std::string input = "hoje x";
  auto result = parse(input, testing_support::pt_br());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().input, input);
  EXPECT_EQ(result.error().input.data(), input.data());
  EXPECT_EQ(result.error().offset, 4u);
}

TEST(ExtractAll, FindsEveryPhraseInTextOrder) {
  const Case cases[] = {
      {"hoje e amanh\u00e3", "NamedDay{Today}, NamedDay{Tomorrow}"},
      {"amanh\u00e3 e depois de amanh\u00e3", "NamedDay{Tomorrow}, NamedDay{DayAfterTomorrow}"},
      // Inside words and back to back.
      {"xhoje", "NamedDay{Today}"},
      {"hojex", "NamedDay{Today}"},
      {"hojeamanh\u00e3", "NamedDay{Today}, NamedDay{Tomorrow}"},
      // Phrases never overlap: "amanhã" inside it is not found again.
      {"depois de amanh\u00e3", "NamedDay{DayAfterTomorrow}"},
      // Case-sensitive; nothing in the empty text.
      {"Hoje e HOJE", ""},
      {"", ""},
      {"nenhuma data", ""},
      // Multi-byte characters are skipped whole.
      {"\u00e7\u00e3o hoje \u00e7\u00e3o amanh\u00e3", "NamedDay{Today}, NamedDay{Tomorrow}"},
      {"\U0001F600hoje\u20acamanh\u00e3\U0001F600", "NamedDay{Today}, NamedDay{Tomorrow}"},
      // Text after the last phrase is ignored.
      {"hoje, e mais nada", "NamedDay{Today}"},
      // Forms are found inside longer words.
      {"consegue", "ThisWeekWeekday{Monday}"},
      {"item 3 dias", "InNDays{3}"},
      {"em 3 diasx", "InNDays{3}"},
      {"Pr\u00f3xima sexta", "ThisWeekWeekday{Friday}"},
      {"nada aqui", "ThisWeekWeekday{Thursday}"},
      {"segunda-feira de mar\u00e7o", "ThisWeekWeekday{Monday}"},
      {"pr\u00f3xima sexta e hoje", "NextWeekWeekday{Friday}, NamedDay{Today}"},
      {"primeira segunda-feira de mar\u00e7o e em dez dias", "OrdinalWeekdayOfMonth{March, Monday, 0}, InNDays{10}"},
  };
  for (const Case& c : cases) EXPECT_EQ(extracted(c.input), c.expected) << c.input;
}

// Test grammars, reading one character each.
//
// Matches "x" as Today. Every other position fails with Backtrack after
// moving the cursor to the end of the input, which a scan must undo.
class XGrammar : public LocaleParser {
 public:
  ParseResult<HumanDateExpr> parse_at(TextCursor& cursor) const override {
    positions.push_back(cursor.position());
    if (cursor.rest().starts_with("x")) {
      cursor.advance(1);
      return HumanDateExpr(NamedDay::Today);
    }
    cursor.restore(cursor.input().size());
    return backtrack();
  }
  mutable std::vector<std::size_t> positions;
};

// Like XGrammar, and fails with Cut at "!".
class CutGrammar : public LocaleParser {
 public:
  ParseResult<HumanDateExpr> parse_at(TextCursor& cursor) const override {
    if (cursor.rest().starts_with("!")) return fail(ParseFailure::cut());
    if (cursor.rest().starts_with("x")) {
      cursor.advance(1);
      return HumanDateExpr(NamedDay::Today);
    }
    return backtrack();
  }
};

// Like XGrammar, and succeeds at "!" or at the end consuming nothing.
class EmptyGrammar : public LocaleParser {
 public:
  ParseResult<HumanDateExpr> parse_at(TextCursor& cursor) const override {
    if (cursor.rest().starts_with("!")) return HumanDateExpr(NamedDay::Tomorrow);
    if (cursor.at_end()) return HumanDateExpr(NamedDay::Tomorrow);
    if (cursor.rest().starts_with("x")) {
      cursor.advance(1);
      return HumanDateExpr(NamedDay::Today);
    }
    return backtrack();
  }
};

TEST(ExtractAll, TriesEveryCharacterPositionAfterUndoingAFailedAttempt) {
  XGrammar grammar;
  EXPECT_EQ(extracted("a\u00e3\u20acx\U0001F600x", grammar), "NamedDay{Today}, NamedDay{Today}");
  // After a miss at p the next attempt is at the following character, the
  // end of the text included; after a match, at the end of the phrase.
  EXPECT_EQ(grammar.positions, (std::vector<std::size_t>{0, 1, 3, 6, 7, 11, 12}));
}

TEST(ExtractAll, CutEmptiesTheWholeResult) {
  CutGrammar grammar;
  EXPECT_EQ(extracted("x.x.x", grammar), "NamedDay{Today}, NamedDay{Today}, NamedDay{Today}");
  EXPECT_EQ(extracted("x.x.!x", grammar), "");
  EXPECT_EQ(extracted("!", grammar), "");
}

TEST(ExtractAll, PhraseThatConsumesNothingEmptiesTheWholeResult) {
  EmptyGrammar grammar;
  // The empty phrase right where an iteration starts.
  EXPECT_EQ(extracted("x!", grammar), "");
  EXPECT_EQ(extracted("xx", grammar), "");  // at the end, after two matches
  EXPECT_EQ(extracted("", grammar), "");
  // Found after skipping a character it is kept, but the next iteration
  // starts on it again and finds it without moving.
  EXPECT_EQ(extracted("x.!", grammar), "");
}

TEST(Parse, KeepsTheFailureDetailsOfTheGrammar) {
  class Failing : public LocaleParser {
   public:
    ParseResult<HumanDateExpr> parse_at(TextCursor& cursor) const override {
      cursor.advance(3);
      return fail(ParseFailure::cut().with_context(Label{"phrase"}).with_cause(Cause{"bad"}));
    }
  };
  Failing grammar;
  auto result = parse("abcdef", grammar);
  ASSERT_FALSE(result.has_value());
  const ParseErrorReport& report = result.error();
  EXPECT_EQ(report.offset, 3u);
  ASSERT_EQ(report.failure.context.size(), 1u);
  EXPECT_EQ(std::get<Label>(report.failure.context[0]).text, "phrase");
  ASSERT_TRUE(report.failure.cause.has_value());
  EXPECT_EQ(report.failure.cause->text, "bad");
  EXPECT_EQ(report_text(report), "abcdef\n   ^\ninvalid phrase\nbad");
}

TEST(Parse, TextLeftAfterAPhraseHasNoDetails) {
  XGrammar grammar;
  auto result = parse("xy", grammar);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().offset, 1u);
  EXPECT_TRUE(result.error().failure.context.empty());
  EXPECT_FALSE(result.error().failure.cause.has_value());
  EXPECT_EQ(grammar.positions, (std::vector<std::size_t>{0}));  // tried once, at the start
}

}  // namespace
}  // namespace datafala
