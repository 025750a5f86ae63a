// column_outputs.h: the day phrases of a whole Arrow column of texts at once.
//
// A batch crosses into C++ once: the texts are read in place from the
// producer's buffers, every row is scanned and resolved here, and the
// result is built as Arrow data that the consumer takes without a copy: for
// dates, a list of each row's days in text order; for spans, a list of a
// struct a phrase, whose fields output_fields.h gives.
//
// A row is null where its text or its reference is null; a date is null for
// an occurrence the month lacks, or a day past what CalendarDate (and so
// date32) holds. `start` and `end` count characters, as Span does. A
// phrase's date is its first day, as resolve gives it; a span's `last` is
// its last day, equal to `date` for a single day and null where `date` is,
// and `grain` one of kGrainNames. (A span's two days come from one
// resolve_period, so a period that ends past what CalendarDate holds has
// neither.)
//
// Nothing here touches the interpreter: the scan runs with the interpreter
// lock released, and a failure comes back as a ColumnError that the module
// raises.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "arrow_abi.h"
#include "column_inputs.h"
#include "lib/day_grammar.h"
#include "lib/locale_parser.h"

namespace datafala::arrow {

enum class ColumnKind { Dates, Spans };

// A finished column: what the exported Arrow arrays point into. Immutable,
// shared by every export, freed with the last of them.
struct ColumnData {
  ColumnKind kind = ColumnKind::Dates;
  std::int64_t length = 0;
  std::int64_t null_rows = 0;
  std::vector<std::uint8_t> row_validity;  // bitmap; unused when null_rows == 0
  std::vector<std::int32_t> offsets;       // length + 1 list offsets into the elements
  std::vector<std::int32_t> dates;
  std::vector<std::uint8_t> date_validity;  // bitmap; unused when null_dates == 0
  std::int64_t null_dates = 0;
  std::vector<std::int64_t> starts;  // Spans only
  std::vector<std::int64_t> ends;
  std::vector<std::int8_t> kinds;          // index into kDayExprKinds
  std::vector<std::int32_t> lasts;         // valid where `dates` is
  std::vector<std::int8_t> grains;         // index into kGrainNames
  std::vector<std::int64_t> invalid_rows;  // rows made null by RowErrors::Null, ascending
};

struct Grammars {
  const DayGrammar* everyday = nullptr;  // the one used when set
  const LocaleParser* exact = nullptr;
};

// What an invalid row does: fail the column, or become a null row, its
// index kept in ColumnData::invalid_rows.
enum class RowErrors { Raise, Null };

// Scans and resolves every row. Invalid UTF-8 in a text is a ValueError
// naming the row; so is a reference day that CalendarDate cannot hold
// (with RowErrors::Null, a null row instead). A malformed array fails the
// column either way. May throw std::bad_alloc.
std::optional<ColumnError> build_column(ColumnKind kind, const TextColumn& texts, const References& references,
                                        const Grammars& grammars, bool whole_words, ColumnData& out,
                                        RowErrors errors = RowErrors::Raise);

// The Arrow type of a column of `kind`, and its data, as new structs that
// the caller (or whoever it hands them to) releases. May throw
// std::bad_alloc, leaving `out` untouched.
void export_schema(ColumnKind kind, ArrowSchema* out);
void export_array(const std::shared_ptr<const ColumnData>& data, ArrowArray* out);
// A stream of one array: the column.
void export_stream(const std::shared_ptr<const ColumnData>& data, ArrowArrayStream* out);

}  // namespace datafala::arrow
