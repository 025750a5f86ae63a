// resolve_dates: parses a phrase, finds the phrases of a text and resolves
// them against Friday 2024-03-15, then shows a rejected phrase.
//
//   resolve_dates            the fixed examples
//   resolve_dates PHRASE...  each PHRASE, parsed whole
#include <cstdio>
#include <string>
#include <string_view>

#include <datafala/lib/datafala.h>

namespace {

// "2024-03-22", "None" for an occurrence the month lacks, or why there is no date.
std::string show(const datafala::HumanDateExpr& expr, datafala::CalendarDate now) {
  datafala::Resolution date = datafala::relative_to(expr, now);
  if (!date) return "out of range";
  if (!*date) return "None";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>((*date)->year()), (*date)->month(),
                (*date)->day());
  return text;
}

// Prints the phrase's date, or the caret report; false when rejected.
bool parse_and_print(std::string_view phrase, const datafala::LocaleParser& pt_br, datafala::CalendarDate now) {
  auto expr = datafala::parse(phrase, pt_br);
  if (!expr) {
    std::printf("%.*s: rejected\n%s", static_cast<int>(phrase.size()), phrase.data(),
                datafala::report_text(expr.error()).c_str());
    return false;
  }
  std::printf("%.*s: %s -> %s\n", static_cast<int>(phrase.size()), phrase.data(), datafala::to_string(*expr).c_str(),
              show(*expr, now).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const datafala::LocaleParser* pt_br = datafala::get_locale("pt-BR");
  const datafala::CalendarDate now = *datafala::CalendarDate::from_ymd(2024, 3, 15);  // a Friday

  if (argc > 1) {
    bool all_accepted = true;
    for (int i = 1; i < argc; ++i) all_accepted &= parse_and_print(argv[i], *pt_br, now);
    return all_accepted ? 0 : 1;
  }

  for (std::string_view phrase :
       {"amanhã", "próxima sexta", "primeira segunda-feira de março", "quinta segunda-feira de março"}) {
    parse_and_print(phrase, *pt_br, now);
  }

  const std::string_view text = "Vamos nos ver amanhã ou em 3 dias, na próxima sexta no máximo.";
  std::printf("in \"%.*s\":\n", static_cast<int>(text.size()), text.data());
  for (const datafala::HumanDateExpr& expr : datafala::extract_all(text, *pt_br)) {
    std::printf("  %s -> %s\n", datafala::to_string(expr).c_str(), show(expr, now).c_str());
  }

  parse_and_print("ontem", *pt_br, now);
  return 0;
}
