// column_inputs.h: the Arrow columns a call reads, moved out of their
// producers and checked before any row is read.
//
// A producer's structs are only pointers and counts: every buffer, offset
// and length is checked here against what the type needs and what memory
// can hold, and each row's bytes against its chunk's offsets or views,
// before the scan reads them. A failure is a ColumnError, which the module
// raises; nothing here touches the interpreter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "arrow_abi.h"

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

// How type_name writes a type: for an error message, short ("date32",
// "list<...>", "dictionary<values=string, indices=int32>"), or as pyarrow
// prints it, with each field's name and nullability ("list<item:
// date32[day]>", "struct<start: int64 not null>", "dictionary<values=string,
// indices=int8, ordered=0>").
enum class TypeStyle { Message, PyArrow };

// A readable name of an Arrow type: "int64", "date32",
// "timestamp[us, tz=UTC]", "list<...>", "dictionary<values=string,
// indices=int32>"; the format string itself for a type not listed.
std::string type_name(const ArrowSchema& schema, TypeStyle style = TypeStyle::Message);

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
std::optional<ColumnError> text_layout(const char* parameter, const ArrowSchema& schema, TextColumn::Layout& layout);

// The reference date of each row as a day number (days since 1970-01-01);
// kNullDay for a null row.
struct References {
  static constexpr std::int64_t kNullDay = INT64_MIN;
  std::optional<std::int64_t> single;  // one date for every row
  std::vector<std::int64_t> days;      // otherwise one per row
};

// Reads a date32, date64 or timestamp column into `out.days`. A timestamp counts as its date in its own zone: naive,
// UTC or a fixed offset ("+03:00"); a named zone is refused (TypeError), as is any other type.
std::optional<ColumnError> read_references(const char* parameter, const ImportedColumn& column, References& out);

// Checks the structure of a chunk of texts: its buffers, offset and length.
std::optional<ColumnError> check_text_chunk(const char* parameter, TextColumn::Layout layout, const ArrowArray& chunk);

// Once `texts.column` is selected: checks its type (text_layout) and each
// chunk (check_text_chunk), and sets `layout` and `length`, the rows in all.
std::optional<ColumnError> check_texts(const char* parameter, TextColumn& texts);

// A ValueError "argument '<parameter>': malformed Arrow array: <what>".
ColumnError malformed(const char* parameter, std::string_view what);

// Whether row `row` of a chunk (counted from its offset) is not null.
bool row_valid(const ArrowArray& chunk, std::int64_t row);

// The bytes of row `row` of a chunk of texts that check_text_chunk passed,
// checked against the chunk's offsets (which must not decrease) or views;
// none when malformed.
std::optional<std::string_view> row_text(TextColumn::Layout layout, const ArrowArray& chunk, std::int64_t row);

// The first byte of `text` that is not part of well-formed UTF-8, or none.
std::optional<std::size_t> first_invalid_byte(std::string_view text);

}  // namespace datafala::arrow
