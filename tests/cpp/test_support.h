// test_support.h: helpers shared by the C++ tests.
//
// Results are turned into short readable strings so that the test tables
// compare one string per case and a failure shows what was produced:
//   parsed("próxima sexta")      -> "NextWeekWeekday{Friday}"
//   parsed("próxima")            -> "rejected at 8"
//   run(weekday_name, "sextas")  -> "Friday, end 5"
//   run(weekday_name, "xyz")     -> "fail at 0"
//   resolved(expr, now)          -> "2024-03-22" | "none" | "out of range"
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "lib/datafala.h"
#include "locales/pt_br/rules.h"

namespace datafala {

// "2024-03-15", or "-262143-01-01" before year 0.
inline std::string ymd(CalendarDate date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()), date.month(), date.day());
  return text;
}

// gtest finds these through argument-dependent lookup.
inline void PrintTo(CalendarDate date, std::ostream* os) { *os << ymd(date); }
inline void PrintTo(const HumanDateExpr& expr, std::ostream* os) { *os << to_string(expr); }

namespace testing_support {

// The date y-m-d, which the test asserts is valid.
inline CalendarDate date(std::int32_t y, unsigned m, unsigned d) {
  auto result = CalendarDate::from_ymd(y, m, d);
  if (!result) {
    ADD_FAILURE() << "not a date: " << y << "-" << m << "-" << d;
    return CalendarDate::min();
  }
  return *result;
}

inline const LocaleParser& pt_br() {
  static const LocaleParser* const grammar = get_locale("pt-BR");
  return *grammar;
}

// Appended to a failure's text when it is anything but a plain Backtrack
// without context or cause, which is all the pt-BR grammar produces.
inline std::string unusual(const ParseFailure& failure) {
  std::string out;
  if (!failure.is_backtrack()) out += " (cut)";
  if (!failure.context().empty()) out += " (with context)";
  if (failure.cause()) out += " (cause: " + failure.cause()->text + ")";
  return out;
}

// Whole-input parse with the pt-BR grammar: the dump of the expression, or
// "rejected at <offset>" (plus a note if the report carries any details).
inline std::string parsed(std::string_view input) {
  auto result = parse(input, pt_br());
  if (result) return to_string(*result);
  const ParseErrorReport& report = result.error();
  std::string out = "rejected at " + std::to_string(report.offset);
  if (!report.failure.context.empty()) out += " (with context)";
  if (report.failure.cause) out += " (cause: " + report.failure.cause->text + ")";
  return out;
}

// extract_all with the pt-BR grammar, the dumps joined by ", ".
inline std::string extracted(std::string_view input, const LocaleParser& grammar = pt_br()) {
  std::string out;
  for (const HumanDateExpr& expr : extract_all(input, grammar)) {
    if (!out.empty()) out += ", ";
    out += to_string(expr);
  }
  return out;
}

// Resolution of `expr` against `now`: the date, "none", or "out of range".
inline std::string resolved(const HumanDateExpr& expr, CalendarDate now) {
  const Resolution result = relative_to(expr, now);
  if (!result) return "out of range";
  if (!*result) return "none";
  return ymd(**result);
}

// Values yielded by individual grammar rules, for `run`.
inline std::string show(Weekday w) { return weekday_label(w); }
inline std::string show(Month m) { return month_label(m); }
inline std::string show(NamedDay d) { return to_string(HumanDateExpr(d)); }
inline std::string show(std::uint64_t n) { return std::to_string(n); }
inline std::string show(std::uint8_t n) { return std::to_string(n); }
inline std::string show(const locales::pt_br::detail::OrdinalWeekday& o) {
  return show(o.ordinal) + " " + show(o.weekday) + " " + show(o.month);
}

// Runs one grammar rule from the start of `input`: "<value>, end <offset>" on
// success, "fail at <offset>" (plus any unusual detail) on failure.
template <class Rule>
std::string run(Rule rule, std::string_view input) {
  TextCursor cursor(input);
  auto result = rule(cursor);
  if (result) return show(*result) + ", end " + std::to_string(cursor.position());
  return "fail at " + std::to_string(cursor.position()) + unusual(result.error());
}

// A case of a table: an input and the string the helper should produce.
struct Case {
  std::string_view input;
  std::string_view expected;
};

}  // namespace testing_support
}  // namespace datafala
