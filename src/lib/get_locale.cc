/*
 * An exact name match returns a pointer to one function-local static grammar, which callers never
 * delete.
 */
#include "get_locale.h"

#include "../locales/pt_br/parser.h"

namespace datafala {

const LocaleParser* get_locale(std::string_view name) {
  static const locales::pt_br::HumanDateParserBrazillianPortugueseParser kPtBr{};
  if (name == "pt-BR") return &kPtBr;
  return nullptr;
}

}  // namespace datafala
