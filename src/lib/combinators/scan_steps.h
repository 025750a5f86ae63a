// scan_steps.h: a rule's steps as types, for a scan that asks only whether
// a phrase begins at a position, where it ends and what it says.
//
// A grammar declares each rule of its entry choice as a list of steps:
//
//   Steps<OpeningStep<kInNDaysWords, kInNDaysOpenings>, SeparatorStep,
//         CountStep<kNumberWords>, SeparatorStep, LiteralStep<kDayWord>,
//         OptionalStep<LiteralStep<kPluralMark>>>
//
// and `match_steps` runs them over the bytes, each from where the previous
// one stopped, into a tuple of their values. Nothing here builds a
// ParseResult or a ParseFailure, and nothing allocates: a failing step is a
// `false` and the caller drops the attempt. The steps read what the
// combinators of the same names read (`take_opening`, `word_separator`,
// `day_count`, `match_word`, `literal`, `Optional`), so a rule's steps and
// its combinator attempt find the same phrases; the scans that try every
// position with the attempts are what the tests compare them against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "../expected.h"
#include "openings.h"
#include "primitives.h"
#include "word_table.h"

namespace datafala {

// The text a matcher reads: its bytes [at, end), in a rule that began at
// `start`.
struct StepText {
  const char* start;
  const char* at;
  const char* end;

  std::string_view rest() const { return {at, static_cast<std::size_t>(end - at)}; }
};

// The form that opening table `Table` matched (its words are `kWords`),
// consumed; fails where none did.
template <std::size_t Table, const auto& kWords>
struct OpeningStep {
  using Value = std::remove_cvref_t<decltype(kWords.forms[0].value)>;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value& value) {
    if (!openings.has(Table)) return false;
    text.at += openings.length[Table];
    value = kWords.forms[openings.form[Table]].value;
    return true;
  }
};

// One or more spaces or tabs, all of them.
struct SeparatorStep {
  using Value = Unit;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>&, Value&) {
    const std::size_t n = separator_bytes(text.rest());
    text.at += n;
    return n != 0;
  }
};

inline constexpr std::size_t kNoOpeningTable = SIZE_MAX;

// One form of `kWords`, the first in table order that the text begins
// with. At the rule's start, where `kWords` is also opening table `Table`,
// that is the form the opening walk found there.
template <const auto& kWords, std::size_t Table = kNoOpeningTable>
struct WordStep {
  using Value = std::remove_cvref_t<decltype(kWords.forms[0].value)>;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value& value) {
    if constexpr (Table != kNoOpeningTable) {
      if (text.at == text.start) return OpeningStep<Table, kWords>::match(text, openings, value);
    }
    const std::size_t k = detail::first_form(text.rest(), kWords);
    if (k == kWords.size()) return false;
    text.at += kWords.length[k];
    value = kWords.forms[kWords.form_index[k]].value;
    return true;
  }
};

// A count: an ASCII digit run read as an unsigned 64-bit number (a run too
// large for it is no count in digits), else a number word of `kWords`.
template <const auto& kWords>
struct CountStep {
  using Value = std::uint64_t;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value& value) {
    const std::string_view rest = text.rest();
    if (const std::size_t n = digit_bytes(rest); n != 0) {
      // A run that overflows is no count at all: no number word begins
      // with a digit.
      if (!decimal_u64(rest.substr(0, n), value)) return false;
      text.at += n;
      return true;
    }
    return WordStep<kWords>::match(text, openings, value);
  }
};

// Exactly the bytes of `kText`.
template <const std::string_view& kText>
struct LiteralStep {
  using Value = Unit;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>&, Value&) {
    if (!detail::begins_with(text.rest(), kText)) return false;
    text.at += kText.size();
    return true;
  }
};

template <class... S>
struct Steps {
  using Values = std::tuple<typename S::Value...>;
};

// Steps in order, each from where the previous one stopped; false at the
// first that fails, with `text` wherever it got to.
template <class... S, std::size_t T>
bool match_steps(Steps<S...>, StepText& text, const Openings<T>& openings, typename Steps<S...>::Values& values) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    return (S::match(text, openings, std::get<I>(values)) && ...);
  }(std::index_sequence_for<S...>{});
}

// The steps S, all of them or none: where one fails, the text is put back
// and the group succeeds with nothing.
template <class... S>
struct OptionalStep {
  using Value = Unit;
  template <std::size_t T>
  static bool match(StepText& text, const Openings<T>& openings, Value&) {
    StepText tried = text;
    typename Steps<S...>::Values ignored{};
    if (match_steps(Steps<S...>{}, tried, openings, ignored)) text = tried;
    return true;
  }
};

// A rule for the scan: its steps, and what it says made of their values.
// `match` gives the phrase's end and its expression, or false.
template <class Expr, std::size_t T, class RuleSteps, auto kMake>
bool match_rule(StepText& text, const Openings<T>& openings, Expr& expr) {
  typename RuleSteps::Values values{};
  if (!match_steps(RuleSteps{}, text, openings, values)) return false;
  expr = kMake(values);
  return true;
}

}  // namespace datafala
