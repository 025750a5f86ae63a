// Must not compile: each case below is a table that the everyday grammar
// would read wrongly. Built once per case, with one of the macros set.
#include "locales/pt_br/everyday_words.h"

namespace datafala::locales::pt_br::detail::everyday {
#if defined(CAPITAL_FORM)
inline constexpr auto kBad = table<Unit>({{"Hoje", {}}});
#elif defined(ACCENTED_CAPITAL_FORM)
inline constexpr auto kBad = table<Unit>({{"\u00c1gua", {}}});
#elif defined(SHORTER_FORM_FIRST)
inline constexpr auto kBad = table<Unit>({{"dia", {}}, {"dia seguinte", {}}});
#endif
}  // namespace datafala::locales::pt_br::detail::everyday
