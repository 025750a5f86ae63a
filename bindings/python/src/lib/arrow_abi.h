// arrow_abi.h: the three structs through which Arrow libraries hand columns
// to each other in one process, with the meaning of their fields.
//
// The layout is a stable ABI that every Arrow implementation (pyarrow,
// Polars, DuckDB, ...) shares, so a module that declares it itself needs no
// Arrow library. In Python these structs travel inside capsules named
// "arrow_schema", "arrow_array" and "arrow_array_stream", returned by an
// object's __arrow_c_schema__, __arrow_c_array__ and __arrow_c_stream__.
//
// Ownership: whoever holds a struct whose `release` is not null must call
// `release` on it exactly once, which frees what the producer keeps for it
// and sets `release` to null. A struct is moved by copying its bytes and
// setting the source's `release` to null.
#pragma once

#include <cstdint>

namespace datafala::arrow {

// The type of a column, as a format string ("u" a string array with 32-bit
// offsets, "tdD" days since the epoch as int32, "+l" a list, ...), with its
// children for nested types.
struct ArrowSchema {
  const char* format;
  const char* name;
  const char* metadata;
  std::int64_t flags;
  std::int64_t n_children;
  ArrowSchema** children;
  ArrowSchema* dictionary;
  void (*release)(ArrowSchema*);
  void* private_data;
};

// Schema flags.
inline constexpr std::int64_t kFlagDictionaryOrdered = 1;
inline constexpr std::int64_t kFlagNullable = 2;
inline constexpr std::int64_t kFlagMapKeysSorted = 4;

// The data of a column: `length` rows starting `offset` rows into the
// buffers. Buffer 0 of most types is the validity bitmap (bit i, least
// significant first, set when row i is not null), null when no row is
// null; the others depend on the type.
struct ArrowArray {
  std::int64_t length;
  std::int64_t null_count;  // -1 when not computed
  std::int64_t offset;
  std::int64_t n_buffers;
  std::int64_t n_children;
  const void** buffers;
  ArrowArray** children;
  ArrowArray* dictionary;
  void (*release)(ArrowArray*);
  void* private_data;
};

// A sequence of arrays of one schema. Each callback returns 0 or an errno
// value; get_next gives an array whose `release` is null at the end.
struct ArrowArrayStream {
  int (*get_schema)(ArrowArrayStream*, ArrowSchema* out);
  int (*get_next)(ArrowArrayStream*, ArrowArray* out);
  const char* (*get_last_error)(ArrowArrayStream*);
  void (*release)(ArrowArrayStream*);
  void* private_data;
};

// The names of the capsules that carry each struct in Python.
inline constexpr const char* kSchemaCapsule = "arrow_schema";
inline constexpr const char* kArrayCapsule = "arrow_array";
inline constexpr const char* kStreamCapsule = "arrow_array_stream";

}  // namespace datafala::arrow
