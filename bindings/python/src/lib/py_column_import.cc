#include "py_column_import.h"

#include <cstring>
#include <optional>
#include <vector>

#include "date_capi.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

using arrow::ArrowArray;
using arrow::ArrowArrayStream;
using arrow::ArrowSchema;
using arrow::kArrayCapsule;
using arrow::kSchemaCapsule;
using arrow::kStreamCapsule;
using arrow::Owned;

// The attribute `name` of `object`, or null without an exception when it
// has none; null with the exception for any other failure (`failed`).
PyRef optional_attribute(PyObject* object, const char* name, bool& failed) {
  PyRef value = PyRef::steal(PyObject_GetAttrString(object, name));
  if (!value) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) {
      PyErr_Clear();
    } else {
      failed = true;
    }
  }
  return value;
}

// TypeError "argument '<parameter>': '<type>' object <what>".
void wrong_object(const char* parameter, PyObject* object, const char* what) {
  PyRef type_name = PyRef::steal(PyType_GetQualName(Py_TYPE(object)));
  if (!type_name) return;
  PyErr_Format(PyExc_TypeError, "argument '%s': '%U' object %s", parameter, type_name.get(), what);
}

// The struct inside `capsule`, which must be a live capsule named `name`;
// null with TypeError otherwise.
template <class Struct>
Struct* capsule_struct(const char* parameter, PyObject* capsule, const char* name, const char* method) {
  Struct* pointer = nullptr;
  if (PyCapsule_IsValid(capsule, name)) pointer = static_cast<Struct*>(PyCapsule_GetPointer(capsule, name));
  if (pointer == nullptr || pointer->release == nullptr) {
    PyErr_Format(PyExc_TypeError, "argument '%s': %s() did not return a live '%s' capsule", parameter, method, name);
    return nullptr;
  }
  return pointer;
}

// Reads a stream to its end: its schema and every chunk.
bool read_stream(const char* parameter, PyObject* capsule, Owned<ArrowSchema>& schema,
                 std::vector<Owned<ArrowArray>>& chunks) {
  auto* source = capsule_struct<ArrowArrayStream>(parameter, capsule, kStreamCapsule, "__arrow_c_stream__");
  if (source == nullptr) return false;
  Owned<ArrowArrayStream> stream = Owned<ArrowArrayStream>::take(source);
  ArrowArrayStream* s = stream.get();
  const auto failed = [&](int code) {
    const char* detail = s->get_last_error == nullptr ? nullptr : s->get_last_error(s);
    PyErr_Format(PyExc_ValueError, "argument '%s': reading its Arrow stream failed: %s", parameter,
                 detail != nullptr ? detail : std::strerror(code));
    release_keeping_error(stream);
    return false;
  };
  ArrowSchema received{};
  if (const int code = s->get_schema(s, &received); code != 0) return failed(code);
  schema = Owned<ArrowSchema>::take(&received);
  for (;;) {
    ArrowArray next{};
    if (const int code = s->get_next(s, &next); code != 0) return failed(code);
    if (next.release == nullptr) return true;
    Owned<ArrowArray> chunk = Owned<ArrowArray>::take(&next);
    chunks.push_back(std::move(chunk));
  }
}

// Moves the Arrow column of `object` out of the capsules of its interface:
// __arrow_c_array__ (one array), else __arrow_c_stream__ (its chunks), else
// __arrow_array__ (an older interface, which gives a pyarrow object that
// has one of these), of the object or else of its `array` (a pandas
// Series). TypeError for an object that has none.
bool import_column(const char* parameter, const char* not_arrow, PyObject* object, Owned<ArrowSchema>& schema,
                   std::vector<Owned<ArrowArray>>& chunks, int depth = 0) {
  bool failed = false;
  if (PyRef method = optional_attribute(object, "__arrow_c_array__", failed)) {
    PyRef pair = PyRef::steal(PyObject_CallNoArgs(method.get()));
    if (!pair) return false;
    if (!PyTuple_Check(pair.get()) || PyTuple_GET_SIZE(pair.get()) != 2) {
      PyErr_Format(PyExc_TypeError, "argument '%s': __arrow_c_array__() did not return a pair of capsules", parameter);
      return false;
    }
    // The pair is dropped with the TypeError kept: a capsule's destructor
    // may run Python code.
    auto* schema_source = capsule_struct<ArrowSchema>(parameter, PyTuple_GET_ITEM(pair.get(), 0), kSchemaCapsule,
                                                      "__arrow_c_array__");
    if (schema_source == nullptr) {
      release_keeping_error(pair);
      return false;
    }
    auto* array_source = capsule_struct<ArrowArray>(parameter, PyTuple_GET_ITEM(pair.get(), 1), kArrayCapsule,
                                                    "__arrow_c_array__");
    if (array_source == nullptr) {
      release_keeping_error(pair);
      return false;
    }
    schema = Owned<ArrowSchema>::take(schema_source);
    Owned<ArrowArray> array = Owned<ArrowArray>::take(array_source);
    chunks.push_back(std::move(array));
    return true;
  }
  if (failed) return false;
  if (PyRef method = optional_attribute(object, "__arrow_c_stream__", failed)) {
    PyRef capsule = PyRef::steal(PyObject_CallNoArgs(method.get()));
    return capsule && read_stream(parameter, capsule.get(), schema, chunks);
  }
  if (failed) return false;
  if (depth == 0) {
    if (PyRef method = optional_attribute(object, "__arrow_array__", failed)) {
      PyRef converted = PyRef::steal(PyObject_CallNoArgs(method.get()));
      return converted && import_column(parameter, not_arrow, converted.get(), schema, chunks, depth + 1);
    }
    if (failed) return false;
    // A pandas Series before pandas 3 exports nothing itself; its `array`,
    // when backed by Arrow, has __arrow_array__.
    if (PyRef values = optional_attribute(object, "array", failed)) {
      if (PyRef method = optional_attribute(values.get(), "__arrow_array__", failed)) {
        PyRef converted = PyRef::steal(PyObject_CallNoArgs(method.get()));
        return converted && import_column(parameter, not_arrow, converted.get(), schema, chunks, depth + 1);
      }
    }
    if (failed) return false;
  }
  wrong_object(parameter, object, not_arrow);
  return false;
}

bool import_selected(const char* parameter, const char* not_arrow, PyObject* object, arrow::ImportedColumn& column) {
  if (!import_column(parameter, not_arrow, object, column.schema, column.chunks)) return false;
  if (const auto error = arrow::select_column(parameter, column)) {
    raise(*error);
    return false;
  }
  return true;
}

}  // namespace

void raise(const arrow::ColumnError& error) {
  PyObject* type = error.kind == arrow::ErrorKind::Type    ? PyExc_TypeError
                   : error.kind == arrow::ErrorKind::Value ? PyExc_ValueError
                                                           : PyExc_OverflowError;
  PyRef message = PyRef::steal(
      PyUnicode_DecodeUTF8(error.message.data(), static_cast<Py_ssize_t>(error.message.size()), "replace"));
  if (message) PyErr_SetObject(type, message.get());
}

bool import_texts(PyObject* object, arrow::TextColumn& texts) {
  if (!import_selected("texts", "is not an Arrow column: it has no __arrow_c_array__ or __arrow_c_stream__", object,
                       texts.column)) {
    return false;
  }
  if (const auto error = arrow::check_texts("texts", texts)) {
    raise(*error);
    return false;
  }
  return true;
}

bool import_references(PyObject* object, arrow::ImportedColumn& column, arrow::References& references) {
  bool date = false;
  if (!is_date(object, date)) return false;
  if (date) {
    std::optional<CalendarDate> now;
    YearMonthDay fields{};
    if (!convert_date("references", object, now, fields)) return false;
    references.single = now->day_number();
    return true;
  }
  if (!import_selected("references", "is neither a datetime.date nor an Arrow column", object, column)) return false;
  if (const auto error = arrow::read_references("references", column, references)) {
    raise(*error);
    return false;
  }
  return true;
}

}  // namespace datafala::python
