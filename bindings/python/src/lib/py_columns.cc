/*
 * Builds a Column from a column of texts and their reference dates, for two Python calls that
 * differ only in the ColumnKind and signature they pass. Both go through column_call, which owns
 * the imported inputs and turns C++ exceptions into Python ones, to run_column_call, which does
 * the work. Arguments are checked first, then the inputs are imported, scanned with the
 * interpreter lock released, and the result wrapped.
 */
#include "py_columns.h"

#include <array>
#include <exception>
#include <memory>
#include <optional>

#include "args.h"
#include "column_outputs.h"
#include "entry_guard.h"
#include "lib/datafala.h"
#include "locales/get_locale.h"
#include "py_column_import.h"
#include "py_column_type.h"

namespace datafala::python {
namespace {

using arrow::ColumnData;
using arrow::ColumnError;
using arrow::ColumnKind;

// ---- The calls -------------------------------------------------------------

constexpr Signature<5> kDatesColumn{"dates_column", {"texts", "references", "grammar", "whole_words", "errors"}, 2};
constexpr Signature<5> kSpansColumn{"spans_column", {"texts", "references", "grammar", "whole_words", "errors"}, 2};

// What a call moved out of the producers' capsules.
struct Inputs {
  arrow::TextColumn texts;
  arrow::ImportedColumn reference_column;
  arrow::References references;
};

PyObject* run_column_call(ColumnKind kind, const Signature<5>& signature, PyObject* const* args, Py_ssize_t nargsf,
                          PyObject* kwnames, Inputs& inputs) {
  std::array<PyObject*, 5> arguments{};  // borrowed from the caller's vector
  if (!parse_arguments(signature, args, nargsf, kwnames, arguments)) return nullptr;
  bool everyday = true;
  bool whole_words = true;
  bool null_rows = false;
  // A null slot is an omitted option, which keeps its default above; the first two arguments are
  // used without such a check.
  if (arguments[2] != nullptr && !convert_grammar(arguments[2], everyday)) return nullptr;
  if (arguments[3] != nullptr && !convert_flag("whole_words", arguments[3], whole_words)) return nullptr;
  if (arguments[4] != nullptr && !convert_errors(arguments[4], null_rows)) return nullptr;
  // new_column needs the class to exist, so a failure here ends the call before anything is
  // imported or scanned.
  if (column_type() == nullptr) return nullptr;
  arrow::Grammars grammars;
  if (everyday) {
    grammars.everyday = get_everyday_locale("pt-BR");
  } else {
    grammars.exact = get_locale("pt-BR");
  }
  // References are imported only if the texts were, so a failure can leave `inputs` half filled;
  // the caller releases it.
  if (!import_texts(arguments[0], inputs.texts) ||
      !import_references(arguments[1], inputs.reference_column, inputs.references)) {
    return nullptr;
  }
  auto data = std::make_shared<ColumnData>();
  // Declared outside the macros below, which open and close a block of their own.
  std::optional<ColumnError> error;
  std::exception_ptr escaped;
  // The scan reads only the producers' buffers and writes only `data`. An
  // exception waits for the lock to be taken back, and then goes on to the
  // entry guard, which turns it into a Python exception.
  Py_BEGIN_ALLOW_THREADS
  try {
    error = arrow::build_column(kind, inputs.texts, inputs.references, grammars, whole_words, *data,
                                null_rows ? arrow::RowErrors::Null : arrow::RowErrors::Raise);
  } catch (...) {
    escaped = std::current_exception();
  }
  // The lock is held again from here, as raising an error and creating the Column require.
  Py_END_ALLOW_THREADS
  if (escaped) std::rethrow_exception(escaped);
  if (error) {
    raise(*error);
    return nullptr;
  }
  return new_column(std::move(data));
}

PyObject* column_call(ColumnKind kind, const Signature<5>& signature, PyObject* const* args, Py_ssize_t nargsf,
                      PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    // Owned here, not in run_column_call, so that its early returns still reach the release below.
    Inputs inputs;
    PyObject* result = run_column_call(kind, signature, args, nargsf, kwnames, inputs);
    release_keeping_error(inputs);  // each producer's structs, exactly once
    return result;
  });
}

}  // namespace

PyObject* dates_column(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return column_call(ColumnKind::Dates, kDatesColumn, args, nargsf, kwnames);
}

PyObject* spans_column(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return column_call(ColumnKind::Spans, kSpansColumn, args, nargsf, kwnames);
}

}  // namespace datafala::python
