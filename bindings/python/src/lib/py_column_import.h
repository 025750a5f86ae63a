// py_column_import.h: the Arrow columns of a call's arguments, moved out
// of the capsules of the Arrow PyCapsule interface and checked
// (column_inputs.h).
#pragma once

#include <Python.h>

#include "column_inputs.h"

namespace datafala::python {

// Sets the Python exception of `error`: TypeError, ValueError or
// OverflowError.
void raise(const arrow::ColumnError& error);

// Releases what `owned` holds with no exception pending: a producer written
// in Python runs code in its release callback, which a pending exception
// would disturb.
template <class Held>
void release_keeping_error(Held& owned) {
  PyObject* raised = PyErr_GetRaisedException();
  owned = Held{};
  if (raised != nullptr) PyErr_SetRaisedException(raised);
}

// The texts of `object`, any object with an Arrow string, large_string or
// string_view column: moved out of its capsules and checked. False with an
// exception set otherwise.
bool import_texts(PyObject* object, arrow::TextColumn& texts);

// The references: one datetime.date (references.single), or the day of
// each row of a date32, date64 or timestamp column, moved into `column`.
bool import_references(PyObject* object, arrow::ImportedColumn& column, arrow::References& references);

}  // namespace datafala::python
