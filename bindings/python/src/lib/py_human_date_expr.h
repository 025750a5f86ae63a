// py_human_date_expr.h: the Python class HumanDateExpr.
//
// An instance holds one core `HumanDateExpr`, copied in when it is created
// and never changed. The class ("builtins.HumanDateExpr") is made with
// PyType_FromSpec on first use and kept for the life of the process. It has
// no constructor (calling it raises TypeError "No constructor defined"), is
// not a base type, has no instance dict, weak references or GC, compares
// with == and != only, is unhashable, and has one method, relative_to(now).
// It is not an attribute of the module: Python reaches it only as the type
// of an object that parse or extract_all returned.
#pragma once

#include <Python.h>

#include "lib/human_date_expr.h"

namespace datafala::python {

// A new HumanDateExpr object holding a copy of `expr`; null with an
// exception set on failure (creating the class, or memory).
PyObject* wrap_human_date_expr(const HumanDateExpr& expr);

}  // namespace datafala::python
