// columns.h: the day phrases of a whole Arrow column of texts at once.
//
// A batch crosses into C++ once: the texts are read in place from the
// producer's buffers, every row is scanned and resolved here, and the
// result is built as Arrow data that the consumer takes without a copy:
//
//   dates: list<date32>                  each row's days, in text order
//   spans: list<struct<start: int64, end: int64,
//                      kind: dictionary<int8, string>, date: date32,
//                      last: date32, grain: dictionary<int8, string>>>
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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arrow_abi.h"
#include "lib/day_grammar.h"
#include "lib/locale_parser.h"

namespace datafala::arrow {

// A struct received from a producer, released exactly once: by reset() or
// by the destructor.
template <class Struct>
class Owned {
 public:
  Owned() = default;
  ~Owned() { reset(); }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  Owned(Owned&& other) noexcept : value_(other.value_) { other.value_.release = nullptr; }
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset();
      value_ = other.value_;
      other.value_.release = nullptr;
    }
    return *this;
  }

  // Moves the struct out of `source` (a capsule's), which is left released.
  static Owned take(Struct* source) {
    Owned owned;
    std::memcpy(&owned.value_, source, sizeof(Struct));
    source->release = nullptr;
    return owned;
  }

  void reset() {
    if (value_.release != nullptr) value_.release(&value_);  // sets release to null
    value_.release = nullptr;
  }

  bool released() const { return value_.release == nullptr; }
  Struct* get() { return &value_; }
  const Struct* get() const { return &value_; }
  const Struct* operator->() const { return &value_; }

 private:
  Struct value_{};
};

enum class ErrorKind { Type, Value, Overflow };

struct ColumnError {
  ErrorKind kind;
  std::string message;
};

// A readable name of an Arrow type: "int64", "date32",
// "timestamp[us, tz=UTC]", "list<...>", "dictionary<values=string,
// indices=int32>"; the format string itself for a type not listed.
std::string type_name(const ArrowSchema& schema);

// A column moved out of a producer's capsules: its structs, released with
// it, and the arrays to read, views into them whose `release` is null:
// each chunk itself or, for a table of one column (a struct array of one
// field, as a record batch or a DuckDB result gives), that field.
struct ImportedColumn {
  Owned<ArrowSchema> schema;
  std::vector<Owned<ArrowArray>> chunks;
  const ArrowSchema* type = nullptr;
  std::vector<ArrowArray> arrays;
};

// Sets `type` and `arrays` once `schema` and `chunks` are in.
std::optional<ColumnError> select_column(const char* parameter, ImportedColumn& column);

// A column of texts, in one or more chunks, each of `layout`.
struct TextColumn {
  enum class Layout { String, LargeString, StringView };
  Layout layout = Layout::String;
  ImportedColumn column;
  std::int64_t length = 0;
};

// Checks that `schema` is a string, large_string or string_view type and
// sets `layout`; a TypeError naming the type otherwise. `parameter` names
// the argument in the message.
std::optional<ColumnError> text_layout(const char* parameter, const ArrowSchema& schema,
                                       TextColumn::Layout& layout);

// The reference date of each row as a day number (days since 1970-01-01);
// kNullDay for a null row.
struct References {
  static constexpr std::int64_t kNullDay = INT64_MIN;
  std::optional<std::int64_t> single;  // one date for every row
  std::vector<std::int64_t> days;      // otherwise one per row
};

// Reads a date32, date64 or timestamp column into `out.days`. A timestamp counts as its date in its own zone: naive, UTC or
// a fixed offset ("+03:00"); a named zone is refused (TypeError), as is any
// other type.
std::optional<ColumnError> read_references(const char* parameter, const ImportedColumn& column,
                                           References& out);

// Checks the structure of a chunk of texts: its buffers, offset and length.
std::optional<ColumnError> check_text_chunk(const char* parameter, TextColumn::Layout layout,
                                            const ArrowArray& chunk);

// Once `texts.column` is selected: checks its type (text_layout) and each
// chunk (check_text_chunk), and sets `layout` and `length`, the rows in all.
std::optional<ColumnError> check_texts(const char* parameter, TextColumn& texts);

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
  std::vector<std::int8_t> kinds;  // index into kDayExprKinds
  std::vector<std::int32_t> lasts;  // valid where `dates` is
  std::vector<std::int8_t> grains;  // index into kGrainNames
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
