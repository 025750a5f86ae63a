/*
 * Checks the small parsing rules from which grammars are put together. A rule takes a TextCursor,
 * moves it, and returns a value or a failure: a backtrack lets another alternative be tried, a cut
 * normally ends the choice. outcome() and outcome_int() fold result, final position and failure
 * details into one text, so a single comparison covers all three. Scripted rules with set moves
 * and results show how sequences, choices and optional steps treat the cursor and the failures of
 * their parts. Word tables and the failure type itself come last.
 */
#include <optional>
#include <string>
#include <tuple>

#include "lib/combinators/choice.h"
#include "lib/combinators/primitives.h"
#include "lib/combinators/rule_choice.h"
#include "lib/combinators/sequence.h"
#include "lib/combinators/word_table.h"
#include "test_support.h"

namespace datafala {
namespace {

using testing_support::Case;
using testing_support::unusual;

// "ok, end <offset>" or "fail at <offset>" for a rule yielding Unit.
template <class Rule>
std::string outcome(Rule rule, std::string_view input, std::size_t start = 0) {
  TextCursor cursor(input, start);
  auto result = rule(cursor);
  if (result) return "ok, end " + std::to_string(cursor.position());
  // unusual() adds nothing for a plain backtrack, so a bare "fail at 0" also states the kind; a
  // cut would read "fail at 0 (cut)". The offset counts from the start of the input, not from
  // where the rule began.
  return "fail at " + std::to_string(cursor.position()) + unusual(result.error());
}

// A scripted rule: advances `moves` bytes, then succeeds with `value` or
// fails with the given kind (and cause, if any); counts its calls.
struct Scripted {
  // Applied before a failure as well, so a failing rule can leave the cursor moved. It must not
  // exceed the bytes left, which advance() asserts.
  std::size_t moves = 0;
  int value = 0;
  std::optional<ParseFailure::Kind> fails = std::nullopt;
  const char* cause = nullptr;
  // A pointer, because operator() is const and a rule may be copied, as seq() does below; all
  // copies then count in the same int. Null means no counting.
  int* calls = nullptr;

  ParseResult<int> operator()(TextCursor& cursor) const {
    if (calls) ++*calls;
    cursor.advance(moves);
    if (!fails) return value;
    ParseFailure failure = *fails == ParseFailure::Kind::Cut ? ParseFailure::cut() : ParseFailure::backtrack();
    if (cause) failure = std::move(failure).with_cause(Cause{cause});
    return fail(std::move(failure));
  }
};

constexpr auto kBacktrack = ParseFailure::Kind::Backtrack;
constexpr auto kCut = ParseFailure::Kind::Cut;

// "value <v>, end <offset>" or "fail at <offset>" for a rule yielding int.
template <class Rule>
std::string outcome_int(Rule rule, std::string_view input) {
  TextCursor cursor(input);
  auto result = rule(cursor);
  if (result) return "value " + std::to_string(*result) + ", end " + std::to_string(cursor.position());
  return "fail at " + std::to_string(cursor.position()) + unusual(result.error());
}

// "hojex" matches with end 4: a literal does not ask for a word boundary after it, so a rule that
// needs one has to check for it separately.
TEST(Literal, MatchesExactBytesAndLooksNoFurther) {
  const auto hoje = [](TextCursor& c) { return literal(c, "hoje"); };
  const Case cases[] = {
      {"hoje", "ok, end 4"}, {"hojex", "ok, end 4"}, {"Hoje", "fail at 0"}, {"HOJE", "fail at 0"},
      {"hoj", "fail at 0"},  {" hoje", "fail at 0"}, {"", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(hoje, c.input), c.expected) << c.input;

  // Precomposed only: "ã" is C3 A3, not "a" and a combining tilde.
  const Literal amanha{"amanh\u00e3"};
  // Offsets are bytes: five ASCII letters and the two bytes of "ã" make 7. A partial match such as
  // "amanh" consumes nothing.
  EXPECT_EQ(outcome(amanha, "amanh\u00e3s"), "ok, end 7");
  EXPECT_EQ(outcome(amanha, "amanha\u0303"), "fail at 0");
  EXPECT_EQ(outcome(amanha, "amanha"), "fail at 0");
  // From the middle of the input.
  EXPECT_EQ(outcome(hoje, "e hoje", 2), "ok, end 6");
  EXPECT_EQ(outcome(hoje, "e hoje", 1), "fail at 1");
}

TEST(WordSeparator, SpacesAndTabsOnly) {
  const Case cases[] = {
      {" x", "ok, end 1"},     {"\t", "ok, end 1"},   {" \t  \t\tx", "ok, end 6"},
      {"   ", "ok, end 3"},    {" \n ", "ok, end 1"}, {"", "fail at 0"},
      {"x ", "fail at 0"},     {"\n", "fail at 0"},   {"\r", "fail at 0"},
      {"\v", "fail at 0"},     {"\f", "fail at 0"},   {"\u00a0", "fail at 0"},  // no-break space
      {"\u2003", "fail at 0"},                                                  // em space
      {"\u3000", "fail at 0"},                                                  // ideographic space
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(word_separator, c.input), c.expected) << c.input;
  EXPECT_EQ(outcome(word_separator, "em  3", 2), "ok, end 4");
  EXPECT_EQ(outcome(word_separator, "em  ", 4), "fail at 4");
}

TEST(DigitRun, AsciiDigitsOnlyYieldingAViewOfTheInput) {
  struct DigitCase {
    std::string_view input;
    std::optional<std::string_view> digits;
  };
  const DigitCase cases[] = {
      {"0", "0"},
      {"0123abc", "0123"},
      {"42 dias", "42"},
      {"12\u0663", "12"},  // an Arabic-Indic digit ends the run
      {"", std::nullopt},
      {"a1", std::nullopt},
      {" 1", std::nullopt},
      {"\u0663", std::nullopt},  // Arabic-Indic three
      {"\uff13", std::nullopt},  // fullwidth three
      {"\u00b2", std::nullopt},  // superscript two
  };
  for (const DigitCase& c : cases) {
    SCOPED_TRACE(c.input);
    TextCursor cursor(c.input);
    auto result = digit_run(cursor);
    ASSERT_EQ(result.has_value(), c.digits.has_value());
    if (result) {
      EXPECT_EQ(*result, *c.digits);
      // Equal addresses prove that the digits are a view into the input, which therefore has to
      // outlive the result.
      EXPECT_EQ(result->data(), c.input.data());  // not a copy
      EXPECT_EQ(cursor.position(), c.digits->size());
    } else {
      EXPECT_EQ(cursor.position(), 0u);
      EXPECT_EQ(unusual(result.error()), "");
    }
  }
}

TEST(AnyChar, OneWholeCharacterOfOneToFourBytes) {
  struct CharCase {
    std::string_view input;
    char32_t ch;
    std::size_t end;
  };
  // The cases include the last code point of each encoded length: 7F for one byte, 7FF for two,
  // FFFF for three and 10FFFF for four.
  const CharCase cases[] = {
      {"a", U'a', 1},
      {"ab", U'a', 1},
      {"\x7f", 0x7F, 1},
      {"\u00e3o", 0xE3, 2},
      {"\u07ff", 0x7FF, 2},
      {"\u20ac", 0x20AC, 3},
      {"\uffff", 0xFFFF, 3},
      {"\U0001F600!", 0x1F600, 4},
      {"\U0010FFFF", 0x10FFFF, 4},
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.input);
    TextCursor cursor(c.input);
    auto result = any_char(cursor);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(static_cast<std::uint32_t>(*result), static_cast<std::uint32_t>(c.ch));
    EXPECT_EQ(cursor.position(), c.end);
  }

  // Stepping through a text lands on every character boundary.
  const std::string_view text = "a\u00e3\u20ac\U0001F600";
  // The characters take 1, 2, 3 and 4 bytes, so the stops are 1, 3, 6 and 10; the loop ends
  // because any_char() fails at the end of the input.
  TextCursor cursor(text);
  std::vector<std::size_t> positions;
  while (any_char(cursor)) positions.push_back(cursor.position());
  EXPECT_EQ(positions, (std::vector<std::size_t>{1, 3, 6, 10}));

  TextCursor at_end(text, text.size());
  auto result = any_char(at_end);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(at_end.position(), text.size());
  EXPECT_EQ(unusual(result.error()), "");
}

// Not valid UTF-8, which callers never hand over; the scan must still move
// forward and never step over an ASCII byte.
TEST(AnyChar, LeadByteWithoutItsContinuationCountsAsOneByte) {
  // The letter h is not a hex digit, so it ends the \x escape before it; an a would be read as
  // part of the escape. In "\xe2\x82h" the lead byte needs two continuations and has one, so the
  // step is 1 byte, and h stays to be read.
  const std::string_view cases[] = {"\xc3", "\xc3h", "\xe2\x82", "\xe2\x82h", "\xf0\x9f\x98h", "\x80h", "\xffh"};
  for (const std::string_view input : cases) {
    TextCursor cursor(input);
    EXPECT_TRUE(any_char(cursor).has_value());
    EXPECT_EQ(cursor.position(), 1u) << testing::PrintToString(input);
  }
}

TEST(Sequence, RunsStepsInOrderAndYieldsTheirValues) {
  const std::string_view input = "em 12 dias";
  TextCursor cursor(input);
  auto result = sequence(cursor, Literal{"em"}, word_separator, digit_run);
  ASSERT_TRUE(result.has_value());
  // The result is a tuple with one value per step, so index 2 is the digit run.
  EXPECT_EQ(std::get<2>(*result), "12");
  EXPECT_EQ(cursor.position(), 5u);
}

TEST(Sequence, FailureLeavesTheCursorWhereTheFailingStepLeftIt) {
  const auto seq = [](auto... steps) {
    // The steps are captured by copy because the returned rule runs after seq() has returned and
    // its parameters are gone. The tuple of values is dropped and the failure passed on whole, so
    // the texts below show what sequence() reported.
    return [=](TextCursor& c) -> ParseResult<Unit> {
      auto r = sequence(c, steps...);
      if (!r) return fail(std::move(r).error());
      return Unit{};
    };
  };
  // Earlier steps stay consumed.
  EXPECT_EQ(outcome(seq(Literal{"em"}, word_separator, digit_run), "em xyz"), "fail at 3");
  EXPECT_EQ(outcome(seq(Literal{"em"}, word_separator, digit_run), "em"), "fail at 2");
  EXPECT_EQ(outcome(seq(Literal{"em"}, word_separator, digit_run), "xyz"), "fail at 0");
  // A step that moves before failing keeps its own position too.
  EXPECT_EQ(outcome(seq(Literal{"a"}, Scripted{.moves = 2, .fails = kBacktrack}), "abcd"), "fail at 3");
  // The failure comes through unchanged, Cut and cause included.
  EXPECT_EQ(outcome(seq(Literal{"a"}, Scripted{.moves = 1, .fails = kCut, .cause = "why"}), "abc"),
            "fail at 2 (cut) (cause: why)");
  // Later steps are not run.
  int calls = 0;
  EXPECT_EQ(outcome(seq(Literal{"x"}, Scripted{.calls = &calls}), "abc"), "fail at 0");
  EXPECT_EQ(calls, 0);
}

TEST(OrderedChoice, FirstSuccessWinsEvenIfALaterOneIsLonger) {
  const auto choice = [](TextCursor& c) { return ordered_choice(c, Literal{"seg"}, Literal{"segunda"}); };
  // The choice does not go on to "segunda" once "seg" has matched, so where the longer of two such
  // alternatives is wanted it must be listed first.
  EXPECT_EQ(outcome(choice, "segunda"), "ok, end 3");
  int calls = 0;
  const auto counted = [&](TextCursor& c) {
    return ordered_choice(c, Scripted{.moves = 1, .value = 1}, Scripted{.value = 2, .calls = &calls});
  };
  EXPECT_EQ(outcome_int(counted, "abc"), "value 1, end 1");
  EXPECT_EQ(calls, 0);
}

TEST(OrderedChoice, EveryAlternativeStartsWhereTheChoiceBegan) {
  const auto choice = [](TextCursor& c) {
    // The cursor goes back before each further alternative: 0 + 3 gives end 3, while without that
    // the moves would add up to 2 + 1 + 3 = 6.
    return ordered_choice(c, Scripted{.moves = 2, .value = 1, .fails = kBacktrack},
                          Scripted{.moves = 1, .value = 2, .fails = kBacktrack}, Scripted{.moves = 3, .value = 3});
  };
  EXPECT_EQ(outcome_int(choice, "abcdef"), "value 3, end 3");
  // Also when the choice begins in the middle of the input.
  TextCursor cursor("abcdef", 2);
  auto result = choice(cursor);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(cursor.position(), 5u);
}

TEST(OrderedChoice, CutEndsTheChoiceAtOnce) {
  int calls = 0;
  const auto choice = [&](TextCursor& c) {
    return ordered_choice(c, Scripted{.moves = 1, .fails = kBacktrack},
                          Scripted{.moves = 2, .fails = kCut, .cause = "stop"}, Scripted{.value = 3, .calls = &calls});
  };
  // The first rule's move is undone, then the cut leaves the cursor 2 bytes on; the third rule
  // would have succeeded but is not run.
  EXPECT_EQ(outcome_int(choice, "abcdef"), "fail at 2 (cut) (cause: stop)");
  EXPECT_EQ(calls, 0);
}

TEST(OrderedChoice, AllBacktrackKeepsTheLastFailureAndItsCursor) {
  const auto choice = [](TextCursor& c) {
    return ordered_choice(c, Scripted{.moves = 4, .fails = kBacktrack, .cause = "first"},
                          Scripted{.moves = 2, .fails = kBacktrack, .cause = "last"});
  };
  // The cursor is put back between the alternatives but not after the last, so the end is 2,
  // neither 4 + 2 nor 0.
  EXPECT_EQ(outcome_int(choice, "abcdef"), "fail at 2 (cause: last)");
  // An earlier alternative's cause is gone when the last one has none.
  const auto causeless_last = [](TextCursor& c) {
    return ordered_choice(c, Scripted{.moves = 4, .fails = kBacktrack, .cause = "first"},
                          Scripted{.fails = kBacktrack});
  };
  EXPECT_EQ(outcome_int(causeless_last, "abcdef"), "fail at 0");
  const auto single = [](TextCursor& c) { return ordered_choice(c, Scripted{.moves = 1, .fails = kBacktrack}); };
  EXPECT_EQ(outcome_int(single, "abc"), "fail at 1");
}

// A rule table's choice, as both grammars run it: rules 0 to 3 open with
// tables 0 to 3 and, when tried, backtrack after 2 bytes, cut after 1,
// succeed with 3 after 3, and backtrack after 4.
struct TableRule {
  std::uint32_t opens_with;
  // A plain function pointer, so the table can be a constant and serve as a template argument of
  // choose_from(). table_rule() ignores the second argument.
  ParseResult<int> (*attempt)(TextCursor&, std::uint32_t);
};

// kMoves is also the value on success, so "value 3, end 3" names the rule that won; kFails matters
// only when kSucceeds is false.
template <std::size_t kMoves, bool kSucceeds, ParseFailure::Kind kFails = kBacktrack>
ParseResult<int> table_rule(TextCursor& cursor, std::uint32_t) {
  Scripted rule{.moves = kMoves, .value = static_cast<int>(kMoves)};
  if (!kSucceeds) rule.fails = kFails;
  return rule(cursor);
}

constexpr TableRule kTableRules[] = {
    {opens(0), table_rule<2, false>},
    {opens(1), table_rule<1, false, kCut>},
    {opens(2), table_rule<3, true>},
    {opens(3), table_rule<4, false>},
};

// Each set of openings is run in both failure modes. A rule left out counts as one that failed
// without moving. With tables 1 and 2 open, rule 1 cuts after 1 byte: as an ordered choice this is
// the end, "fail at 1 (cut)"; in backtrack mode the cursor returns to 0 and rule 2 reaches 3. With
// 0 and 3 open, the first mode ends at 4, not 2 + 4, and the second puts the cursor back to 0.
TEST(RuleChoice, SkipsRulesThatCannotOpenAndEndsAsTheGrammarAsks) {
  struct ChoiceCase {
    std::uint32_t openings;
    std::string_view as_ordered_choice;
    std::string_view backtrack;
  };
  const ChoiceCase cases[] = {
      {0, "fail at 0", "fail at 0"},
      // A backtrack puts the cursor back for the next rule; the last rule,
      // not opened, fails at the start.
      {opens(0), "fail at 0", "fail at 0"},
      {opens(0) | opens(2), "value 3, end 3", "value 3, end 3"},
      // A cut ends the exact choice; the everyday one goes on.
      {opens(1), "fail at 1 (cut)", "fail at 0"},
      {opens(1) | opens(2), "fail at 1 (cut)", "value 3, end 3"},
      // The last rule's failure, where it left the cursor, or a plain one
      // at the start.
      {opens(3), "fail at 4", "fail at 0"},
      {opens(0) | opens(3), "fail at 4", "fail at 0"},
      {opens(2) | opens(3), "value 3, end 3", "value 3, end 3"},
  };
  for (const ChoiceCase& c : cases) {
    const auto as_ordered_choice = [&c](TextCursor& cursor) {
      return choose_from<kTableRules, ChoiceFailure::kAsOrderedChoice>(cursor, cursor.position(), c.openings);
    };
    const auto backtrack_only = [&c](TextCursor& cursor) {
      return choose_from<kTableRules, ChoiceFailure::kBacktrack>(cursor, cursor.position(), c.openings);
    };
    EXPECT_EQ(outcome_int(as_ordered_choice, "abcdef"), c.as_ordered_choice) << c.openings;
    EXPECT_EQ(outcome_int(backtrack_only, "abcdef"), c.backtrack) << c.openings;
  }
}

TEST(OptionalStep, KeepsASuccessRestoresOnBacktrackPassesACut) {
  {
    TextCursor cursor("abc");
    auto result = optional_step(cursor, Scripted{.moves = 2, .value = 7});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::optional<int>(7));
    EXPECT_EQ(cursor.position(), 2u);
  }
  {
    // The rule moves from 1 to 4 and backtracks; the step turns that into a success without a
    // value, back at 1, and the cause is lost.
    TextCursor cursor("abcdef", 1);
    auto result = optional_step(cursor, Scripted{.moves = 3, .fails = kBacktrack, .cause = "dropped"});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::nullopt);
    EXPECT_EQ(cursor.position(), 1u);
  }
  {
    TextCursor cursor("abc");
    auto result = optional_step(cursor, Scripted{.moves = 1, .fails = kCut, .cause = "kept"});
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(unusual(result.error()), " (cut) (cause: kept)");
  }
  // Inside a sequence, a missing optional step consumes nothing.
  TextCursor cursor("dia.");
  auto result = sequence(cursor, Literal{"dia"}, Optional{Literal{"s"}});
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(std::get<1>(*result).has_value());
  EXPECT_EQ(cursor.position(), 3u);
}

constexpr auto kLongFirst = word_table<int>({{"ab", 1}, {"a", 2}, {"b\u00e7", 3}});
constexpr auto kShortFirst = word_table<int>({{"a", 1}, {"ab", 2}});
// Forms of different first letters interleaved: each first letter keeps its
// own forms in table order.
constexpr auto kInterleaved = word_table<int>(
    {{"ab", 1}, {"b", 2}, {"a", 3}, {"bc", 4}, {"\u00e7a", 5}, {"\u00e3", 6}});
// Having "a" before the longer "bç" is fine in kLongFirst, since neither begins the other; what
// breaks the order is a form listed after its own prefix.
static_assert(longer_forms_first(kLongFirst));
static_assert(!longer_forms_first(kShortFirst));
static_assert(!longer_forms_first(kInterleaved));  // "bc" after "b"

TEST(MatchWord, FirstMatchingFormInTableOrder) {
  const auto long_first = [](TextCursor& c) { return match_word(c, kLongFirst); };
  const Case cases[] = {
      {"abc", "value 1, end 2"}, {"ax", "value 2, end 1"}, {"b\u00e7", "value 3, end 3"},
      {"bc", "fail at 0"},       {"", "fail at 0"},        {"A", "fail at 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome_int(long_first, c.input), c.expected) << c.input;
  // Table order decides, not length.
  const auto short_first = [](TextCursor& c) { return match_word(c, kShortFirst); };
  EXPECT_EQ(outcome_int(short_first, "ab"), "value 1, end 1");

  // "ç" and "ã" both begin with byte C3, so their forms share a first byte: "ão" misses "ça" at
  // the second byte and goes on to "ã", value 6, end 2. "bc" gives value 2, end 1, because "b"
  // comes before "bc" in the table.
  const auto interleaved = [](TextCursor& c) { return match_word(c, kInterleaved); };
  const Case interleaved_cases[] = {
      {"abc", "value 1, end 2"}, {"ac", "value 3, end 1"},      {"bc", "value 2, end 1"}, {"\u00e7a", "value 5, end 3"},
      {"\u00e7b", "fail at 0"},  {"\u00e3o", "value 6, end 2"}, {"c", "fail at 0"},       {"\x7f", "fail at 0"},
  };
  for (const Case& c : interleaved_cases) {
    EXPECT_EQ(outcome_int(interleaved, c.input), c.expected) << c.input;
  }
  // From the middle of the input.
  TextCursor cursor("xxbc", 2);
  auto result = match_word(cursor, kInterleaved);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, 2);
  EXPECT_EQ(cursor.position(), 3u);
}

TEST(ParseFailure, PlainFailuresCarryNothing) {
  const ParseFailure b = ParseFailure::backtrack();
  EXPECT_TRUE(b.is_backtrack());
  EXPECT_TRUE(b.context().empty());
  EXPECT_EQ(b.cause(), nullptr);
  const ParseFailure c = ParseFailure::cut();
  EXPECT_EQ(c.kind(), ParseFailure::Kind::Cut);
  EXPECT_FALSE(c.is_backtrack());
  EXPECT_TRUE(c.context().empty());
  EXPECT_EQ(c.cause(), nullptr);
}

TEST(ParseFailure, DetailsAreKeptInOrderAndTakenOut) {
  // with_context() appends, so the label stays at index 0 and the expected character at index 1;
  // the entries are variants, and std::get would throw on the wrong type.
  ParseFailure f =
      ParseFailure::cut().with_context(Label{"count"}).with_context(ExpectedChar{U's'}).with_cause(Cause{"too large"});
  EXPECT_EQ(f.kind(), ParseFailure::Kind::Cut);
  ASSERT_EQ(f.context().size(), 2u);
  EXPECT_EQ(std::get<Label>(f.context()[0]).text, "count");
  EXPECT_EQ(std::get<ExpectedChar>(f.context()[1]).ch, U's');
  ASSERT_NE(f.cause(), nullptr);
  EXPECT_EQ(f.cause()->text, "too large");

  // Moves the details out and leaves f usable: its context and cause are empty afterwards, but it
  // is still a cut, so the kind can be read after the details are taken.
  const FailureDetails details = f.take_details();
  EXPECT_EQ(details.context.size(), 2u);
  ASSERT_TRUE(details.cause.has_value());
  EXPECT_EQ(details.cause->text, "too large");
  EXPECT_TRUE(f.context().empty());
  EXPECT_EQ(f.cause(), nullptr);
  EXPECT_EQ(f.kind(), ParseFailure::Kind::Cut);

  const FailureDetails none = ParseFailure::backtrack().take_details();
  EXPECT_TRUE(none.context.empty());
  EXPECT_FALSE(none.cause.has_value());
}

}  // namespace
}  // namespace datafala
