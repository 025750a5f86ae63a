// Must not compile: opening tables listed so that a table would be read
// under another table's id. Built once per case, with one of the macros set.
#include "locales/pt_br/grammar.h"

namespace datafala::locales::pt_br::detail {
#if defined(SWAPPED_IDS)
using Bad = std::tuple<OpeningWords<kInNDaysWords, words::kInNDaysOpenings, true>,
                       OpeningWords<kNamedDayWords, words::kNamedDays, false>>;
#elif defined(MISSING_ID)
using Bad = std::tuple<OpeningWords<kNamedDayWords, words::kNamedDays, false>,
                       OpeningWords<kOrdinalWords, words::kOrdinals, true>>;
#endif
inline constexpr auto kBad = opening_tables_of<Bad>();
}  // namespace datafala::locales::pt_br::detail
