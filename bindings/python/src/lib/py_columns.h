// py_columns.h: datafala_spans.dates_column and spans_column, whose result
// is the class datafala_spans.Column (py_column_type.h).
//
//   dates_column(texts, references, *, grammar="everyday", whole_words=True, errors="raise")  -> Column
//   spans_column(texts, references, *, grammar="everyday", whole_words=True, errors="raise")  -> Column
//
// `texts` is any object that exports an Arrow string, large_string or
// string_view column through __arrow_c_array__ or __arrow_c_stream__
// (pyarrow, Polars, DuckDB, ...; or through __arrow_array__, as pandas'
// Arrow-backed arrays do), read in place. `references` is one
// datetime.date for every row, or a date32, date64 or timestamp column of
// the same length. The Column exports the result (column_outputs.h) through
// __arrow_c_array__, __arrow_c_stream__ and __arrow_c_schema__, so
// pyarrow.array(result) or polars.Series(result) take it without a copy.
// errors="null" makes an invalid row a null row, its index listed in
// Column.invalid_rows, where "raise" fails the call. A Column is also a
// read-only sequence of its rows as Python objects (to_pylist, indexing,
// iteration), and to_pyarrow() and to_polars() import their library.
#pragma once

#include <Python.h>

namespace datafala::python {

PyObject* dates_column(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* spans_column(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);

}  // namespace datafala::python
