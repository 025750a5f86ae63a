// The everyday rules that count from the reference day: named days ("hoje",
// "ontem") and offsets ahead and back ("daqui a 3 dias", "há duas semanas",
// "em 5 dias úteis").
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {

ParseResult<DayExpr> named_day(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  NamedDay day{};
  const Pos end = t.match(pos, kNamedDays, &day);
  if (!end) return backtrack();
  // "próximo dia 20" is a day of the month, not tomorrow.
  if (t.word(pos, "pr\u00f3ximo dia") == end) {
    unsigned d = 0;
    if (t.day_number(t.sep(end), d, true)) return backtrack();
  }
  return accept(cursor, end, day);
}

ParseResult<DayExpr> past_named_day(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  std::uint8_t back = 0;
  const Pos end = t.match(cursor.position(), kPastDays, &back);
  if (!end) return backtrack();
  return accept(cursor, end, static_cast<PastNamedDay>(back));
}

namespace {

// count sep unit: "3 dias", "duas semanas", "um mês".
Pos period(const Text& t, Pos at, std::uint64_t& count, PeriodUnit& unit) {
  std::uint8_t u = 0;
  const Pos end = t.match(t.sep(t.count(at, count)), kUnits, &u);
  if (end) unit = static_cast<PeriodUnit>(u);
  return end;
}

DayExpr offset(std::uint64_t count, PeriodUnit unit, bool back) {
  if (unit == PeriodUnit::Day && !back) return InNDays{count};
  return RelativeOffset{count, unit, back};
}

}  // namespace

ParseResult<DayExpr> period_ahead(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  std::uint64_t count = 0;
  PeriodUnit unit{};
  const Pos end = period(t, t.sep(t.match(cursor.position(), kForwardWords)), count, unit);
  if (!end) return backtrack();
  if (unit == PeriodUnit::Day) {
    if (const Pos b = t.match(t.sep(end), kBusiness)) return accept(cursor, b, InNBusinessDays{count});
  }
  return accept(cursor, end, offset(count, unit, false));
}

ParseResult<DayExpr> period_back(TextCursor& cursor, std::uint32_t /*openings*/) {
  const Text t{cursor.input()};
  std::uint64_t count = 0;
  PeriodUnit unit{};
  Pos end = period(t, t.sep(t.match(cursor.position(), kBackWords)), count, unit);
  if (!end) return backtrack();
  // "há 3 dias atrás" says it twice.
  if (const Pos a = t.match(t.sep(end), kBackAfter)) end = a;
  return accept(cursor, end, RelativeOffset{count, unit, true});
}

}  // namespace datafala::locales::pt_br::detail::everyday
