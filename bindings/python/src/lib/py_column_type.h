// py_column_type.h: datafala_spans.Column, the result of dates_column and
// spans_column. It exports its data (column_outputs.h) through
// __arrow_c_array__, __arrow_c_stream__ and __arrow_c_schema__, so
// pyarrow.array(result) or polars.Series(result) take it without a copy,
// and is a read-only sequence of its rows as Python objects (to_pylist,
// indexing, iteration); to_pyarrow() and to_polars() import their library.
#pragma once

#include <Python.h>

#include <memory>

#include "column_outputs.h"

namespace datafala::python {

// The class (borrowed, kept for good), created at the first call; null
// with an exception set on failure.
PyTypeObject* column_type();

// A new Column of `data`, once column_type() has succeeded; null with
// MemoryError.
PyObject* new_column(std::shared_ptr<const arrow::ColumnData> data);

}  // namespace datafala::python
