#include "parser.h"

#include <array>
#include <cstdint>

#include "../../lib/combinators/choice.h"
#include "phrase_starts.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br {
namespace {

// Runs `rule` and wraps its value into an expression with `make`.
template <auto rule, class Make>
ParseResult<HumanDateExpr> as_expr(TextCursor& cursor, Make make) {
  auto result = rule(cursor);
  if (!result) return fail(std::move(result).error());
  return HumanDateExpr(make(*result));
}

ParseResult<HumanDateExpr> named_day_expr(TextCursor& c) {
  return as_expr<named_day>(c, [](NamedDay d) { return d; });
}
ParseResult<HumanDateExpr> in_n_days_expr(TextCursor& c) {
  return as_expr<in_n_days>(c, [](std::uint64_t n) { return InNDays{n}; });
}
ParseResult<HumanDateExpr> ordinal_weekday_of_month_expr(TextCursor& c) {
  return as_expr<ordinal_weekday_of_month>(c, [](OrdinalWeekday o) {
    return OrdinalWeekdayOfMonth{o.month, o.weekday, o.ordinal};
  });
}
ParseResult<HumanDateExpr> this_week_weekday_expr(TextCursor& c) {
  return as_expr<this_week_weekday>(c, [](Weekday w) { return ThisWeekWeekday{w}; });
}
ParseResult<HumanDateExpr> next_week_weekday_expr(TextCursor& c) {
  return as_expr<next_week_weekday>(c, [](Weekday w) { return NextWeekWeekday{w}; });
}

enum : unsigned {
  kNamedDayRule = 1u << 0,
  kInNDaysRule = 1u << 1,
  kOrdinalWeekdayOfMonthRule = 1u << 2,
  kThisWeekWeekdayRule = 1u << 3,
  kNextWeekWeekdayRule = 1u << 4,
};

template <class V, std::size_t N>
constexpr void mark_first_bytes(std::array<std::uint8_t, 256>& rules, const WordTable<V, N>& table,
                                unsigned rule) {
  for (const auto& form : table.forms) rules[static_cast<unsigned char>(form.text[0])] |= rule;
}

// For each byte, the rules whose first word can begin with it.
constexpr std::array<std::uint8_t, 256> rules_by_first_byte() {
  std::array<std::uint8_t, 256> rules{};
  mark_first_bytes(rules, words::kNamedDays, kNamedDayRule);
  mark_first_bytes(rules, words::kInNDaysOpenings, kInNDaysRule);
  mark_first_bytes(rules, words::kOrdinals, kOrdinalWeekdayOfMonthRule);
  mark_first_bytes(rules, words::kDemonstratives, kThisWeekWeekdayRule);
  mark_first_bytes(rules, words::kWeekdayNames, kThisWeekWeekdayRule);
  mark_first_bytes(rules, words::kNextWords, kNextWeekWeekdayRule);
  return rules;
}

constexpr std::array<std::uint8_t, 256> kRulesByFirstByte = rules_by_first_byte();

}  // namespace

ParseResult<HumanDateExpr> HumanDateParserBrazillianPortugueseParser::parse_at(TextCursor& cursor) const {
  // The ordered choice of the five rules, each from the same start, skipping
  // the rules whose opening words cannot begin with the next byte: such a
  // rule would fail with a plain Backtrack and leave the cursor at the start,
  // which is also what the choice returns when the last rule fails that way.
  const std::size_t start = cursor.position();
  const std::string_view rest = cursor.rest();
  const unsigned rules = rest.empty() ? 0u : kRulesByFirstByte[static_cast<unsigned char>(rest[0])];
  if (rules & kNamedDayRule) {
    auto r = named_day_expr(cursor);
    if (r || !r.error().is_backtrack()) return r;
    cursor.restore(start);
  }
  if (rules & kInNDaysRule) {
    auto r = in_n_days_expr(cursor);
    if (r || !r.error().is_backtrack()) return r;
    cursor.restore(start);
  }
  if (rules & kOrdinalWeekdayOfMonthRule) {
    auto r = ordinal_weekday_of_month_expr(cursor);
    if (r || !r.error().is_backtrack()) return r;
    cursor.restore(start);
  }
  if (rules & kThisWeekWeekdayRule) {
    auto r = this_week_weekday_expr(cursor);
    if (r || !r.error().is_backtrack()) return r;
    cursor.restore(start);
  }
  if (rules & kNextWeekWeekdayRule) return next_week_weekday_expr(cursor);
  return backtrack();
}

std::uint64_t HumanDateParserBrazillianPortugueseParser::phrase_start_mask(
    std::string_view text, std::size_t block_start) const {
  return phrase_starts_in_block(text, block_start);
}

}  // namespace datafala::locales::pt_br
