// records.h: the records of datafala-find, written in C++.
//
//   _find_records(text, own_start, own_end, head, first_line, first_column,
//                 reference, grammar, whole_words, csv)  -> (bytes, list[tuple[int, str]]) | None
//
// Scans `text` (a str, or bytes of UTF-8) and writes one record per phrase
// that starts in text[own_start:own_end] (offsets in the text's own units,
// characters or bytes; the rest is context, read but not reported), as
// json.dumps(..., ensure_ascii=False) and csv.writer with
// lineterminator="\n" write them, in UTF-8: a JSON Lines object when `csv`
// is None, else a CSV row, whose fields are quoted when they hold one of the
// characters of the str `csv` (which csv.writer quotes for depends on the
// Python version). `head` is what every record starts with (the file field
// and what follows it, already quoted by the caller, which knows the file
// name's own rules); `first_line` is the line of text[own_start],
// `first_column` its column. Lines end at line feeds, columns count
// characters from the start of the line. A phrase whose days fall outside
// the years 1 to 9999 gets no record: its line and text are listed in the
// second item instead, for the caller to report. Bytes that are not
// well-formed UTF-8 give None, for the caller to decode them its own way.
//
// The scan and the writing run without the interpreter's lock, so that
// threads scan chunks at once.
//
//   _line_breaks(data)  -> int
//
// data.count(b"\n") for bytes, a few times faster: the command counts the
// lines of every chunk before it hands the chunk on.
//
// Private functions of datafala_spans: the command is their one caller.
#pragma once

#include <Python.h>

namespace datafala::python {

PyObject* find_records(PyObject* module, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames);
PyObject* line_breaks(PyObject* module, PyObject* data);

}  // namespace datafala::python
