#include "date_capi.h"

// <datetime.h> declares `static PyDateTime_CAPI* PyDateTimeAPI` in every
// file that includes it: this is the only one, and that variable is the
// once-set table of the date interface.
#include <datetime.h>

#include "args.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

// The date interface, importing it at the first call. Null with an
// exception set when it cannot be had.
//
// This is what PyCapsule_Import("datetime.datetime_CAPI") does, step by
// step: PyCapsule_Import reports every failure of the import as ImportError,
// a MemoryError included, where the steps below let the error through.
const PyDateTime_CAPI* date_capi() {
  if (PyDateTimeAPI == nullptr) {
    PyRef module = PyRef::steal(PyImport_ImportModule("datetime"));
    if (!module) return nullptr;
    PyRef capsule = PyRef::steal(PyObject_GetAttrString(module.get(), "datetime_CAPI"));
    if (!capsule) return nullptr;
    // Checks that this is the capsule of that name (ValueError otherwise).
    PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(PyCapsule_GetPointer(capsule.get(), PyDateTime_CAPSULE_NAME));
  }
  return PyDateTimeAPI;
}

}  // namespace

bool convert_date(const char* parameter, PyObject* object, std::optional<CalendarDate>& out, YearMonthDay& fields) {
  const PyDateTime_CAPI* capi = date_capi();
  if (capi == nullptr) return false;
  if (!PyObject_TypeCheck(object, capi->DateType)) {
    set_wrong_type(object, "date");
    prefix_type_error(parameter);
    return false;
  }
  // The object's own date fields; a datetime.datetime shares their layout.
  const int year = PyDateTime_GET_YEAR(object);
  const int month = PyDateTime_GET_MONTH(object);
  const int day = PyDateTime_GET_DAY(object);
  fields = {year, static_cast<unsigned>(month), static_cast<unsigned>(day)};
  out = CalendarDate::from_ymd(fields.year, fields.month, fields.day);
  if (!out) {
    PyErr_SetString(PyExc_ValueError, "invalid or out-of-range date");
    return false;
  }
  return true;
}

bool is_date(PyObject* object, bool& out) {
  const PyDateTime_CAPI* capi = date_capi();
  if (capi == nullptr) return false;
  out = PyObject_TypeCheck(object, capi->DateType);
  return true;
}

PyObject* make_date(YearMonthDay ymd) {
  const PyDateTime_CAPI* capi = date_capi();
  if (capi == nullptr) return nullptr;
  if (ymd.year < 1 || ymd.year > 9999) {
    PyErr_SetString(PyExc_OverflowError, "date value out of range");
    return nullptr;
  }
  // New reference; exactly datetime.date, never a subclass.
  return capi->Date_FromDate(ymd.year, static_cast<int>(ymd.month), static_cast<int>(ymd.day), capi->DateType);
}

}  // namespace datafala::python
