#include "date_capi.h"

// <datetime.h> declares `static PyDateTime_CAPI* PyDateTimeAPI` in every
// file that includes it: this is the only one, and that variable is the
// once-set table of the date interface.
#include <datetime.h>

#include "args.h"

namespace datafala::python {
namespace {

// The date interface, importing it at the first call. Null with an
// exception set when the capsule cannot be imported.
const PyDateTime_CAPI* date_capi() {
  if (PyDateTimeAPI == nullptr) {
    // Imports the datetime module and returns the capsule's pointer.
    PyDateTimeAPI = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
  }
  return PyDateTimeAPI;
}

}  // namespace

bool convert_date(const char* parameter, PyObject* object, std::optional<CalendarDate>& out) {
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
  out = CalendarDate::from_ymd(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  if (!out) {
    PyErr_SetString(PyExc_ValueError, "invalid or out-of-range date");
    return false;
  }
  return true;
}

PyObject* make_date(CalendarDate date) {
  const PyDateTime_CAPI* capi = date_capi();
  if (capi == nullptr) return nullptr;
  const YearMonthDay ymd = date.ymd();
  if (ymd.year < 1 || ymd.year > 9999) {
    PyErr_SetString(PyExc_OverflowError, "date value out of range");
    return nullptr;
  }
  // New reference; exactly datetime.date, never a subclass.
  return capi->Date_FromDate(ymd.year, static_cast<int>(ymd.month), static_cast<int>(ymd.day),
                             capi->DateType);
}

}  // namespace datafala::python
