// parse_error_report.h: the failure of a whole-input parse, and its text.
//
// `report_text` is what a user reads when a phrase is rejected: the input
// (or, for input with a line feed, the failing line with its number and
// column), a caret under the failure position, then the failure's own
// description. Single-line input:
//
//   próxima\n
//           ^\n            (one space per byte before the offset)
//
// Input with a line feed anywhere:
//
//   parse error at line 1, column 8\n
//     |\n
//   1 | próxima\n
//     |        ^\n
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "parse_failure.h"

namespace datafala {

struct ParseErrorReport {
  std::string_view input;  // the whole input, shared with the caller
  std::size_t offset;      // byte offset of the failure, 0 to input.size()
  FailureDetails failure;  // context list and cause of the failure
};

struct LineAndColumn {
  std::size_t line;    // 0-based
  std::size_t column;  // 0-based; characters, or bytes where the offset
                       // points into a character of two or more bytes
};

// 0-based line and column of byte `offset` of `input`. An offset that points
// at a line feed belongs to the line that the line feed ends.
LineAndColumn line_and_column(std::string_view input, std::size_t offset);

// Description of a failure: "invalid <first label>", "expected <values>",
// and the cause, each on its own line; empty when there is none of them.
std::string failure_text(const FailureDetails& failure);
std::string failure_text(const ParseFailure& failure);

// The full text of a report. Never fails.
std::string report_text(const ParseErrorReport& report);

}  // namespace datafala
