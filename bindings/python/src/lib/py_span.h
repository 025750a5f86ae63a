// py_span.h: the Python class datafala_spans.Span.
//
// A Span is one phrase found in a str: where it lies (`start` and `end`,
// character offsets, so that text[start:end] == span.text), its `text`, its
// `kind` (the variant's name in snake case: "named_day", "in_n_days",
// "this_week_weekday", "next_week_weekday", "ordinal_weekday_of_month"), its
// expression `expr` (a datafala.HumanDateExpr, made at the first access),
// and `relative_to(now)`, which resolves it as HumanDateExpr.relative_to
// does. Spans compare with == and != (every field), are unhashable, have no
// constructor and are never changed.
#pragma once

#include <Python.h>

#include "lib/human_date_expr.h"

namespace datafala::python {

// Creates the class and the kind names; call once, at module
// initialisation. The class (a new reference) or null with an exception set.
PyTypeObject* create_span_type();

// A new Span of the class `type` over `text` (a new reference, taken
// over: it is dropped when the Span cannot be made); null with an exception
// set on failure.
PyObject* new_span(PyTypeObject* type, Py_ssize_t start, Py_ssize_t end, PyObject* text,
                   const HumanDateExpr& expr);

}  // namespace datafala::python
