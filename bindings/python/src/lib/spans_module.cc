// spans_module.cc: the extension module of the package datafala_spans,
// datafala_spans._datafala_spans, whose names the package's __init__ gives
// as its own.
//
//   find_all(text, locale_name, *, whole_words=True, grammar="everyday")  -> list[Span]
//   dates_column(texts, references, *, grammar="everyday", whole_words=True, errors="raise")  -> Column
//   spans_column(texts, references, *, grammar="everyday", whole_words=True, errors="raise")  -> Column
//
// The phrases of a text with where each lies. The everyday grammar reads
// text as people write it (any case, no accents, the days of chat); the
// exact one is datafala's own: with grammar="exact" and whole_words=False
// the spans' expressions are exactly extract_all's. Like datafala, a single-phase module created once
// per process and refused by any other interpreter.

#include <Python.h>

#include <array>
#include <string_view>
#include <type_traits>
#include <vector>

#include "args.h"
#include "character_offsets.h"
#include "entry_guard.h"
#include "failing_new.h"
#include "lib/datafala.h"
#include "py_column_type.h"
#include "py_columns.h"
#include "py_ref.h"
#include "py_span.h"
#include "records.h"
#include "single_interpreter.h"

namespace datafala::python {
namespace {

SingleInterpreter g_interpreter;
PyObject* g_module = nullptr;  // one strong reference kept for good

constexpr Signature<4> kFindAll{"find_all", {"text", "locale_name", "whole_words", "grammar"}, 2};

// The list of Spans for `found` (PhraseSpans or DaySpans) in `text`.
template <class Found>
PyObject* span_list(PyObject* text, std::string_view input, const std::vector<Found>& found) {
  CharacterOffsets offsets(input, PyUnicode_IS_ASCII(text));
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(found.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Py_ssize_t start = offsets.at(found[i].start);
    const Py_ssize_t end = offsets.at(found[i].end);
    PyObject* span = nullptr;
    if constexpr (std::is_same_v<Found, PhraseSpan>) {
      span = new_span(text, start, end, as_day_expr(found[i].expr));
    } else {
      span = new_span(text, start, end, found[i].expr);
    }
    if (span == nullptr) return nullptr;                            // the list's unfilled slots are null: safe to drop
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), span);  // steals `span`
  }
  return list.release();
}

PyObject* find_all(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::array<PyObject*, 4> arguments{};  // borrowed from the caller's vector
    if (!parse_arguments(kFindAll, args, nargsf, kwnames, arguments)) return nullptr;
    std::string_view input;
    std::string_view locale_name;
    bool whole_words = true;
    bool everyday = true;
    if (!convert_text("text", arguments[0], input)) return nullptr;
    if (!convert_text("locale_name", arguments[1], locale_name)) return nullptr;
    if (arguments[2] != nullptr && !convert_flag("whole_words", arguments[2], whole_words)) return nullptr;
    if (arguments[3] != nullptr && !convert_grammar(arguments[3], everyday)) return nullptr;
    const ScanOptions options{whole_words};
    if (everyday) {
      const DayGrammar* grammar = look_up_everyday_locale(arguments[1], locale_name);
      if (grammar == nullptr) return nullptr;
      return span_list(arguments[0], input, extract_spans(input, *grammar, options));
    }
    const LocaleParser* grammar = look_up_locale(arguments[1], locale_name);
    if (grammar == nullptr) return nullptr;
    return span_list(arguments[0], input, extract_spans(input, *grammar, options));
  });
}

PyMethodDef g_methods[] = {
    {"find_all", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(find_all)), METH_FASTCALL | METH_KEYWORDS,
     "find_all(text, locale_name, *, whole_words=True, grammar='everyday')\n--\n\n"
     "Every date phrase of `text` as a Span, in text order. With whole_words, a phrase counts only\n"
     "when neither the character before it nor the one after it is a letter, digit, '_' or\n"
     "combining mark. grammar='everyday' reads text as people write it: any case, with or\n"
     "without accents, and the days of chat ('ontem', 'sexta que vem', 'dia 20/12');\n"
     "grammar='exact' is datafala's own grammar, and with whole_words=False its phrases are\n"
     "exactly datafala.extract_all's."},
    {"dates_column", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(dates_column)),
     METH_FASTCALL | METH_KEYWORDS,
     "dates_column(texts, references, *, grammar='everyday', whole_words=True, errors='raise')\n--\n\n"
     "The days that each text of an Arrow column of strings names, resolved against its reference\n"
     "(one datetime.date, or an Arrow date32 or timestamp column of the same length), as a Column\n"
     "of type list<date32>: one date per phrase, in text order, a period's first day (as\n"
     "Span.relative_to gives it), null for an occurrence the month lacks, a null row where the text\n"
     "or the reference is null. Read in place; one call for the whole column. errors='null' makes\n"
     "an invalid row (a text that is not UTF-8, a reference past the calendar) a null row, listed\n"
     "in Column.invalid_rows, instead of failing the column."},
    {"spans_column", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(spans_column)),
     METH_FASTCALL | METH_KEYWORDS,
     "spans_column(texts, references, *, grammar='everyday', whole_words=True, errors='raise')\n--\n\n"
     "As dates_column, with each phrase's place: a Column of type\n"
     "list<struct<start: int64, end: int64, kind: dictionary<int8, string>, date: date32, last: date32,\n"
     "grain: dictionary<int8, string>>>, start and end counted in characters as Span counts them; date\n"
     "and last are the first and last days, as Span.period_relative_to gives them (last == date for\n"
     "a single day), and grain is Span.grain."},
    {"_find_records", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(find_records)),
     METH_FASTCALL | METH_KEYWORDS,
     "_find_records(text, own_start, own_end, head, first_line, first_column, reference, grammar,\n"
     "              whole_words, csv)\n--\n\n"
     "The records of datafala-find for one chunk, and the phrases out of range (records.h)."},
    {"_line_breaks", line_breaks, METH_O, "_line_breaks(data)\n--\n\ndata.count(b'\\n') for bytes (records.h)."},
    {nullptr, nullptr, 0, nullptr},
};

// The module keeps the package's name as its __name__, which is the
// __module__ of its functions: what users reach them by, and what pickle
// looks them up under.
PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "datafala_spans",  // m_name
    "Date phrases of a text with their positions, beside datafala.",
    0,          // m_size: no per-module state
    g_methods,  // m_methods
    nullptr,    // m_slots
    nullptr,    // m_traverse
    nullptr,    // m_clear
    nullptr,    // m_free
};

bool add_attributes(PyObject* module) {
  if (PyModule_AddObjectRef(module, "Span", reinterpret_cast<PyObject*>(span_type())) < 0) return false;
  if (PyModule_AddObjectRef(module, "Column", reinterpret_cast<PyObject*>(column_type())) < 0) return false;
  PyRef all = PyRef::steal(Py_BuildValue("[sssss]", "find_all", "Span", "dates_column", "spans_column", "Column"));
  return all && PyModule_AddObjectRef(module, "__all__", all.get()) == 0;
}

PyObject* init_module() {
  if (!g_interpreter.admit("datafala_spans")) return nullptr;
  if (g_module != nullptr) return Py_NewRef(g_module);
  if (span_type() == nullptr || column_type() == nullptr) return nullptr;
  PyRef module = PyRef::steal(PyModule_Create2(&g_module_def, PYTHON_API_VERSION));
  if (!module || !add_attributes(module.get()) || !add_failing_new(module.get())) return nullptr;
  g_module = module.release();  // the process's reference
  return Py_NewRef(g_module);
}

}  // namespace
}  // namespace datafala::python

PyMODINIT_FUNC PyInit__datafala_spans(void) {
  return datafala::python::guarded([] { return datafala::python::init_module(); });
}
