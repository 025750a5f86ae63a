/*
 * Defines the Python class that carries a finished result column, a shared pointer to immutable
 * ColumnData. Consumers get the data either as Arrow structs in capsules, which are given the same
 * shared pointer, or as Python objects that RowMaker builds row by row for indexing, slicing,
 * iteration and to_pylist. The pyarrow and polars conversions pass the column itself to those
 * libraries. column_type must have succeeded once before new_column is called, because new_column
 * reads the type from g_column_type without checking it.
 */
#include "py_column_type.h"

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "date_capi.h"
#include "entry_guard.h"
#include "lib/datafala.h"
#include "output_fields.h"
#include "py_human_date_expr.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

using arrow::ArrowArray;
using arrow::ArrowArrayStream;
using arrow::ArrowSchema;
using arrow::ColumnData;
using arrow::ColumnKind;
using arrow::kArrayCapsule;
using arrow::kSchemaCapsule;
using arrow::kStreamCapsule;

// ---- The result ------------------------------------------------------------

struct PyColumn {
  // The object header has to come first: as_column and the interpreter cast between PyObject* and
  // PyColumn* at the same address.
  PyObject_HEAD
  std::shared_ptr<const ColumnData> data;
};

PyColumn* as_column(PyObject* self) { return reinterpret_cast<PyColumn*>(self); }

PyTypeObject* g_column_type = nullptr;  // one strong reference kept for good

void dealloc(PyObject* self) {
  // The type is read before the memory goes. An instance of a heap type owns a reference to its
  // type, so that reference is dropped last, after tp_free has used the type.
  PyTypeObject* type = Py_TYPE(self);
  // tp_free only returns raw memory, so the shared pointer that new_column constructed in place
  // must be destroyed by hand, or its share of the data would leak.
  std::destroy_at(&as_column(self)->data);
  type->tp_free(self);
  Py_DECREF(type);
}

template <class Struct>
void capsule_destructor(PyObject* capsule, const char* name) {
  auto* s = static_cast<Struct*>(PyCapsule_GetPointer(capsule, name));
  if (s == nullptr) {  // cannot happen for a capsule made here
    // A destructor has no caller to return an error to, so the exception is reported and cleared
    // here.
    PyErr_WriteUnraisable(capsule);
    return;
  }
  // A consumer that moved the struct out has set release to null, as the Arrow C data interface
  // asks. Then only the empty shell is deleted; otherwise the contents are released first.
  if (s->release != nullptr) s->release(s);
  delete s;
}

// A capsule destructor receives nothing but the capsule, so each of these supplies the struct type
// and the name that PyCapsule_GetPointer must match.
void schema_capsule_destructor(PyObject* capsule) { capsule_destructor<ArrowSchema>(capsule, kSchemaCapsule); }
void array_capsule_destructor(PyObject* capsule) { capsule_destructor<ArrowArray>(capsule, kArrayCapsule); }
void stream_capsule_destructor(PyObject* capsule) { capsule_destructor<ArrowArrayStream>(capsule, kStreamCapsule); }

// A capsule holding a new struct that `fill` exports into. May throw
// std::bad_alloc; either way nothing is left behind on failure.
template <class Struct, class Fill>
PyObject* new_capsule(const char* name, PyCapsule_Destructor destructor, Fill&& fill) {
  // Until the capsule exists the unique_ptr owns the struct, so an exception from `fill` frees it.
  // PyCapsule_New stores the name pointer without copying the text, so `name` must outlive the
  // capsule.
  auto exported = std::make_unique<Struct>();
  fill(exported.get());
  PyObject* capsule = PyCapsule_New(exported.get(), name, destructor);
  if (capsule == nullptr) {
    // The unique_ptr frees only the struct itself; what `fill` exported into it has to be let go
    // through its own release callback.
    exported->release(exported.get());
    return nullptr;
  }
  exported.release();  // the capsule's now
  return capsule;
}

PyObject* schema_capsule(const PyColumn* column) {
  return new_capsule<ArrowSchema>(kSchemaCapsule, schema_capsule_destructor,
                                  [&](ArrowSchema* out) { arrow::export_schema(column->data->kind, out); });
}

// __arrow_c_array__ and __arrow_c_stream__ take an optional requested
// schema, which a producer may ignore: the column has one type only.
bool parse_requested_schema(const char* format, PyObject* args, PyObject* kwargs) {
  // PyArg_ParseTupleAndKeywords takes a null-terminated list of names. The parsed object is a
  // borrowed reference that is dropped unread, so a requested schema of any kind gives the same
  // export.
  static const char* keywords[] = {"requested_schema", nullptr};
  PyObject* requested = nullptr;
  return PyArg_ParseTupleAndKeywords(args, kwargs, format, const_cast<char**>(keywords), &requested) != 0;
}

PyObject* export_c_array(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    if (!parse_requested_schema("|O:__arrow_c_array__", args, kwargs)) return nullptr;
    PyColumn* column = as_column(self);
    // PyRef holds each capsule until PyTuple_Pack has taken its own references. If the array
    // capsule fails, dropping the schema capsule runs its destructor, which releases the exported
    // schema.
    PyRef schema = PyRef::steal(schema_capsule(column));
    if (!schema) return nullptr;
    PyRef array = PyRef::steal(new_capsule<ArrowArray>(
        kArrayCapsule, array_capsule_destructor, [&](ArrowArray* out) { arrow::export_array(column->data, out); }));
    if (!array) return nullptr;
    return PyTuple_Pack(2, schema.get(), array.get());
  });
}

PyObject* export_c_stream(PyObject* self, PyObject* args, PyObject* kwargs) {
  return guarded([&]() -> PyObject* {
    if (!parse_requested_schema("|O:__arrow_c_stream__", args, kwargs)) return nullptr;
    return new_capsule<ArrowArrayStream>(kStreamCapsule, stream_capsule_destructor, [&](ArrowArrayStream* out) {
      arrow::export_stream(as_column(self)->data, out);
    });
  });
}

PyObject* export_c_schema(PyObject* self, PyObject*) {
  return guarded([&]() -> PyObject* { return schema_capsule(as_column(self)); });
}

Py_ssize_t length(PyObject* self) { return static_cast<Py_ssize_t>(as_column(self)->data->length); }

// The exported type as pyarrow prints it, named from the schema that
// __arrow_c_schema__ gives.
std::string exported_type_name(ColumnKind kind) {
  ArrowSchema exported{};
  arrow::export_schema(kind, &exported);
  // Taking ownership at once means the schema is released when the function ends, also when
  // building the name throws.
  const auto schema = arrow::Owned<ArrowSchema>::take(&exported);
  return arrow::type_name(*schema.get(), arrow::TypeStyle::PyArrow);
}

PyObject* repr(PyObject* self) {
  return guarded([&]() -> PyObject* {
    const ColumnData& data = *as_column(self)->data;
    const std::string type = exported_type_name(data.kind);
    PyRef text = PyRef::steal(PyUnicode_FromFormat("<datafala_spans.Column %s, %lld rows, %lld null", type.c_str(),
                                                   static_cast<long long>(data.length),
                                                   static_cast<long long>(data.null_rows)));
    // The text so far has no closing bracket; each branch adds it. With 3 rows, 1 null and 1
    // invalid, it ends in "3 rows, 1 null, 1 invalid>"; with no invalid rows, in "1 null>".
    if (!text || data.invalid_rows.empty()) return text ? PyUnicode_FromFormat("%U>", text.get()) : nullptr;
    return PyUnicode_FromFormat("%U, %lld invalid>", text.get(), static_cast<long long>(data.invalid_rows.size()));
  });
}

// ---- Rows as Python objects -------------------------------------------------

// Makes rows into Python objects: None for a null row, else a list of its
// datetime.date (None for a null date) or, for spans, of dicts with the
// struct's fields. The strings it repeats (the keys, each kind and grain
// name) are made once per conversion.
class RowMaker {
 public:
  // Keeps a reference to `data`, not a share of it, so a maker must not outlive the column it
  // reads. Here each maker lives within one call on that column.
  explicit RowMaker(const ColumnData& data) : data_(data) {}

  PyObject* row(std::int64_t at) {
    // The bitmap is read only when the column has null rows; a set bit means the row is present.
    if (data_.null_rows != 0 && !bit(data_.row_validity, at)) return Py_NewRef(Py_None);
    // Row `at` owns the elements from offsets[at] up to, but not including, offsets[at + 1]. With
    // offsets 0, 2, 2, 5, row 0 has elements 0 and 1, row 1 is an empty list and row 2 has
    // elements 2 to 4.
    const auto begin = static_cast<std::size_t>(data_.offsets[static_cast<std::size_t>(at)]);
    const auto end = static_cast<std::size_t>(data_.offsets[static_cast<std::size_t>(at) + 1]);
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(end - begin)));
    if (!list) return nullptr;
    for (std::size_t i = begin; i < end; ++i) {
      PyObject* element = data_.kind == ColumnKind::Dates ? date(data_.dates, i) : span(i);
      if (element == nullptr) return nullptr;
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i - begin), element);  // steals `element`
    }
    return list.release();
  }

 private:
  static bool bit(const std::vector<std::uint8_t>& bitmap, std::size_t index) {
    // Arrow bitmaps start at the lowest bit of each byte: index 10 is byte 1, bit 2.
    return (bitmap[index >> 3] >> (index & 7)) & 1;
  }

  // Element `i` of `days` (the dates or the last days, which are null
  // together) as a datetime.date; OverflowError after 9999-12-31.
  PyObject* date(const std::vector<std::int32_t>& days, std::size_t i) const {
    if (data_.null_dates != 0 && !bit(data_.date_validity, i)) return Py_NewRef(Py_None);
    const std::optional<CalendarDate> day = CalendarDate::from_day_number(days[i]);
    if (!day) {  // cannot happen: only days the calendar holds are stored
      PyErr_SetString(PyExc_OverflowError, "date value out of range");
      return nullptr;
    }
    return make_date(day->ymd());
  }

  // The cached str of `names[index]`, made at its first use.
  template <std::size_t N>
  static PyObject* name(std::array<PyRef, N>& cache, const std::string_view (&names)[N], std::int8_t index) {
    // The result is a borrowed reference that the cache keeps alive. If the string cannot be made,
    // the slot stays empty and null is returned with the exception set.
    PyRef& slot = cache[static_cast<std::size_t>(index)];
    if (!slot) {
      const std::string_view text = names[static_cast<std::size_t>(index)];
      slot = PyRef::steal(PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    }
    return slot.get();
  }

  // Element `i`'s value of a field of the struct.
  PyRef value(arrow::FieldValues values, std::size_t i) {
    // Numbers and dates are new objects, whose reference is taken over; kind and grain names
    // belong to the caches and are borrowed from them.
    switch (values) {
      case arrow::FieldValues::Start: return PyRef::steal(PyLong_FromLongLong(data_.starts[i]));
      case arrow::FieldValues::End: return PyRef::steal(PyLong_FromLongLong(data_.ends[i]));
      case arrow::FieldValues::Kind: return PyRef::borrow(name(kinds_, kDayExprKinds, data_.kinds[i]));
      case arrow::FieldValues::Date: return PyRef::steal(date(data_.dates, i));
      case arrow::FieldValues::Last: return PyRef::steal(date(data_.lasts, i));
      case arrow::FieldValues::Grain: return PyRef::borrow(name(grains_, kGrainNames, data_.grains[i]));
    }
    return PyRef();
  }

  PyObject* span(std::size_t i) {
    // Checking the first key is enough although the loop can fail halfway: a failure returns null
    // through row to its caller, and the maker is not used again.
    if (!keys_[0]) {
      for (std::size_t k = 0; k < keys_.size(); ++k) {
        const std::string_view key = arrow::kSpanFields[k].name;
        keys_[k] = PyRef::steal(PyUnicode_FromStringAndSize(key.data(), static_cast<Py_ssize_t>(key.size())));
        if (!keys_[k]) return nullptr;
        // Interning may swap the string for an equal one that already exists and adjust the
        // references to match, so ownership is given up before the call and taken back from
        // whatever pointer results.
        PyObject* interned = keys_[k].release();
        PyUnicode_InternInPlace(&interned);
        keys_[k] = PyRef::steal(interned);
      }
    }
    PyRef dict = PyRef::steal(PyDict_New());
    if (!dict) return nullptr;
    // Each value made only once the one before it is in: none is made with
    // an exception pending.
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      // PyDict_SetItem adds its own references, so the cached key remains usable for the next span
      // and `field` drops its reference at the end of each pass.
      const PyRef field = value(arrow::kSpanFields[k].values, i);
      if (!field || PyDict_SetItem(dict.get(), keys_[k].get(), field.get()) != 0) return nullptr;
    }
    return dict.release();
  }

  const ColumnData& data_;
  // The three caches take their sizes from the tables they mirror, so a field, kind or grain added
  // there gets a slot here.
  std::array<PyRef, std::size(arrow::kSpanFields)> keys_;
  std::array<PyRef, std::size(kDayExprKinds)> kinds_;
  std::array<PyRef, std::size(kGrainNames)> grains_;
};

// Rows `start`, `start + step`, ... (`count` of them) as a list.
PyObject* rows(const ColumnData& data, Py_ssize_t start, Py_ssize_t step, Py_ssize_t count) {
  // One maker serves the whole list, so rows share the cached key and name strings.
  RowMaker maker(data);
  PyRef list = PyRef::steal(PyList_New(count));
  if (!list) return nullptr;
  for (Py_ssize_t i = 0; i < count; ++i) {
    // `step` may be negative: reversing a column of 3 rows arrives as start 2, step -1, count 3,
    // and reads rows 2, 1, 0.
    PyObject* row = maker.row(start + i * step);
    if (row == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), i, row);  // steals `row`
  }
  return list.release();
}

PyObject* to_pylist(PyObject* self, PyObject*) {
  return guarded([&]() -> PyObject* {
    const ColumnData& data = *as_column(self)->data;
    return rows(data, 0, 1, static_cast<Py_ssize_t>(data.length));
  });
}

// self[i], with `i` already counted from the end when negative.
PyObject* item(PyObject* self, Py_ssize_t i) {
  return guarded([&]() -> PyObject* {
    const ColumnData& data = *as_column(self)->data;
    // This also ends iteration: the sequence iterator asks for 0, 1, 2 and so on until it gets
    // IndexError. An index still negative after the length was added is out of range too: -4 on 3
    // rows arrives as -1.
    if (i < 0 || i >= data.length) {
      PyErr_SetString(PyExc_IndexError, "Column index out of range");
      return nullptr;
    }
    return RowMaker(data).row(i);
  });
}

PyObject* subscript(PyObject* self, PyObject* key) {
  const Py_ssize_t length = static_cast<Py_ssize_t>(as_column(self)->data->length);
  if (PyIndex_Check(key)) {
    // An integer too large for Py_ssize_t raises IndexError, like any other index out of range.
    // Since -1 is also a valid index, the pending exception tells the two apart.
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) return nullptr;
    return item(self, i < 0 ? i + length : i);
  }
  if (PySlice_Check(key)) {
    Py_ssize_t start = 0;
    Py_ssize_t stop = 0;
    Py_ssize_t step = 0;
    // Unpacking refuses a step of zero with ValueError. It may run a bound's __index__ method, but
    // the length read above still holds, since the column's data is const.
    if (PySlice_Unpack(key, &start, &stop, &step) < 0) return nullptr;
    // Clips the bounds to the column and counts the rows selected. For [1:10:2] on 5 rows, stop
    // becomes 5 and the count 2, giving rows 1 and 3. The count replaces `stop` from here on.
    const Py_ssize_t count = PySlice_AdjustIndices(length, &start, &stop, step);
    return guarded([&]() -> PyObject* { return rows(*as_column(self)->data, start, step, count); });
  }
  PyErr_Format(PyExc_TypeError, "Column indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
  return nullptr;
}

// iter(self): the rows one by one, each made when it is reached.
PyObject* iterate(PyObject* self) { return PySeqIter_New(self); }

// Imports `name` for `method`; an ImportError says what to install.
PyRef import_for(const char* method, const char* name) {
  PyRef module = PyRef::steal(PyImport_ImportModule(name));
  // Errors other than ImportError pass through unchanged, with `module` null.
  if (module || !PyErr_ExceptionMatches(PyExc_ImportError)) return module;
  // Taking the exception out clears the error state, so the new ImportError can be formatted and
  // then taken out as an object in its turn. The first error is attached as its cause, so a
  // traceback still shows why the import failed.
  PyObject* cause = PyErr_GetRaisedException();
  PyErr_Format(PyExc_ImportError, "Column.%s() needs %s, which cannot be imported: pip install %s", method, name, name);
  PyObject* raised = PyErr_GetRaisedException();
  PyException_SetContext(raised, Py_NewRef(cause));  // each steals a reference
  PyException_SetCause(raised, cause);
  PyErr_SetRaisedException(raised);
  return module;
}

PyObject* to_pyarrow(PyObject* self, PyObject*) {
  PyRef pyarrow = import_for("to_pyarrow", "pyarrow");
  if (!pyarrow) return nullptr;
  // The column is passed as it is; pyarrow.array finds the Arrow capsule methods on it.
  PyRef array = PyRef::steal(PyObject_GetAttrString(pyarrow.get(), "array"));
  return array ? PyObject_CallOneArg(array.get(), self) : nullptr;
}

PyObject* to_polars(PyObject* self, PyObject*) {
  PyRef polars = import_for("to_polars", "polars");
  if (!polars) return nullptr;
  PyRef series = PyRef::steal(PyObject_GetAttrString(polars.get(), "Series"));
  if (!series) return nullptr;
  PyRef empty = PyRef::steal(PyTuple_New(0));
  // polars.Series has its name as first positional parameter, so the column goes in by keyword,
  // with an empty tuple of positional arguments.
  PyRef keywords = PyRef::steal(Py_BuildValue("{sO}", "values", self));
  if (!empty || !keywords) return nullptr;
  return PyObject_Call(series.get(), empty.get(), keywords.get());
}

PyObject* get_invalid_rows(PyObject* self, void*) {
  return guarded([&]() -> PyObject* {
    const std::vector<std::int64_t>& invalid = as_column(self)->data->invalid_rows;
    // Each access builds a new list, so a caller who changes it does not alter the column.
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(invalid.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < invalid.size(); ++i) {
      PyObject* index = PyLong_FromLongLong(invalid[i]);
      if (index == nullptr) return nullptr;
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), index);  // steals `index`
    }
    return list.release();
  });
}

PyObject* get_null_count(PyObject* self, void*) {
  return PyLong_FromLongLong(static_cast<long long>(as_column(self)->data->null_rows));
}

// The null setters make both attributes read-only. This table and the one of methods must be
// static, because the type's descriptors keep pointers to their entries.
PyGetSetDef g_getset[] = {
    {"null_count", get_null_count, nullptr, "The number of null rows, invalid rows made null included.", nullptr},
    {"invalid_rows", get_invalid_rows, nullptr,
     "The indices of the rows that errors='null' made null, in order; [] when none.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The two functions that take keywords have three parameters, one more than PyCFunction.
// METH_KEYWORDS makes the interpreter call them with all three; flag and signature must change
// together.
PyMethodDef g_methods[] = {
    {"__arrow_c_array__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(export_c_array)),
     METH_VARARGS | METH_KEYWORDS,
     "__arrow_c_array__($self, requested_schema=None)\n--\n\n"
     "The column as a pair of capsules, 'arrow_schema' and 'arrow_array', sharing its buffers."},
    {"__arrow_c_stream__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(export_c_stream)),
     METH_VARARGS | METH_KEYWORDS,
     "__arrow_c_stream__($self, requested_schema=None)\n--\n\n"
     "The column as an 'arrow_array_stream' capsule of one array, sharing its buffers."},
    {"__arrow_c_schema__", export_c_schema, METH_NOARGS,
     "__arrow_c_schema__($self)\n--\n\nThe column's Arrow type as an 'arrow_schema' capsule."},
    {"to_pylist", to_pylist, METH_NOARGS,
     "to_pylist($self)\n--\n\n"
     "The rows as Python objects, with no Arrow library: None for a null row, else a list of its\n"
     "datetime.date (None for a null date) or, for spans_column, of dicts with the keys start, end,\n"
     "kind, date, last and grain. OverflowError for a date after 9999-12-31, as pyarrow gives."},
    {"to_pyarrow", to_pyarrow, METH_NOARGS,
     "to_pyarrow($self)\n--\n\npyarrow.array(self), sharing its buffers; imports pyarrow."},
    {"to_polars", to_polars, METH_NOARGS, "to_polars($self)\n--\n\npolars.Series(values=self); imports polars."},
    {nullptr, nullptr, 0, nullptr},
};

// Square brackets go through the mapping slot, which handles slices; the sequence slot serves
// PySequence_GetItem and with it iteration. That call adds the length to a negative index itself,
// since sq_length is set, so `item` must not add it again.
PyType_Slot g_slots[] = {
    {Py_tp_doc, const_cast<char*>("Days found in a column of texts, as Arrow data: pass it to pyarrow.array(), "
                                  "polars.Series() or any reader of the Arrow PyCapsule interface.")},
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_repr, reinterpret_cast<void*>(repr)},
    {Py_mp_length, reinterpret_cast<void*>(length)},
    {Py_mp_subscript, reinterpret_cast<void*>(subscript)},
    {Py_sq_length, reinterpret_cast<void*>(length)},
    {Py_sq_item, reinterpret_cast<void*>(item)},
    {Py_tp_iter, reinterpret_cast<void*>(iterate)},
    {Py_tp_getset, g_getset},
    {Py_tp_methods, g_methods},
    {0, nullptr},
};

// Without the base type flag the class cannot be subclassed, so instances have exactly the
// PyColumn layout. It does not take part in cycle collection, so `dealloc` has nothing to untrack.
PyType_Spec g_spec = {
    "datafala_spans.Column",
    static_cast<int>(sizeof(PyColumn)),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE,
    g_slots,
};

}  // namespace

// Returns a borrowed reference. After a failure the pointer is still null, so the next call tries
// again.
PyTypeObject* column_type() {
  if (g_column_type == nullptr) {
    g_column_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_spec));
    if (g_column_type == nullptr && !PyErr_Occurred()) PyErr_NoMemory();
  }
  return g_column_type;
}

PyObject* new_column(std::shared_ptr<const ColumnData> data) {
  PyColumn* column = PyObject_New(PyColumn, g_column_type);
  if (column == nullptr) return nullptr;
  // PyObject_New sets up the header but runs no C++ constructor, so the member is constructed in
  // place; assigning to it would treat uninitialised bytes as a live shared pointer. Moving a
  // shared pointer cannot throw, so no half-built object is left.
  std::construct_at(&column->data, std::move(data));
  return reinterpret_cast<PyObject*>(column);
}

}  // namespace datafala::python
