// The locale registry: every locale grammar by its tag.
#include "get_locale.h"

#include "pt_br/everyday.h"
#include "pt_br/parser.h"

namespace datafala {

const LocaleParser* get_locale(std::string_view name) {
  static const locales::pt_br::HumanDateParserBrazillianPortugueseParser kPtBr{};
  if (name == "pt-BR") return &kPtBr;
  return nullptr;
}

const DayGrammar* get_everyday_locale(std::string_view name) {
  static const locales::pt_br::EverydayBrazilianPortugueseParser kPtBr{};
  if (name == "pt-BR") return &kPtBr;
  return nullptr;
}

}  // namespace datafala
