#include <string>

#include "test_support.h"

namespace datafala {
namespace {

using testing_support::pt_br;

// The report text of a pt-BR parse that must be rejected.
std::string rejection(std::string_view input) {
  auto result = parse(input, pt_br());
  if (result) return "accepted: " + to_string(*result);
  return report_text(result.error());
}

TEST(ReportText, RejectedPhrases) {
  struct ReportCase {
    std::string_view input;
    std::string_view text;
  };
  const ReportCase cases[] = {
      {"ontem", "ontem\n^\n"},
      {"hoje x", "hoje x\n    ^\n"},
      // Eight bytes, seven characters: the caret counts bytes.
      {"pr\u00f3xima", "pr\u00f3xima\n        ^\n"},
      {"", "\n^\n"},
      {"ontem\nhoje",
       "parse error at line 1, column 1\n"
       "  |\n"
       "1 | ontem\n"
       "  | ^\n"},
      // The offset points at the line feed, which belongs to line 1.
      {"pr\u00f3xima\nx",
       "parse error at line 1, column 8\n"
       "  |\n"
       "1 | pr\u00f3xima\n"
       "  |        ^\n"},
      // A carriage return stays in the shown line.
      {"hoje\r\nx",
       "parse error at line 1, column 5\n"
       "  |\n"
       "1 | hoje\r\n"
       "  |     ^\n"},
      // A line feed after the failure still selects the multi-line layout.
      {"hoje x\n",
       "parse error at line 1, column 5\n"
       "  |\n"
       "1 | hoje x\n"
       "  |     ^\n"},
  };
  for (const ReportCase& c : cases) EXPECT_EQ(rejection(c.input), c.text) << c.input;
}

std::string report(std::string_view input, std::size_t offset, FailureDetails failure = {}) {
  return report_text(ParseErrorReport{input, offset, std::move(failure)});
}

TEST(ReportText, SingleLineCaretCountsBytes) {
  EXPECT_EQ(report("a\tb", 2), "a\tb\n  ^\n");  // the tab is one space
  EXPECT_EQ(report("\u00e7\u00e3o", 4), "\u00e7\u00e3o\n    ^\n");
  EXPECT_EQ(report("\U0001F600x", 4), "\U0001F600x\n    ^\n");
  EXPECT_EQ(report("abc", 3), "abc\n   ^\n");
  EXPECT_EQ(report("a\rb", 3), "a\rb\n   ^\n");  // no line feed: single line
}

TEST(ReportText, MultiLine) {
  // On a later line, at a character after a two-byte one.
  EXPECT_EQ(report("x\n\u00e3b", 4),
            "parse error at line 2, column 2\n"
            "  |\n"
            "2 | \u00e3b\n"
            "  |  ^\n");
  // At a two-byte character after another: the column falls back to bytes.
  EXPECT_EQ(report("x\n\u00e3\u00e7", 4),
            "parse error at line 2, column 3\n"
            "  |\n"
            "2 | \u00e3\u00e7\n"
            "  |   ^\n");
  // At the end of the input: one column after the last character.
  EXPECT_EQ(report("ab\ncd", 5),
            "parse error at line 2, column 3\n"
            "  |\n"
            "2 | cd\n"
            "  |   ^\n");
  // After a final line feed: still the line that the line feed ends.
  EXPECT_EQ(report("ab\n", 3),
            "parse error at line 1, column 4\n"
            "  |\n"
            "1 | ab\n"
            "  |    ^\n");
  // An empty line between two line feeds.
  EXPECT_EQ(report("a\n\nb", 2),
            "parse error at line 2, column 1\n"
            "  |\n"
            "2 | \n"
            "  | ^\n");
}

TEST(ReportText, TwoDigitLineNumberWidensTheGutter) {
  std::string input;
  for (int i = 1; i <= 11; ++i) input += "linha " + std::to_string(i) + "\n";
  const std::size_t line10 = input.find("linha 10");
  EXPECT_EQ(report(input, line10 + 6),
            "parse error at line 10, column 7\n"
            "   |\n"
            "10 | linha 10\n"
            "   |       ^\n");
  EXPECT_EQ(report(input, 0),
            "parse error at line 1, column 1\n"
            "  |\n"
            "1 | linha 1\n"
            "  | ^\n");
}

TEST(ReportText, EndsWithTheFailureText) {
  FailureDetails failure;
  failure.context.push_back(Label{"data"});
  failure.cause = Cause{"n\u00famero grande demais"};
  EXPECT_EQ(report("abc", 1, failure), "abc\n ^\ninvalid data\nn\u00famero grande demais");
  EXPECT_EQ(report("a\nb", 0, failure),
            "parse error at line 1, column 1\n"
            "  |\n"
            "1 | a\n"
            "  | ^\n"
            "invalid data\nn\u00famero grande demais");
}

TEST(LineAndColumn, Cases) {
  struct LcCase {
    std::string_view input;
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  };
  const LcCase cases[] = {
      {"", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"abc", 2, 0, 2},
      {"abc", 3, 0, 3},
      {"ab\ncd", 2, 0, 2},  // at the line feed
      {"ab\ncd", 3, 1, 0},
      {"ab\ncd", 5, 1, 2},
      {"ab\n", 3, 0, 3},
      {"\n", 0, 0, 0},
      {"\n", 1, 0, 1},
      {"\n\n", 1, 1, 0},
      {"\n\n", 2, 1, 1},
      {"a\nb\nc", 4, 2, 0},
      // Characters, not bytes, while the offset is on an ASCII byte or the end.
      {"\u00e3b", 2, 0, 1},
      {"\u00e3", 2, 0, 1},
      {"\U0001F600x", 4, 0, 1},
      {"x\n\u00e3\u00e7", 6, 1, 2},
      // Bytes from the line start when it points at a multi-byte character.
      {"\u00e3\u00e3", 2, 0, 2},
      {"\U0001F600", 0, 0, 0},
      {"x\n\u00e3\u00e7", 4, 1, 2},
      {"x\n\u00e3\u00e3\u20ac", 6, 1, 4},
  };
  for (const LcCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "input \"" << c.input << "\", offset " << c.offset);
    const LineAndColumn at = line_and_column(c.input, c.offset);
    EXPECT_EQ(at.line, c.line);
    EXPECT_EQ(at.column, c.column);
  }
}

FailureDetails with(std::vector<ContextEntry> context, const char* cause = nullptr) {
  FailureDetails failure;
  failure.context = std::move(context);
  if (cause) failure.cause = Cause{cause};
  return failure;
}

TEST(FailureText, Parts) {
  struct TextCase {
    FailureDetails failure;
    std::string_view text;
  };
  const TextCase cases[] = {
      {with({}), ""},
      {with({Label{"dia"}}), "invalid dia"},
      {with({Label{"dia"}, Label{"m\u00eas"}}), "invalid dia"},
      {with({ExpectedChar{U's'}, Label{"dia"}}), "invalid dia\nexpected `s`"},
      {with({ExpectedChar{U'a'}, ExpectedString{"bc"}, ExpectedDescription{"a digit"}}), "expected `a`, `bc`, a digit"},
      {with({ExpectedChar{U'a'}, Label{"x"}, ExpectedChar{U'b'}, Label{"y"}}), "invalid x\nexpected `a`, `b`"},
      {with({}, "too large"), "too large"},
      {with({Label{"count"}}, "too large"), "invalid count\ntoo large"},
      {with({ExpectedString{"dia"}}, "too large"), "expected `dia`\ntoo large"},
      {with({Label{"count"}, ExpectedDescription{"a digit"}}, "too large"),
       "invalid count\nexpected a digit\ntoo large"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(failure_text(c.failure), c.text);
}

TEST(FailureText, ExpectedValueForms) {
  struct FormCase {
    ContextEntry entry;
    std::string_view text;
  };
  const FormCase cases[] = {
      {ExpectedChar{U'\n'}, "expected newline"},
      {ExpectedChar{U'`'}, "expected '`'"},
      {ExpectedChar{0}, "expected `\\0`"},
      {ExpectedChar{U'\t'}, "expected `\\t`"},
      {ExpectedChar{U'\r'}, "expected `\\r`"},
      {ExpectedChar{0x01}, "expected `\\u{1}`"},
      {ExpectedChar{0x1B}, "expected `\\u{1b}`"},
      {ExpectedChar{0x1F}, "expected `\\u{1f}`"},
      {ExpectedChar{0x7F}, "expected `\\u{7f}`"},
      {ExpectedChar{U' '}, "expected ` `"},
      {ExpectedChar{U'a'}, "expected `a`"},
      {ExpectedChar{0x80}, "expected `\u0080`"},
      {ExpectedChar{U'\u00e7'}, "expected `\u00e7`"},
      {ExpectedChar{U'\u20ac'}, "expected `\u20ac`"},
      {ExpectedChar{U'\U0001F600'}, "expected `\U0001F600`"},
      {ExpectedString{"dias"}, "expected `dias`"},
      {ExpectedString{"a`b"}, "expected `a`b`"},
      {ExpectedString{""}, "expected ``"},
      {ExpectedDescription{"a digit"}, "expected a digit"},
  };
  for (const FormCase& c : cases) EXPECT_EQ(failure_text(with({c.entry})), c.text);
}

TEST(FailureText, OfAParseFailure) {
  EXPECT_EQ(failure_text(ParseFailure::backtrack()), "");
  EXPECT_EQ(failure_text(ParseFailure::cut().with_context(Label{"x"}).with_cause(Cause{"c"})), "invalid x\nc");
}

}  // namespace
}  // namespace datafala
