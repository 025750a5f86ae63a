// py_span.h: the Python class datafala_spans.Span.
//
// A Span is one phrase found in a str: where it lies (`start` and `end`,
// character offsets, so that text[start:end] == span.text), its `text` (cut
// from the text it was found in, which the span keeps alive), its
// `kind` (the DayExpr variant's name in snake case, kDayExprKinds: "named_day",
// ..., "in_n_business_days"), its expression `expr` (a datafala.HumanDateExpr
// for the five kinds that datafala knows, made at the first access, and None
// for the others; importing datafala_spans imports datafala),
// its `grain` (kGrainNames: "day" for a single day, "week", ..., "range"),
// `relative_to(now)`, which resolves it as HumanDateExpr.relative_to does
// (a period to its first day), and `period_relative_to(now)`, the first
// and last days as a tuple, (d, d) for a day. Spans compare with == and !=
// (every field), are unhashable, have no constructor and are never changed.
// The memory of freed spans is kept for the next ones (free_list.h).
#pragma once

#include <Python.h>

#include "lib/day_expr.h"

namespace datafala::python {

// The class (borrowed: it is kept for the life of the process), created
// with the kind and grain names at the first call, which also finds datafala's
// HumanDateExpr class (importing datafala); null with an exception set on
// failure. The module's initialisation makes the first call.
PyTypeObject* span_type();

// A new Span: characters [start, end) of `source`, a str, which the span
// keeps alive (as a regular expression's match keeps its string; like a
// match, a span takes part in the garbage collector, so a str subclass that
// keeps its own spans is freed) and cuts its `text` from at the first access. Only after span_type() has
// succeeded. Null with an exception set on failure.
PyObject* new_span(PyObject* source, Py_ssize_t start, Py_ssize_t end, const DayExpr& expr);

}  // namespace datafala::python
