// The everyday rule that reads the name of a holiday or a named day of the
// calendar (holidays.h): "Natal", "Sexta-feira Santa", "Dia das Mães",
// "Carnaval de 2026", "Páscoa passada".
#include "everyday_grammar.h"
#include "everyday_steps.h"

namespace datafala::locales::pt_br::detail::everyday {
namespace {

// "Natal" is the city after "em", "para", "de" ("vou para Natal", "o
// aeroporto de Natal"), but the holiday after a noun and "de" ("ceia de
// Natal", "noite de Natal").
bool names_the_city(const Text& t, std::size_t pos) {
  const std::optional<WordBefore> w = word_before(t, pos);
  if (!w || t.any(w->start, kCityLeaders) != w->end) return false;
  return t.word(w->start, words::kMonthLink) != w->end || !word_before_in(t, w->start, kChristmasNouns);
}

}  // namespace

ParseResult<DayExpr> holiday(TextCursor& cursor, std::uint32_t openings) {
  const Text t{cursor.input()};
  const std::size_t pos = cursor.position();
  // "no Tiradentes": the one name read after "no".
  const Pos on_the = (openings & opens(kOpenOnThe)) != 0 ? t.sep(t.match(pos, kOnTheWords)) : std::nullopt;
  HolidayId id{};
  std::size_t form = 0;
  Pos end = t.match(on_the ? on_the : Pos(pos), kHolidayNames, &id, &form);
  if (!end) return backtrack();
  const std::string_view name = kHolidayNames.folded(form);
  if (name == "natal" && names_the_city(t, pos)) return backtrack();
  // "Tiradentes" alone is the man or the town.
  if ((name == "tiradentes") != on_the.has_value()) return backtrack();
  HolidayDay day{id};
  if (const Pos p = t.match(t.sep(end), kPastAfter)) {
    day.past = true;
    end = p;
  } else if (const Pos y = t.year4(t.sep(t.then(end, words::kMonthLink)), day.year)) {
    end = y;
  }
  return accept(cursor, end, day);
}

}  // namespace datafala::locales::pt_br::detail::everyday
