// output_fields.h: the Arrow type of the columns that dates_column and
// spans_column return, field by field.
//
//   dates: list<item: kDateItem>
//   spans: list<item: struct<kSpanFields...> not null>
//
// These tables are the one statement of that type: the exported schema is
// made from them, the exported array's children are built in their order,
// a Row's dict takes its keys from them, and the Column's repr prints the
// type the schema gives. The README and the stubs are held to what the
// module exports by the tests.
#pragma once

#include <cstdint>
#include <string_view>

#include "arrow_formats.h"

namespace datafala::arrow {

// How a field's values are stored in ColumnData and exported.
enum class Storage {
  Int64,   // int64
  Date32,  // int32 days since 1970-01-01
  Names,   // dictionary<values=string, indices=int8>: an index into a table of names
};

template <Storage storage>
struct StoredValue;
template <>
struct StoredValue<Storage::Int64> {
  using type = std::int64_t;
};
template <>
struct StoredValue<Storage::Date32> {
  using type = std::int32_t;
};
template <>
struct StoredValue<Storage::Names> {
  using type = std::int8_t;
};

// The format of a field's schema; a Names field's dictionary holds strings.
constexpr std::string_view format_of(Storage storage) {
  switch (storage) {
    case Storage::Int64: return formats::kInt64;
    case Storage::Date32: return formats::kDate32;
    case Storage::Names: return formats::kInt8;
  }
  return {};
}

// What a field holds, which picks its values out of ColumnData.
enum class FieldValues { Date, Start, End, Kind, Last, Grain };

struct OutputField {
  std::string_view name;
  Storage storage;
  // A nullable field is null exactly where the phrase has no date, so all
  // of them share the dates' validity bitmap.
  bool nullable;
  FieldValues values;
};

// The name of a list's element, as Arrow writers give it.
inline constexpr std::string_view kListItem = "item";

inline constexpr OutputField kDateItem{kListItem, Storage::Date32, true, FieldValues::Date};

inline constexpr OutputField kSpanFields[] = {
    {"start", Storage::Int64, false, FieldValues::Start}, {"end", Storage::Int64, false, FieldValues::End},
    {"kind", Storage::Names, false, FieldValues::Kind},   {"date", Storage::Date32, true, FieldValues::Date},
    {"last", Storage::Date32, true, FieldValues::Last},   {"grain", Storage::Names, false, FieldValues::Grain},
};

}  // namespace datafala::arrow
