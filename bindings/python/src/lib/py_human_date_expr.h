// py_human_date_expr.h: the Python class HumanDateExpr.
//
// An instance holds one core `HumanDateExpr`, copied in when it is created
// and never changed. The class ("builtins.HumanDateExpr") is made with
// PyType_FromSpec on first use (datafala_spans' included, through
// expr_capi.h) and kept for the life of the process. It has
// no constructor (calling it raises TypeError "No constructor defined"), is
// not a base type, has no instance dict, weak references or GC, compares
// with == and != only, is unhashable, and has one method, relative_to(now).
// It is not an attribute of the module: Python reaches it only as the type
// of an object that parse or extract_all returned.
// The memory of freed instances is kept for the next ones (free_list.h).
#pragma once

#include <Python.h>

#include "args.h"
#include "lib/human_date_expr.h"

namespace datafala::python {

// The instance layout of the class. The value is written once, right after
// the object is allocated, and never changed afterwards.
struct PyHumanDateExpr {
  PyObject_HEAD
  HumanDateExpr value;
};

// The class object (borrowed: it is kept for good), created at the first
// call. Null with an exception set on failure.
PyTypeObject* human_date_expr_type();

// A new HumanDateExpr object holding a copy of `expr`; null with an
// exception set on failure (creating the class, or memory).
PyObject* wrap_human_date_expr(const HumanDateExpr& expr);

// The tp_new of a class that only this code creates instances of: raises
// TypeError "No constructor defined".
PyObject* no_constructor(PyTypeObject* type, PyObject* args, PyObject* kwargs);

// A new instance of `type`, which must be the HumanDateExpr class (of this
// module or of another built from the same sources: the layout above),
// holding `expr`; null with an exception set on failure.
PyObject* new_human_date_expr(PyTypeObject* type, const HumanDateExpr& expr);

// The body of relative_to(now) for `expr`: checks the arguments against
// `signature` (whose name the messages show), converts `now`, and returns a
// new datetime.date, None, or null with an exception set.
PyObject* resolve_expr(const Signature<1>& signature, const HumanDateExpr& expr, PyObject* const* args,
                       Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace datafala::python
