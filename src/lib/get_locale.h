// get_locale.h: locale grammars by name.
#pragma once

#include <string_view>

#include "locale_parser.h"

namespace datafala {

// The grammar of the locale `name`, or nullptr when there is none. The name
// must be exactly "pt-BR": case-sensitive, no trimming, no aliases. The
// grammar is a process-wide constant object.
const LocaleParser* get_locale(std::string_view name);

}  // namespace datafala
