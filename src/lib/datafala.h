// datafala.h: the datafala core, for C++ programs.
//
// Parses short Brazilian Portuguese phrases naming a day ("hoje", "em 3
// dias", "próxima sexta", "primeira segunda-feira de março") into a
// HumanDateExpr, finds every such phrase in a free text, and resolves an
// expression against a reference date.
//
//   const datafala::LocaleParser* pt_br = datafala::get_locale("pt-BR");
//   auto expr = datafala::parse("próxima sexta", *pt_br);          // NextWeekWeekday{Friday}
//   auto date = datafala::relative_to(*expr, *datafala::CalendarDate::from_ymd(2024, 3, 15));
//   // **date == 2024-03-22
//   auto all = datafala::extract_all("hoje e amanhã", *pt_br);      // {Today, Tomorrow}
//
// Text is UTF-8 and is never copied: expressions and reports refer to
// positions in the caller's text by byte offset.
#pragma once

#include "calendar_date.h"
#include "day_expr.h"
#include "day_grammar.h"
#include "drivers.h"
#include "folding.h"
#include "human_date_expr.h"
#include "locale_parser.h"
#include "month.h"
#include "parse_error_report.h"
#include "parse_failure.h"
#include "text_cursor.h"
#include "weekday.h"
#include "word_characters.h"
// The locale registry, which sits above the core, is the one header here
// from outside it.
#include "../locales/get_locale.h"
