#include "../../lib/combinators/choice.h"
#include "rules.h"
#include "words.h"

namespace datafala::locales::pt_br {

ParseResult<NamedDay> named_day(TextCursor& cursor) {
  return match_word(cursor, words::kNamedDays);
}

}  // namespace datafala::locales::pt_br
