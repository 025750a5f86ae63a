// args.h: argument handling for the module's callables.
//
// `parse`, `extract_all` and `HumanDateExpr.relative_to` use the fast calling
// convention with keywords (arguments as a vector, keyword names as a tuple)
// and parse their arguments here, in this order, stopping at the first
// failure (TypeError in each case):
//   1. more positional arguments than parameters;
//   2. each keyword in turn: not a parameter, or one already given;
//   3. a parameter left without a value.
// Then the caller converts each argument in parameter order with the
// converters below; a converter that fails with exactly TypeError gets the
// prefix "argument '<name>': "; any other exception passes unchanged.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "lib/day_grammar.h"
#include "lib/locale_parser.h"

namespace datafala::python {

// A callable's name as shown in messages ("parse",
// "HumanDateExpr.relative_to") and its parameters, in order. The first
// `positional` of them may be passed by position or keyword and are
// required; the rest are keyword-only and optional (all of them by default:
// every parameter positional and required).
template <std::size_t N>
struct Signature {
  const char* display_name;
  std::array<const char*, N> parameters;
  std::size_t positional = N;
};

// Matches the vectorcall arguments to `parameters`, the first `positional`
// of which are required. On success every slot of `out` holds a borrowed
// reference, or null for an optional parameter not given: the argument
// vector belongs to the caller and stays alive for the whole call.
bool parse_arguments(const char* display_name, std::span<const char* const> parameters, std::size_t positional,
                     PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, std::span<PyObject*> out);

template <std::size_t N>
bool parse_arguments(const Signature<N>& signature, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
                     std::array<PyObject*, N>& out) {
  // The common call: every argument by position, no keywords.
  if (kwnames == nullptr && PyVectorcall_NARGS(nargsf) == static_cast<Py_ssize_t>(signature.positional)) {
    for (std::size_t i = 0; i < N; ++i) out[i] = i < signature.positional ? args[i] : nullptr;
    return true;
  }
  return parse_arguments(signature.display_name, signature.parameters, signature.positional, args, nargsf, kwnames,
                         out);
}

// Sets TypeError "'<qualified type name of object>' object cannot be
// converted to '<expected>'".
void set_wrong_type(PyObject* object, const char* expected);

// If the pending exception is exactly TypeError, replaces it with a new
// TypeError whose message is "argument '<parameter>': " and the old one's.
void prefix_type_error(const char* parameter);

// Converts `object`, which must be exactly True or False.
bool convert_flag(const char* parameter, PyObject* object, bool& out);

// Converts `object`, which must be a str or a str subclass, to its UTF-8 form.
// `out` views the interpreter's UTF-8 buffer, which `object` owns: it lives
// as long as `object`. A lone surrogate raises UnicodeEncodeError, unchanged.
bool convert_text_slow(const char* parameter, PyObject* object, std::string_view& out);

inline bool convert_text(const char* parameter, PyObject* object, std::string_view& out) {
  // An ASCII string is its own UTF-8 form: its characters, one byte each.
  if (PyUnicode_Check(object) && PyUnicode_IS_COMPACT_ASCII(object)) {
    out = std::string_view(static_cast<const char*>(PyUnicode_DATA(object)),
                           static_cast<std::size_t>(PyUnicode_GET_LENGTH(object)));
    return true;
  }
  return convert_text_slow(parameter, object, out);
}

// Converts the argument `grammar` (a str): true for "everyday", false for
// "exact"; ValueError "Unknown grammar: <repr> (expected 'everyday' or
// 'exact')" for another name.
bool convert_grammar(PyObject* object, bool& everyday);

// Converts the argument `errors` (a str): false for "raise", true for
// "null"; ValueError "Unknown value for errors: <repr> (expected 'raise' or
// 'null')" for another name.
bool convert_errors(PyObject* object, bool& null_rows);

// The grammar of the locale `name`, converted from `object` (the argument
// as passed); null with ValueError "Unknown locale: <object>" set when there
// is none. Both modules look a locale up through this one function.
const LocaleParser* look_up_locale(PyObject* object, std::string_view name);
const DayGrammar* look_up_everyday_locale(PyObject* object, std::string_view name);

}  // namespace datafala::python
