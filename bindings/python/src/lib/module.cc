// module.cc: the extension module datafala.
//
//   parse(input, locale_name)        -> HumanDateExpr
//   extract_all(input, locale_name)  -> list[HumanDateExpr]
//
// A single-phase module (one static definition, no per-module state, no
// methods table, no slots). It is created once per process: a second
// initialisation in the same interpreter (after `del sys.modules[...]`)
// returns the same module object, and initialisation in any other
// interpreter fails with ImportError.

#include <Python.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "args.h"
#include "entry_guard.h"
#include "expr_capi.h"
#include "failing_new.h"
#include "lib/datafala.h"
#include "py_human_date_expr.h"
#include "py_ref.h"
#include "single_interpreter.h"

namespace datafala::python {
namespace {

SingleInterpreter g_interpreter;
// The module object, created once; one strong reference kept for good.
PyObject* g_module = nullptr;

// Converts the two text arguments (input first) and looks the locale up.
// `input` views the UTF-8 buffer of the caller's str, alive for the call.
bool text_and_locale(const Signature<2>& signature, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
                     std::string_view& input, const LocaleParser*& grammar) {
  std::array<PyObject*, 2> arguments{};  // borrowed from the caller's vector
  if (!parse_arguments(signature, args, nargsf, kwnames, arguments)) return false;
  std::string_view locale_name;
  if (!convert_text("input", arguments[0], input)) return false;
  if (!convert_text("locale_name", arguments[1], locale_name)) return false;
  grammar = look_up_locale(arguments[1], locale_name);
  return grammar != nullptr;
}

constexpr Signature<2> kParse{"parse", {"input", "locale_name"}};
constexpr Signature<2> kExtractAll{"extract_all", {"input", "locale_name"}};

PyObject* parse(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view input;
    const LocaleParser* grammar = nullptr;
    if (!text_and_locale(kParse, args, nargsf, kwnames, input, grammar)) return nullptr;
    auto result = datafala::parse(input, *grammar);
    if (!result) {
      const std::string text = report_text(result.error());
      PyRef message = PyRef::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
      if (message) PyErr_SetObject(PyExc_RuntimeError, message.get());
      return nullptr;
    }
    return wrap_human_date_expr(*result);
  });
}

PyObject* extract_all(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::string_view input;
    const LocaleParser* grammar = nullptr;
    if (!text_and_locale(kExtractAll, args, nargsf, kwnames, input, grammar)) return nullptr;
    const std::vector<HumanDateExpr> found = datafala::extract_all(input, *grammar);
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(found.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < found.size(); ++i) {
      PyObject* item = wrap_human_date_expr(found[i]);
      if (item == nullptr) return nullptr;  // the list's unfilled slots are null: safe to drop
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);  // steals `item`
    }
    return list.release();
  });
}

template <class Function>
constexpr PyCFunction as_cfunction(Function function) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

// Static: a built-in function keeps a pointer to its definition.
PyMethodDef g_parse_def = {"parse", as_cfunction(parse), METH_FASTCALL | METH_KEYWORDS,
                           "parse(input, locale_name)\n--\n\n"};
PyMethodDef g_extract_all_def = {"extract_all", as_cfunction(extract_all), METH_FASTCALL | METH_KEYWORDS,
                                 "extract_all(input, locale_name)\n--\n\n"};

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "datafala",  // m_name
    "",          // m_doc: __doc__ is "", not None
    0,           // m_size: no per-module state
    nullptr,     // m_methods
    nullptr,     // m_slots
    nullptr,     // m_traverse
    nullptr,     // m_clear
    nullptr,     // m_free
};

// Wraps `def` as a built-in function bound to `module`, appends its
// __name__ to the module's __all__ (created empty when missing) and sets
// the attribute of that name.
bool add_function(PyObject* module, PyMethodDef* def) {
  PyRef module_name = PyRef::steal(PyModule_GetNameObject(module));
  if (!module_name) return false;
  PyRef function = PyRef::steal(PyCMethod_New(def, module, module_name.get(), nullptr));
  if (!function) return false;

  PyRef name_key = PyRef::steal(PyUnicode_InternFromString("__name__"));
  PyRef all_key = PyRef::steal(PyUnicode_InternFromString("__all__"));
  if (!name_key || !all_key) return false;

  PyRef name = PyRef::steal(PyObject_GetAttr(function.get(), name_key.get()));
  if (!name) return false;

  PyRef all = PyRef::steal(PyObject_GetAttr(module, all_key.get()));
  if (!all) {
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return false;
    PyErr_Clear();
    all = PyRef::steal(PyList_New(0));
    if (!all) return false;
    if (PyObject_SetAttr(module, all_key.get(), all.get()) < 0) return false;
  }
  if (PyList_Append(all.get(), name.get()) < 0) return false;
  return PyObject_SetAttr(module, name.get(), function.get()) == 0;
}

// The module-definition function: adds parse, then extract_all.
bool datafala_module(PyObject* module) {
  return add_function(module, &g_parse_def) && add_function(module, &g_extract_all_def);
}

PyObject* init_module() {
  if (!g_interpreter.admit("datafala")) return nullptr;
  if (g_module != nullptr) return Py_NewRef(g_module);

  PyRef module = PyRef::steal(PyModule_Create2(&g_module_def, PYTHON_API_VERSION));
  if (!module) return nullptr;
  if (!datafala_module(module.get()) || !add_expr_capi() || !add_failing_new(module.get())) {
    return nullptr;
  }
  g_module = module.release();  // the process's reference
  return Py_NewRef(g_module);
}

}  // namespace
}  // namespace datafala::python

PyMODINIT_FUNC PyInit_datafala(void) {
  return datafala::python::guarded([] { return datafala::python::init_module(); });
}
