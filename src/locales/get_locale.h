// get_locale.h: locale grammars by name.
#pragma once

#include <string_view>

#include "../lib/day_grammar.h"
#include "../lib/locale_parser.h"

namespace datafala {

// The grammar of the locale `name`, or nullptr when there is none. The name
// must be exactly "pt-BR": case-sensitive, no trimming, no aliases. The
// grammar is a process-wide constant object.
const LocaleParser* get_locale(std::string_view name);

// The everyday grammar of the locale `name` (the same names), or nullptr:
// a superset of get_locale's for text as people write it, any case, with
// or without accents, and the days of chat and mail ("ontem", "sexta que
// vem", "dia 20/12"). extract_spans takes it.
const DayGrammar* get_everyday_locale(std::string_view name);

}  // namespace datafala
