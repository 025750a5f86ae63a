#include "parser.h"

#include "../../lib/combinators/choice.h"
#include "phrase_starts.h"
#include "rules.h"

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

}  // namespace

ParseResult<HumanDateExpr> HumanDateParserBrazillianPortugueseParser::parse_at(TextCursor& cursor) const {
  return ordered_choice(cursor, named_day_expr, in_n_days_expr, ordinal_weekday_of_month_expr,
                        this_week_weekday_expr, next_week_weekday_expr);
}

std::size_t HumanDateParserBrazillianPortugueseParser::skip_to_candidate(std::string_view text,
                                                                          std::size_t from) const {
  return next_phrase_start(text, from);
}

}  // namespace datafala::locales::pt_br
