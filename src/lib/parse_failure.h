// parse_failure.h: what a grammar rule returns instead of a result.
//
// A failure has a kind, a context list and an optional cause:
//  - `Backtrack`: the rule does not match here; an enclosing ordered choice
//    tries its next alternative, an enclosing optional step gives up quietly.
//  - `Cut`: stop; no enclosing choice or optional step tries anything else.
//  - `context`: labels (what was being parsed) and expected values.
//  - `cause`: an underlying error with a display text.
// A failure with no context and no cause is two words and allocates nothing:
// the scan creates and drops one at almost every character of a text, so the
// details live behind a pointer that stays null in that common case.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "expected.h"

namespace datafala {

// A text naming what was being parsed.
struct Label {
  std::string text;
};
// An expected character (a Unicode scalar value).
struct ExpectedChar {
  char32_t ch;
};
// An expected string, shown between grave accents.
struct ExpectedString {
  std::string text;
};
// An expected thing described in words, shown unchanged.
struct ExpectedDescription {
  std::string text;
};

using ContextEntry = std::variant<Label, ExpectedChar, ExpectedString, ExpectedDescription>;

// An underlying error, known by its display text.
struct Cause {
  std::string text;
};

// The context list and cause of a failure, without its kind.
struct FailureDetails {
  std::vector<ContextEntry> context;
  std::optional<Cause> cause;
};

// Frees a failure's details out of line: the scan drops a failure at
// almost every candidate, and with the whole of FailureDetails' destructor
// behind it the compiler calls the pointer's destructor instead of testing
// it for null in place.
struct FailureDetailsDeleter {
  void operator()(FailureDetails* details) const noexcept;
};

class ParseFailure {
 public:
  enum class Kind : std::uint8_t { Backtrack, Cut };

  static ParseFailure backtrack() { return ParseFailure(Kind::Backtrack); }
  static ParseFailure cut() { return ParseFailure(Kind::Cut); }

  Kind kind() const { return kind_; }
  bool is_backtrack() const { return kind_ == Kind::Backtrack; }

  std::span<const ContextEntry> context() const {
    return details_ ? std::span<const ContextEntry>(details_->context) : std::span<const ContextEntry>();
  }
  const Cause* cause() const { return details_ && details_->cause ? &*details_->cause : nullptr; }

  // Appends a context entry (allocates).
  ParseFailure&& with_context(ContextEntry entry) && {
    details().context.push_back(std::move(entry));
    return std::move(*this);
  }
  // Attaches a cause (allocates).
  ParseFailure&& with_cause(Cause cause) && {
    details().cause = std::move(cause);
    return std::move(*this);
  }

  // Moves the context list and cause out; the failure is left without them.
  FailureDetails take_details() {
    if (!details_) return {};
    FailureDetails out = std::move(*details_);
    details_.reset();
    return out;
  }

 private:
  explicit ParseFailure(Kind kind) : kind_(kind) {}
  FailureDetails& details() {
    if (!details_) details_.reset(new FailureDetails());
    return *details_;
  }

  Kind kind_;
  std::unique_ptr<FailureDetails, FailureDetailsDeleter> details_;
};

// The result of a rule: its value, or a failure.
template <class T>
using ParseResult = Expected<T, ParseFailure>;

// Shorthand for returning a failure from a rule.
inline Unexpected<ParseFailure> backtrack() { return Unexpected(ParseFailure::backtrack()); }
inline Unexpected<ParseFailure> fail(ParseFailure failure) { return Unexpected(std::move(failure)); }

}  // namespace datafala
