#include "args.h"

#include <algorithm>
#include <string>
#include <vector>

#include "locales/get_locale.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

// Raises `type` with `message` (UTF-8) as its only argument.
void set_error(PyObject* type, const std::string& message) {
  PyRef text = PyRef::steal(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size())));
  if (!text) return;  // the decoding error or MemoryError stays set
  PyErr_SetObject(type, text.get());
}

// Index of the parameter named `key`, or -1.
Py_ssize_t parameter_index(std::span<const char* const> parameters, PyObject* key) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // Cannot fail: compares code points with bytes, length included.
    if (PyUnicode_CompareWithASCIIString(key, parameters[i]) == 0) return static_cast<Py_ssize_t>(i);
  }
  return -1;
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'" (as the interpreter words it).
std::string quoted_list(std::span<const char* const> names) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      if (names.size() > 2) out += ",";
      out += (i + 1 == names.size()) ? " and " : " ";
    }
    out += "'";
    out += names[i];
    out += "'";
  }
  return out;
}

}  // namespace

bool parse_arguments(const char* display_name, std::span<const char* const> parameters, std::size_t positional,
                     PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames, std::span<PyObject*> out) {
  const Py_ssize_t nargs = PyVectorcall_NARGS(nargsf);
  const auto count = static_cast<Py_ssize_t>(positional);

  // 1. Too many positional arguments.
  if (nargs > count) {
    PyErr_Format(PyExc_TypeError, "%s() takes %zd positional arguments but %zd were given", display_name, count, nargs);
    return false;
  }
  std::fill(out.begin(), out.end(), nullptr);
  for (Py_ssize_t i = 0; i < nargs; ++i) out[static_cast<std::size_t>(i)] = args[i];

  // 2. Keywords, one by one; their values follow the positional ones.
  const Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);  // borrowed from kwnames
    if (!PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "%s() keywords must be strings", display_name);
      return false;
    }
    const Py_ssize_t index = parameter_index(parameters, key);
    if (index < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", display_name, key);
      return false;
    }
    PyObject*& slot = out[static_cast<std::size_t>(index)];
    if (slot != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", display_name,
                   parameters[static_cast<std::size_t>(index)]);
      return false;
    }
    slot = args[nargs + k];
  }

  // 3. Missing parameters.
  std::vector<const char*> missing;
  for (std::size_t i = 0; i < positional; ++i) {
    if (out[i] == nullptr) missing.push_back(parameters[i]);
  }
  if (!missing.empty()) {
    std::string message = std::string(display_name) + "() missing " + std::to_string(missing.size()) +
                          (missing.size() == 1 ? " required positional argument: "
                                               : " required positional arguments: ") +
                          quoted_list(missing);
    set_error(PyExc_TypeError, message);
    return false;
  }
  return true;
}

void set_wrong_type(PyObject* object, const char* expected) {
  PyRef type_name = PyRef::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!type_name) return;
  PyRef message = PyRef::steal(
      PyUnicode_FromFormat("'%U' object cannot be converted to '%s'", type_name.get(), expected));
  if (!message) return;
  PyErr_SetObject(PyExc_TypeError, message.get());
}

void prefix_type_error(const char* parameter) {
  PyRef raised = PyRef::steal(PyErr_GetRaisedException());
  if (!raised) return;
  if (!Py_IS_TYPE(raised.get(), reinterpret_cast<PyTypeObject*>(PyExc_TypeError))) {
    PyErr_SetRaisedException(raised.release());  // steals the reference back
    return;
  }
  // %S: str() of the exception, that is its message.
  PyRef message = PyRef::steal(PyUnicode_FromFormat("argument '%s': %S", parameter, raised.get()));
  if (!message) return;
  PyErr_SetObject(PyExc_TypeError, message.get());
}

bool convert_flag(const char* parameter, PyObject* object, bool& out) {
  if (!PyBool_Check(object)) {
    set_wrong_type(object, "bool");
    prefix_type_error(parameter);
    return false;
  }
  out = object == Py_True;
  return true;
}

bool convert_text_slow(const char* parameter, PyObject* object, std::string_view& out) {
  if (!PyUnicode_Check(object)) {
    set_wrong_type(object, "str");
    prefix_type_error(parameter);
    return false;
  }
  Py_ssize_t size = 0;
  // The buffer is cached in (and owned by) `object`.
  const char* data = PyUnicode_AsUTF8AndSize(object, &size);
  if (data == nullptr) {
    prefix_type_error(parameter);  // UnicodeEncodeError is not TypeError: passes unchanged
    return false;
  }
  out = std::string_view(data, static_cast<std::size_t>(size));
  return true;
}

namespace {

// Whether the str argument `parameter` is `first`, not `second`; ValueError
// "<unknown>: <repr> (expected '<first>' or '<second>')" for another name.
bool convert_choice(const char* parameter, PyObject* object, const char* unknown, const char* first, const char* second,
                    bool& is_first) {
  std::string_view name;
  if (!convert_text(parameter, object, name)) return false;
  is_first = name == first;
  if (is_first || name == second) return true;
  PyRef message = PyRef::steal(PyUnicode_FromFormat("%s: %R (expected '%s' or '%s')", unknown, object, first, second));
  if (message) PyErr_SetObject(PyExc_ValueError, message.get());
  return false;
}

}  // namespace

bool convert_grammar(PyObject* object, bool& everyday) {
  return convert_choice("grammar", object, "Unknown grammar", "everyday", "exact", everyday);
}

bool convert_errors(PyObject* object, bool& null_rows) {
  bool raise = true;
  if (!convert_choice("errors", object, "Unknown value for errors", "raise", "null", raise)) return false;
  null_rows = !raise;
  return true;
}

namespace {

template <class Grammar>
const Grammar* found_or_raise(PyObject* object, const Grammar* grammar) {
  if (grammar == nullptr) {
    // %U: the name exactly as passed, whatever a str subclass's __str__ says.
    PyRef message = PyRef::steal(PyUnicode_FromFormat("Unknown locale: %U", object));
    if (message) PyErr_SetObject(PyExc_ValueError, message.get());
  }
  return grammar;
}

}  // namespace

const LocaleParser* look_up_locale(PyObject* object, std::string_view name) {
  return found_or_raise(object, get_locale(name));
}

const DayGrammar* look_up_everyday_locale(PyObject* object, std::string_view name) {
  return found_or_raise(object, get_everyday_locale(name));
}

}  // namespace datafala::python
