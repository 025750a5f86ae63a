// parse_fuzzer: the whole-input parse and the text of its error report.
//
// On every valid UTF-8 input:
//  - parse() agrees with one parse_at() call of the grammar: the expression
//    when the phrase takes the whole input, otherwise a report whose offset
//    is where the cursor stopped, on a character boundary, at most the input
//    size, with an empty context and no cause (the pt-BR grammar adds none);
//  - a rejected input whose phrase stopped early: the part up to the offset
//    parses alone to the same expression;
//  - an accepted input is found by both text scans as exactly that one
//    expression;
//  - report_text() has the single-line or multi-line layout, with the one
//    caret under the offset; pt-BR failures always lie on line 1;
//  - the same holds for a report at any other character offset with any
//    context entries and cause, against a renderer written out here.
// Invalid UTF-8 is outside the core's contract and is skipped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"

namespace datafala::fuzz {
namespace {

std::string expected_char_text(char32_t ch) {
  if (ch == U'\n') return "newline";
  if (ch == U'`') return "'`'";
  if (ch == 0) return "`\\0`";
  if (ch == U'\t') return "`\\t`";
  if (ch == U'\r') return "`\\r`";
  static const char* const kHex = "0123456789abcdef";
  if (ch <= 0x1F || ch == 0x7F) {
    std::string out = "`\\u{";
    if (ch >= 0x10) out += kHex[ch >> 4];
    out += kHex[ch & 15];
    return out + "}`";
  }
  std::string out = "`";
  utf8::append(out, ch);
  return out + "`";
}

// The description of a failure, written from the layout rules.
std::string expected_failure_text(const FailureDetails& failure) {
  std::vector<std::string> parts;
  for (const ContextEntry& entry : failure.context) {
    if (const auto* label = std::get_if<Label>(&entry)) {
      parts.push_back("invalid " + label->text);
      break;
    }
  }
  std::string expected;
  for (const ContextEntry& entry : failure.context) {
    std::string value;
    if (const auto* c = std::get_if<ExpectedChar>(&entry)) {
      value = expected_char_text(c->ch);
    } else if (const auto* s = std::get_if<ExpectedString>(&entry)) {
      value = "`" + s->text + "`";
    } else if (const auto* d = std::get_if<ExpectedDescription>(&entry)) {
      value = d->text;
    } else {
      continue;
    }
    expected += expected.empty() ? "expected " + value : ", " + value;
  }
  if (!expected.empty()) parts.push_back(expected);
  if (failure.cause) parts.push_back(failure.cause->text);
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : "\n") + part;
  return out;
}

// A failure with entries chosen by the bits of `h`, their texts taken from
// the input so that they hold arbitrary characters too.
FailureDetails some_failure(std::string_view input, std::uint64_t h) {
  FailureDetails failure;
  const std::string_view slice = input.substr(0, (h >> 40) % (input.size() + 1));
  std::string text(slice);
  while (!text.empty() && utf8::is_continuation(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (!text.empty()) text.pop_back();  // drop the possibly cut last character
  if (h & 1) failure.context.push_back(ExpectedChar{static_cast<char32_t>((h >> 8) % 0x80)});
  if (h & 2) failure.context.push_back(Label{text});
  if (h & 4) {
    char32_t cp = static_cast<char32_t>((h >> 16) % 0x110000);
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0x1F600;
    failure.context.push_back(ExpectedChar{cp});
  }
  if (h & 8) failure.context.push_back(ExpectedString{text});
  if (h & 16) failure.context.push_back(Label{"second label"});
  if (h & 32) failure.context.push_back(ExpectedDescription{"a digit"});
  if (h & 64) failure.cause = Cause{text};
  return failure;
}

// The report of `input` at `offset`, written from the layout rules.
std::string expected_report(std::string_view input, std::size_t offset, const FailureDetails& failure) {
  std::string out;
  if (input.find('\n') == std::string_view::npos) {
    out = std::string(input) + "\n" + std::string(offset, ' ') + "^\n";
  } else {
    // An offset pointing at a line feed belongs to the line it ends.
    const std::size_t s = offset < input.size() ? offset : input.size() - 1;
    std::size_t line = 0, line_start = 0;
    for (std::size_t i = 0; i < s; ++i) {
      if (input[i] == '\n') ++line, line_start = i + 1;
    }
    // Characters, or bytes when the offset points at a multi-byte character.
    const bool at_multibyte = offset < input.size() && static_cast<unsigned char>(input[offset]) >= 0x80;
    const std::size_t column = at_multibyte ? offset - line_start
                                            : utf8::character_count(input.substr(line_start, offset - line_start));
    FUZZ_CHECK(line_and_column(input, offset).line == line, "line_and_column: wrong line");
    FUZZ_CHECK(line_and_column(input, offset).column == column, "line_and_column: wrong column");
    std::size_t line_end = input.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = input.size();
    const std::string number = std::to_string(line + 1);
    const std::string gutter(number.size(), ' ');
    out = "parse error at line " + number + ", column " + std::to_string(column + 1) + "\n" + gutter + " |\n" + number +
          " | " + std::string(input.substr(line_start, line_end - line_start)) + "\n" + gutter + " | " +
          std::string(column, ' ') + "^\n";
  }
  return out + expected_failure_text(failure);
}

void check_parse(std::string_view input) {
  const LocaleParser& grammar = pt_br();

  TextCursor cursor(input);
  const auto at_start = grammar.parse_at(cursor);
  const std::size_t stop = cursor.position();
  FUZZ_CHECK(stop <= input.size(), "parse_at left the cursor past the end");
  FUZZ_CHECK(on_char_boundary(input, stop), "parse_at left the cursor inside a character");
  if (at_start) {
    FUZZ_CHECK(stop >= 3, "a phrase shorter than three bytes");
    FUZZ_CHECK(is_grammar_value(*at_start), "an expression value the grammar cannot produce");
  } else {
    FUZZ_CHECK(at_start.error().is_backtrack(), "the pt-BR grammar returned a Cut");
    FUZZ_CHECK(at_start.error().context().empty(), "a failure with a context entry");
    FUZZ_CHECK(at_start.error().cause() == nullptr, "a failure with a cause");
  }

  const auto parsed = parse(input, grammar);
  if (at_start && stop == input.size()) {
    FUZZ_CHECK(parsed.has_value(), "parse rejected a phrase that took the whole input");
    FUZZ_CHECK(*parsed == *at_start, "parse and parse_at disagree");
    const std::vector<HumanDateExpr> one{*parsed};
    FUZZ_CHECK(extract_all(input, grammar) == one, "extract_all of an accepted input is not its expression");
    FUZZ_CHECK(extract_all_reference(input, grammar) == one,
               "extract_all_reference of an accepted input is not its expression");
    return;
  }
  FUZZ_CHECK(!parsed.has_value(), "parse accepted an input that parse_at did not take whole");
  const ParseErrorReport& report = parsed.error();
  FUZZ_CHECK(report.input.data() == input.data() && report.input.size() == input.size(),
             "the report does not hold the whole input");
  FUZZ_CHECK(report.offset == stop, "the report's offset is not where parse_at stopped");
  FUZZ_CHECK(report.failure.context.empty() && !report.failure.cause, "a pt-BR report with details");
  FUZZ_CHECK(failure_text(report.failure).empty(), "a pt-BR report with a failure text");

  if (at_start) {
    // Text remained after the phrase: the phrase alone is accepted.
    const auto prefix = parse(input.substr(0, stop), grammar);
    FUZZ_CHECK(prefix.has_value() && *prefix == *at_start, "the phrase before the offset does not parse alone");
  }

  // No rule consumes a line feed, so the failure lies on the first line.
  const std::size_t first_feed = input.find('\n');
  if (first_feed != std::string_view::npos) {
    FUZZ_CHECK(report.offset <= first_feed, "a pt-BR failure after the first line feed");
  }
  const std::string text = report_text(report);
  FUZZ_CHECK(text == expected_report(input, report.offset, report.failure), "report_text layout");
  FUZZ_CHECK(text.ends_with("^\n"), "a pt-BR report does not end with its caret line");
}

// A report at an arbitrary character offset, with arbitrary details.
void check_any_report(std::string_view input) {
  const std::uint64_t h = hash_bytes(input);
  std::size_t offset = static_cast<std::size_t>(h % (input.size() + 1));
  while (!on_char_boundary(input, offset)) --offset;
  const FailureDetails failure = some_failure(input, h >> 7);
  FUZZ_CHECK(failure_text(failure) == expected_failure_text(failure), "failure_text");
  const ParseErrorReport report{input, offset, failure};
  FUZZ_CHECK(report_text(report) == expected_report(input, offset, failure), "report_text at any offset");
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!datafala::fuzz::is_valid_utf8(input)) return -1;  // outside the contract; not kept
  datafala::fuzz::check_parse(input);
  datafala::fuzz::check_any_report(input);
  return 0;
}
