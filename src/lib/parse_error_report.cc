/*
 * Turns a failed parse into the text shown to a user. report_text quotes the input, puts a caret
 * under the failure and appends the failure's description; for input with a line feed it first
 * asks line_and_column where the offset falls. The public failure_text overloads take the context
 * and cause from different holders and hand them to one internal builder.
 */
#include "parse_error_report.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

#include "utf8.h"

namespace datafala {
namespace {

void append_expected_char(std::string& out, char32_t ch) {
  if (ch == U'\n') {
    out += "newline";
  } else if (ch == U'`') {
    out += "'`'";
  } else if (ch <= 0x1F || ch == 0x7F) {
    out += '`';
    if (ch == 0) {
      out += "\\0";
    } else if (ch == U'\t') {
      out += "\\t";
    } else if (ch == U'\r') {
      out += "\\r";
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "\\u{%x}", static_cast<unsigned>(ch));
      out += hex;
    }
    out += '`';
  } else {
    out += '`';
    utf8::append(out, ch);
    out += '`';
  }
}

void append_expected(std::string& out, const ContextEntry& entry) {
  std::visit(
      [&out](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ExpectedChar>) {
          append_expected_char(out, e.ch);
        } else if constexpr (std::is_same_v<E, ExpectedString>) {
          out += '`';
          out += e.text;
          out += '`';
        } else if constexpr (std::is_same_v<E, ExpectedDescription>) {
          out += e.text;
        }
      },
      entry);
}

std::string failure_text(std::span<const ContextEntry> context, const Cause* cause) {
  std::string out;
  const auto label = std::find_if(context.begin(), context.end(),
                                  [](const ContextEntry& e) { return std::holds_alternative<Label>(e); });
  if (label != context.end()) {
    out += "invalid ";
    out += std::get<Label>(*label).text;
  }
  bool first_expected = true;
  for (const ContextEntry& entry : context) {
    // Labels are skipped before any separator is written, and only the first was shown above.
    // Label month, character a and description digit give "invalid month", then "expected `a`,
    // digit" on the next line.
    if (std::holds_alternative<Label>(entry)) continue;
    if (first_expected) {
      if (!out.empty()) out += '\n';
      out += "expected ";
      first_expected = false;
    } else {
      out += ", ";
    }
    append_expected(out, entry);
  }
  if (cause) {
    if (!out.empty()) out += '\n';
    out += cause->text;
  }
  return out;
}

}  // namespace

LineAndColumn line_and_column(std::string_view input, std::size_t offset) {
  // On empty input the size minus 1 below would wrap.
  if (input.empty()) return {0, offset};
  const std::size_t s = std::min(offset, input.size() - 1);
  // Searching from s - 1 keeps a line feed at s on the line it ends; at s = 0 that index would
  // wrap and the whole input be searched.
  const std::size_t last_feed = s == 0 ? std::string_view::npos : input.rfind('\n', s - 1);
  const std::size_t line_start = last_feed == std::string_view::npos ? 0 : last_feed + 1;
  const auto line = static_cast<std::size_t>(
      std::count(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  // The slice includes byte s, so stopping partway through a character makes it invalid and the
  // column is counted in bytes.
  if (auto chars = utf8::valid_length(input.substr(line_start, s - line_start + 1))) {
    return {line, *chars - 1 + (offset - s)};
  }
  return {line, offset - line_start};
}

std::string failure_text(const FailureDetails& failure) {
  return failure_text(failure.context, failure.cause ? &*failure.cause : nullptr);
}

std::string failure_text(const ParseFailure& failure) { return failure_text(failure.context(), failure.cause()); }

std::string report_text(const ParseErrorReport& report) {
  const std::string_view input = report.input;
  std::string out;
  if (input.find('\n') == std::string_view::npos) {
    out.reserve(input.size() + report.offset + 4);
    out += input;
    out += '\n';
    out.append(report.offset, ' ');
    out += "^\n";
  } else {
    const LineAndColumn at = line_and_column(input, report.offset);
    const std::string number = std::to_string(at.line + 1);
    const std::string gutter(number.size(), ' ');
    // The content of line `at.line`, without its line feed.
    std::size_t begin = 0;
    // find() succeeds each time, because at.line counts line feeds that precede the failing line.
    for (std::size_t i = 0; i < at.line; ++i) begin = input.find('\n', begin) + 1;
    std::size_t end = input.find('\n', begin);
    if (end == std::string_view::npos) end = input.size();
    out += "parse error at line " + number + ", column " + std::to_string(at.column + 1) + "\n";
    out += gutter + " |\n";
    out += number + " | ";
    out += input.substr(begin, end - begin);
    out += '\n';
    out += gutter + " | ";
    out.append(at.column, ' ');
    out += "^\n";
  }
  out += failure_text(report.failure);
  return out;
}

}  // namespace datafala
