#include "expr_capi.h"

#include <cstddef>

#include "py_human_date_expr.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

// The capsule points here for the life of the process.
ExprCApi g_capi{kExprCApiVersion, sizeof(ExprCApi), human_date_expr_type};

// The message of every mismatch between the two modules, after a colon.
constexpr char kMismatch[] = "datafala_spans does not match the installed datafala module: ";

// The interpreter's dictionary for extensions (borrowed), or null with an
// exception set. The interpreter makes it at the first request and gives
// null, with no exception, only when it could not allocate it.
PyObject* interpreter_dict() {
  PyObject* dict = PyInterpreterState_GetDict(PyInterpreterState_Get());
  if (dict == nullptr && !PyErr_Occurred()) PyErr_NoMemory();
  return dict;
}

}  // namespace

bool add_expr_capi() {
  PyObject* dict = interpreter_dict();
  if (dict == nullptr) return false;
  PyRef capsule = PyRef::steal(PyCapsule_New(&g_capi, kExprCApiName, nullptr));
  return capsule && PyDict_SetItemString(dict, kExprCApiName, capsule.get()) == 0;
}

// This is what PyCapsule_Import does, step by step, from the interpreter's
// dictionary: PyCapsule_Import reports every failure as ImportError, a
// MemoryError included, where the steps below let the error through and say
// what is wrong with the capsule.
PyTypeObject* import_expr_type() {
  PyRef module = PyRef::steal(PyImport_ImportModule("datafala"));
  if (!module) return nullptr;
  PyObject* dict = interpreter_dict();
  if (dict == nullptr) return nullptr;
  PyRef key = PyRef::steal(PyUnicode_FromString(kExprCApiName));
  if (!key) return nullptr;
  PyObject* capsule = PyDict_GetItemWithError(dict, key.get());  // borrowed
  if (capsule == nullptr) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_ImportError, "%sdatafala left no %s capsule", kMismatch, kExprCApiName);
    return nullptr;
  }
  if (!PyCapsule_IsValid(capsule, kExprCApiName)) {
    PyErr_Format(PyExc_TypeError, "the interpreter's %s must be a capsule of that name, not %R", kExprCApiName,
                 capsule);
    return nullptr;
  }
  const auto* capi = static_cast<const ExprCApi*>(PyCapsule_GetPointer(capsule, kExprCApiName));
  if (capi == nullptr) return nullptr;
  if (capi->version != kExprCApiVersion || capi->size != sizeof(ExprCApi)) {
    PyErr_Format(PyExc_ImportError, "%sits capsule is version %u of %u bytes, where version %u of %u bytes is needed",
                 kMismatch, static_cast<unsigned>(capi->version), static_cast<unsigned>(capi->size),
                 static_cast<unsigned>(kExprCApiVersion), static_cast<unsigned>(sizeof(ExprCApi)));
    return nullptr;
  }
  PyTypeObject* type = capi->expr_type();
  if (type == nullptr) return nullptr;
  const Py_ssize_t instance_size = type->tp_basicsize;
  if (instance_size != static_cast<Py_ssize_t>(sizeof(PyHumanDateExpr))) {
    PyErr_Format(PyExc_ImportError, "%sits HumanDateExpr objects take %zd bytes, where %zd are needed", kMismatch,
                 instance_size, static_cast<Py_ssize_t>(sizeof(PyHumanDateExpr)));
    return nullptr;
  }
  return reinterpret_cast<PyTypeObject*>(Py_NewRef(type));
}

}  // namespace datafala::python
