// date_capi.h: converting between datetime.date and CalendarDate.
//
// Goes through the interpreter's date interface, the capsule
// "datetime.datetime_CAPI", imported at the first conversion of the process
// (not at module import: `import datafala` alone does not import datetime)
// and kept for the life of the process.
#pragma once

#include <Python.h>

#include <optional>

#include "lib/calendar_date.h"

namespace datafala::python {

// Converts the argument `now`: a datetime.date or an instance of a subclass
// (datetime.datetime included; its time and zone are ignored). The fields
// are read from the object's date data, so Python-level overrides of
// year/month/day are not consulted. Wrong type: TypeError with the prefix
// "argument '<parameter>': "; fields that form no CalendarDate: ValueError.
// `fields` gets the date's fields as read from the object.
bool convert_date(const char* parameter, PyObject* object, std::optional<CalendarDate>& out, YearMonthDay& fields);

// Whether `object` is a datetime.date (or a subclass's instance); false with
// an exception set when the date interface cannot be had.
bool is_date(PyObject* object, bool& out);

// A new exact datetime.date of `fields`; OverflowError "date value out of
// range" when it lies outside the years 1 to 9999.
PyObject* make_date(YearMonthDay fields);

// Whether `date` has a datetime.date: years 1 to 9999, which make_date takes.
inline bool has_python_date(CalendarDate date) { return date.year() >= 1 && date.year() <= 9999; }

}  // namespace datafala::python
