#include "expr_capi.h"

#include <cstddef>

#include "py_human_date_expr.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

// The capsule points here for the life of the process; the class is filled
// in once, when datafala is initialised.
ExprCApi g_capi{kExprCApiVersion, sizeof(ExprCApi), nullptr};

// The message of every mismatch between the two modules, after a colon.
constexpr char kMismatch[] = "datafala_spans does not match the installed datafala module: ";

}  // namespace

bool add_expr_capi(PyObject* module) {
  PyTypeObject* type = human_date_expr_type();
  if (type == nullptr) return false;
  g_capi.expr_type = type;
  PyRef capsule = PyRef::steal(PyCapsule_New(&g_capi, kExprCApiName, nullptr));
  return capsule && PyModule_AddObjectRef(module, "_C_API", capsule.get()) == 0;
}

// This is what PyCapsule_Import("datafala._C_API") does, step by step:
// PyCapsule_Import reports every failure as ImportError, a MemoryError
// included, where the steps below let the error through and say what is
// wrong with the capsule.
PyTypeObject* import_expr_type() {
  PyRef module = PyRef::steal(PyImport_ImportModule("datafala"));
  if (!module) return nullptr;
  PyRef capsule = PyRef::steal(PyObject_GetAttrString(module.get(), "_C_API"));
  if (!capsule) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Format(PyExc_ImportError, "%sdatafala has no _C_API", kMismatch);
    }
    return nullptr;
  }
  if (!PyCapsule_IsValid(capsule.get(), kExprCApiName)) {
    PyErr_Format(PyExc_TypeError, "datafala._C_API must be a capsule named '%s', not %R", kExprCApiName,
                 capsule.get());
    return nullptr;
  }
  const auto* capi = static_cast<const ExprCApi*>(PyCapsule_GetPointer(capsule.get(), kExprCApiName));
  if (capi == nullptr) return nullptr;
  if (capi->version != kExprCApiVersion || capi->size != sizeof(ExprCApi)) {
    PyErr_Format(PyExc_ImportError, "%sits _C_API is version %u of %u bytes, where version %u of %u bytes is needed",
                 kMismatch, static_cast<unsigned>(capi->version), static_cast<unsigned>(capi->size),
                 static_cast<unsigned>(kExprCApiVersion), static_cast<unsigned>(sizeof(ExprCApi)));
    return nullptr;
  }
  const Py_ssize_t instance_size = capi->expr_type->tp_basicsize;
  if (instance_size != static_cast<Py_ssize_t>(sizeof(PyHumanDateExpr))) {
    PyErr_Format(PyExc_ImportError, "%sits HumanDateExpr objects take %zd bytes, where %zd are needed", kMismatch,
                 instance_size, static_cast<Py_ssize_t>(sizeof(PyHumanDateExpr)));
    return nullptr;
  }
  return reinterpret_cast<PyTypeObject*>(Py_NewRef(capi->expr_type));
}

}  // namespace datafala::python
