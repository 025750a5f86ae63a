/*
 * Turns a column of texts and its reference days into flat vectors, one entry per phrase, and
 * lends those vectors to consumers through the Arrow C structs without copying them. build_column
 * must finish without an error first: it walks the chunks row by row, and add_phrases appends each
 * phrase's values while the list offsets mark where rows end. The export functions then wrap the
 * finished ColumnData. Each exported array holds its own share of that data through a node in
 * `private_data`, so arrays, children and streams can be released in any order.
 */
#include "column_outputs.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "arrow_formats.h"
#include "character_offsets.h"
#include "lib/datafala.h"
#include "output_fields.h"

namespace datafala::arrow {
namespace {

// Appends one bit to a bitmap of `count` bits.
void push_bit(std::vector<std::uint8_t>& bitmap, std::int64_t count, bool set) {
  // `count` is also the index of the new bit, so bits must be pushed in order without gaps. Bit 9
  // has 9 & 7 == 1: it opens no byte and lands in bit 1 of the second one. New bytes start at
  // zero, so an unset bit needs no write.
  if ((count & 7) == 0) bitmap.push_back(0);
  if (set) bitmap.back() = static_cast<std::uint8_t>(bitmap.back() | (1u << (count & 7)));
}

// The days of one row into `out`.
template <class Found>
void add_phrases(const std::vector<Found>& found, std::string_view text, CalendarDate now, ColumnData& out) {
  python::CharacterOffsets characters(text, false);
  for (const Found& phrase : found) {
    DayExpr expr;
    // The two grammars yield different span types. Only a PhraseSpan needs converting, and from
    // here on both are handled as a DayExpr.
    if constexpr (std::is_same_v<Found, PhraseSpan>) {
      expr = as_day_expr(phrase.expr);
    } else {
      expr = phrase.expr;
    }
    // A span needs both ends, which one resolution of the period gives; a
    // date alone is the period's first day, which resolve gives at less cost.
    std::optional<DatePeriod> days;
    if (out.kind == ColumnKind::Spans) {
      const PeriodResolution period = resolve_period(expr, now);
      // The result is tested at two levels, and a miss at either one leaves `days` empty, which
      // becomes a null date rather than an error.
      if (period && period->has_value()) days = **period;
    } else if (const Resolution resolved = resolve(expr, now); resolved && resolved->has_value()) {
      days = DatePeriod{**resolved, **resolved};
    }
    const bool has_date = days.has_value();
    const auto element = static_cast<std::int64_t>(out.dates.size());
    // A null date still takes a slot, so that all the vectors stay in step by element. The 0 is
    // only a filler: it is also the day number of 1970-01-01, and the validity bit alone tells
    // them apart.
    out.dates.push_back(has_date ? static_cast<std::int32_t>(days->first.day_number()) : 0);
    push_bit(out.date_validity, element, has_date);
    if (!has_date) ++out.null_dates;
    if (out.kind == ColumnKind::Spans) {
      out.starts.push_back(characters.at(phrase.start));
      out.ends.push_back(characters.at(phrase.end));
      // The stored number is the position of the alternative in DayExpr, so the order of
      // kDayExprKinds has to match the order of those alternatives.
      out.kinds.push_back(static_cast<std::int8_t>(expr.index()));
      // `lasts` has no bitmap of its own: it is null exactly where `dates` is and is exported with
      // the same validity bits.
      out.lasts.push_back(has_date ? static_cast<std::int32_t>(days->last.day_number()) : 0);
      out.grains.push_back(static_cast<std::int8_t>(grain_of(expr)));
    }
  }
}

// ---- Export ----------------------------------------------------------------

// A struct made here, released (when still live) and freed by the deleter.
template <class Struct>
struct ReleaseAndDelete {
  void operator()(Struct* s) const {
    // `release` is null in a struct that was never completed or whose contents were moved out.
    // Then only the struct's own memory is freed, and what it pointed to is left to its new owner.
    if (s->release != nullptr) s->release(s);
    delete s;
  }
};
using ExportedArray = std::unique_ptr<ArrowArray, ReleaseAndDelete<ArrowArray>>;
using ExportedSchema = std::unique_ptr<ArrowSchema, ReleaseAndDelete<ArrowSchema>>;

// What one exported array keeps alive: the column's data, its buffer and
// child pointer lists, and its children, each with a release of its own so
// that a consumer may move a child out and keep it alone.
struct ArrayNode {
  std::shared_ptr<const ColumnData> data;
  std::vector<const void*> buffers;
  std::vector<ExportedArray> children;
  // Arrow wants an array of plain pointers, so this repeats `children` without owning anything. It
  // lives in the node because the exported struct points into it.
  std::vector<ArrowArray*> child_pointers;
  ExportedArray dictionary;
};

// The release of a struct whose private data is a `Node` made here.
template <class Node, class Struct>
void release_node(Struct* exported) {
  // Deleting the node destroys its children and dictionary, whose deleters release them in turn,
  // and drops its share of the column data. A null `release` is how the Arrow C interface marks a
  // struct as released.
  delete static_cast<Node*>(exported->private_data);
  exported->release = nullptr;
}

// A buffer for zero elements still needs an address.
alignas(64) constexpr std::int64_t kNoElements[2] = {0, 0};

// An empty vector may return null from data(), for example in a column where no phrase was found.
const void* buffer_of(const void* data) { return data == nullptr ? kNoElements : data; }

// Takes over a node whose buffers, children and dictionary are already in place, since pointers
// into them are taken here. The node sits on the heap and keeps its address when ownership passes
// to `private_data`.
ExportedArray make_array(std::unique_ptr<ArrayNode> node, std::int64_t length, std::int64_t null_count) {
  ExportedArray array(new ArrowArray{});
  node->child_pointers.reserve(node->children.size());
  for (ExportedArray& child : node->children) node->child_pointers.push_back(child.get());
  array->length = length;
  array->null_count = null_count;
  array->offset = 0;
  array->n_buffers = static_cast<std::int64_t>(node->buffers.size());
  array->n_children = static_cast<std::int64_t>(node->children.size());
  array->buffers = node->buffers.data();
  array->children = node->child_pointers.empty() ? nullptr : node->child_pointers.data();
  array->dictionary = node->dictionary.get();
  // Ownership moves only after the last step that can throw. Until then the unique_ptr frees the
  // node, and the array's `release` is still null, so its deleter does not touch the node.
  array->private_data = node.release();
  array->release = release_node<ArrayNode, ArrowArray>;
  return array;
}

std::unique_ptr<ArrayNode> node_of(const std::shared_ptr<const ColumnData>& data, std::vector<const void*> buffers) {
  auto node = std::make_unique<ArrayNode>();
  node->data = data;
  node->buffers = std::move(buffers);
  return node;
}

// Names as a string array: offsets and characters, made once.
template <std::size_t N>
struct NameDictionary {
  // One more offset than names, starting at 0: names of 2 and 3 characters give 0, 2, 5, and name
  // i runs from offsets[i] to offsets[i + 1].
  std::array<std::int32_t, N + 1> offsets{};
  std::string characters;
  explicit NameDictionary(const std::string_view (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
      characters += names[i];
      offsets[i + 1] = static_cast<std::int32_t>(characters.size());
    }
  }
};

const NameDictionary<std::size(kDayExprKinds)>& kind_dictionary() {
  // A function-local static is built once, even with several threads arriving together. Exported
  // arrays point straight into it, so it must outlive them and never change.
  static const NameDictionary dictionary(kDayExprKinds);
  return dictionary;
}

const NameDictionary<std::size(kGrainNames)>& grain_dictionary() {
  static const NameDictionary dictionary(kGrainNames);
  return dictionary;
}

// A dictionary<int8, string> field: `indices` into `names`.
template <std::size_t N>
ExportedArray dictionary_field(const std::shared_ptr<const ColumnData>& data, const std::vector<std::int8_t>& indices,
                               const NameDictionary<N>& names) {
  // The outer array carries the int8 indices and the attached one the strings. Neither has a
  // validity bitmap, as each phrase has a kind and a grain.
  auto node = node_of(data, {nullptr, buffer_of(indices.data())});
  node->dictionary = make_array(node_of(data, {nullptr, names.offsets.data(), names.characters.data()}),
                                static_cast<std::int64_t>(N), 0);
  return make_array(std::move(node), static_cast<std::int64_t>(indices.size()), 0);
}

// Owns what an exported schema points to: the text of its format and name, its children and its
// dictionary. The schema is thus independent of any column data.
struct SchemaNode {
  std::string format;
  std::string name;
  std::vector<ExportedSchema> children;
  std::vector<ArrowSchema*> child_pointers;
  ExportedSchema dictionary;
};

ExportedSchema make_schema(std::string_view format, std::string_view name, std::int64_t flags,
                           std::vector<ExportedSchema> children = {}, ExportedSchema dictionary = nullptr) {
  ExportedSchema schema(new ArrowSchema{});
  auto node = std::make_unique<SchemaNode>();
  node->format = std::string(format);
  node->name = std::string(name);
  node->children = std::move(children);
  node->dictionary = std::move(dictionary);
  node->child_pointers.reserve(node->children.size());
  for (ExportedSchema& child : node->children) node->child_pointers.push_back(child.get());
  // These pointers are taken from the strings inside the node, not from the arguments, which may
  // not outlive the call. Moving a string afterwards could invalidate them.
  schema->format = node->format.c_str();
  schema->name = node->name.c_str();
  schema->metadata = nullptr;
  schema->flags = flags;
  schema->n_children = static_cast<std::int64_t>(node->children.size());
  schema->children = node->child_pointers.empty() ? nullptr : node->child_pointers.data();
  schema->dictionary = node->dictionary.get();
  schema->private_data = node.release();
  schema->release = release_node<SchemaNode, ArrowSchema>;
  return schema;
}

template <class Exported, class Struct>
void hand_over(Exported exported, Struct* out) {
  // A bitwise copy is a valid move here because everything the struct refers to hangs off its heap
  // node, not off the struct's own address. Nothing here can throw, so callers do it last and
  // `out` stays unwritten if building fails.
  std::memcpy(out, exported.get(), sizeof(Struct));
  exported->release = nullptr;  // moved: the deleter only frees the struct
}

// The schema of one field of the result.
ExportedSchema field_schema(const OutputField& field) {
  const std::int64_t flags = field.nullable ? kFlagNullable : 0;
  if (field.storage == Storage::Names) {
    // In a dictionary type the format describes the indices, while the type of the names
    // themselves goes in the attached string schema.
    return make_schema(format_of(field.storage), field.name, flags, {}, make_schema(formats::kString, "", 0));
  }
  return make_schema(format_of(field.storage), field.name, flags);
}

// The values of a field in ColumnData, and for a Names field its names.
template <FieldValues values>
const auto& values_of(const ColumnData& data) {
  // The final branch takes every value not named before it, so a new FieldValues entry needs a
  // branch of its own or it would read `grains`.
  if constexpr (values == FieldValues::Date)
    return data.dates;
  else if constexpr (values == FieldValues::Start)
    return data.starts;
  else if constexpr (values == FieldValues::End)
    return data.ends;
  else if constexpr (values == FieldValues::Kind)
    return data.kinds;
  else if constexpr (values == FieldValues::Last)
    return data.lasts;
  else
    return data.grains;
}

template <FieldValues values>
const auto& names_of() {
  static_assert(values == FieldValues::Kind || values == FieldValues::Grain, "a field without names");
  if constexpr (values == FieldValues::Kind)
    return kind_dictionary();
  else
    return grain_dictionary();
}

// The array of one field of the result: what ColumnData holds for it, in
// the type that its table entry gives, checked here at compile time.
template <FieldValues values, Storage storage, bool nullable>
ExportedArray field_array(const std::shared_ptr<const ColumnData>& data) {
  const auto& held = values_of<values>(*data);
  static_assert(
      std::is_same_v<typename std::remove_cvref_t<decltype(held)>::value_type, typename StoredValue<storage>::type>,
      "a field whose values are not stored as its type says");
  if constexpr (storage == Storage::Names) {
    static_assert(!nullable, "a nullable dictionary field");
    return dictionary_field(data, held, names_of<values>());
  } else {
    const auto elements = static_cast<std::int64_t>(held.size());
    if constexpr (nullable) {
      // Every nullable field shares the date bitmap, which suits `date` and `last`. A field with
      // nulls of its own would need another bitmap and count. With no nulls the pointer is null,
      // which Arrow reads as all valid.
      const void* validity = data->null_dates == 0 ? nullptr : data->date_validity.data();
      return make_array(node_of(data, {validity, buffer_of(held.data())}), elements, data->null_dates);
    } else {
      return make_array(node_of(data, {nullptr, buffer_of(held.data())}), elements, 0);
    }
  }
}

}  // namespace

std::optional<ColumnError> build_column(ColumnKind kind, const TextColumn& texts, const References& references,
                                        const Grammars& grammars, bool whole_words, ColumnData& out, RowErrors errors) {
  // This check is what keeps the lookup of references.days[row] below within bounds. A single
  // reference serves any number of rows.
  if (!references.single && static_cast<std::int64_t>(references.days.size()) != texts.length) {
    return ColumnError{ErrorKind::Value, "texts and references differ in length: " + std::to_string(texts.length) +
                                             " and " + std::to_string(references.days.size())};
  }
  // Starts from an empty column, so `out` may have been used before. After an error it holds only
  // part of the rows and is not fit for export.
  out = ColumnData{};
  out.kind = kind;
  out.length = texts.length;
  out.offsets.reserve(static_cast<std::size_t>(texts.length) + 1);
  out.offsets.push_back(0);
  const ScanOptions options{whole_words};
  std::vector<DaySpan> day_spans;  // reused from row to row
  std::vector<PhraseSpan> phrase_spans;
  // `row` runs on across chunks while `i` restarts in each: with chunks of 3 and 2 rows, the
  // second chunk's first row has i == 0 and row == 3. References, the row bitmap and messages all
  // go by `row`.
  std::int64_t row = 0;
  for (const ArrowArray& chunk : texts.column.arrays) {
    for (std::int64_t i = 0; i < chunk.length; ++i, ++row) {
      const std::int64_t day = references.single ? *references.single : references.days[static_cast<std::size_t>(row)];
      // A null reference makes the row null without its text being read, so invalid UTF-8 there is
      // not reported.
      const bool valid = day != References::kNullDay && row_valid(chunk, i);
      push_bit(out.row_validity, row, valid);
      if (valid) {
        const std::optional<std::string_view> text = row_text(texts.layout, chunk, i);
        // Returned whatever `errors` says: a row outside its buffers means a broken array, not one
        // bad value.
        if (!text) return malformed("texts", "row " + std::to_string(row) + " lies outside its buffers");
        std::optional<ColumnError> invalid;
        const std::optional<CalendarDate> now = CalendarDate::from_day_number(day);
        // The text is checked before any scan sees it. When text and reference are both bad, the
        // error names the text.
        if (const std::optional<std::size_t> bad = first_invalid_byte(*text)) {
          invalid = ColumnError{ErrorKind::Value, "texts[" + std::to_string(row) + "] is not valid UTF-8: byte " +
                                                      std::to_string(*bad) + " of the row"};
        } else if (!now) {
          invalid = ColumnError{ErrorKind::Value, "references[" + std::to_string(row) + "] is day " +
                                                      std::to_string(day) +
                                                      " of the epoch, outside the dates resolved"};
        }
        if (invalid) {
          if (errors == RowErrors::Raise) return invalid;
          // A null row like any other, and noted: its bit was set above.
          out.row_validity.back() = static_cast<std::uint8_t>(out.row_validity.back() & ~(1u << (row & 7)));
          ++out.null_rows;
          out.invalid_rows.push_back(row);
        } else if (grammars.everyday != nullptr) {
          extract_spans(*text, *grammars.everyday, options, day_spans);
          add_phrases(day_spans, *text, *now, out);
        } else {
          extract_spans(*text, *grammars.exact, options, phrase_spans);
          add_phrases(phrase_spans, *text, *now, out);
        }
      } else {
        ++out.null_rows;
      }
      // Checked after each row and before the cast below, because list offsets are 32-bit and a
      // larger count would not fit.
      if (out.dates.size() > static_cast<std::size_t>(INT32_MAX)) {
        return ColumnError{ErrorKind::Overflow,
                           "more than 2147483647 phrases in one column: pass fewer rows at a time"};
      }
      // Every row adds an offset, null or not. Rows with 2 phrases, a null and 1 phrase give 0, 2,
      // 2, 3, so a null row is an empty range.
      out.offsets.push_back(static_cast<std::int32_t>(out.dates.size()));
    }
  }
  return std::nullopt;
}

void export_schema(ColumnKind kind, ArrowSchema* out) {
  ExportedSchema element;
  if (kind == ColumnKind::Dates) {
    element = field_schema(kDateItem);
  } else {
    std::vector<ExportedSchema> fields;
    fields.reserve(std::size(kSpanFields));
    for (const OutputField& field : kSpanFields) fields.push_back(field_schema(field));
    element = make_schema(formats::kStruct, kListItem, 0, std::move(fields));
  }
  std::vector<ExportedSchema> children;
  // Pushed rather than given in braces: an initializer list copies its elements, and the owning
  // pointer can only be moved.
  children.push_back(std::move(element));
  hand_over(make_schema(formats::kList, "", kFlagNullable, std::move(children)), out);
}

void export_array(const std::shared_ptr<const ColumnData>& data, ArrowArray* out) {
  ExportedArray element;
  if (data->kind == ColumnKind::Dates) {
    element = field_array<kDateItem.values, kDateItem.storage, kDateItem.nullable>(data);
  } else {
    // A struct array has a single buffer, its validity. It is null here because a phrase itself is
    // never null, only its dates can be.
    auto fields = node_of(data, {nullptr});
    fields->children.reserve(std::size(kSpanFields));
    // The table entries are template arguments of field_array, so a plain loop cannot pass them.
    // The fold runs left to right, which puts the children in kSpanFields order, the same order
    // export_schema gives.
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (fields->children.push_back(
           field_array<kSpanFields[I].values, kSpanFields[I].storage, kSpanFields[I].nullable>(data)),
       ...);
    }
    (std::make_index_sequence<std::size(kSpanFields)>{});
    element = make_array(std::move(fields), static_cast<std::int64_t>(data->dates.size()), 0);
  }
  const void* row_validity = data->null_rows == 0 ? nullptr : data->row_validity.data();
  auto list = node_of(data, {row_validity, data->offsets.data()});
  list->children.push_back(std::move(element));
  hand_over(make_array(std::move(list), data->length, data->null_rows), out);
}

namespace {

// The stream's own state, separate from the column, which it only shares. `done` turns true once
// the single array has been delivered.
struct StreamState {
  std::shared_ptr<const ColumnData> data;
  bool done = false;
  const char* error = nullptr;  // a static message
};

StreamState* state_of(ArrowArrayStream* stream) { return static_cast<StreamState*>(stream->private_data); }

// The callbacks run in whatever thread the consumer likes, without the
// interpreter: they touch only the shared column data.
int stream_schema(ArrowArrayStream* stream, ArrowSchema* out) {
  // Consumers call this through a C function pointer, so no exception may leave it. A failure
  // becomes an error code, with the message kept for stream_error.
  try {
    export_schema(state_of(stream)->data->kind, out);
    return 0;
  } catch (...) {
    state_of(stream)->error = "out of memory exporting the column's schema";
    return ENOMEM;
  }
}

int stream_next(ArrowArrayStream* stream, ArrowArray* out) {
  StreamState* state = state_of(stream);
  if (state->done) {
    *out = ArrowArray{};  // released: the end of the stream
    return 0;
  }
  try {
    // On failure `out` is unwritten and `done` still false, so the consumer may ask for the same
    // array again.
    export_array(state->data, out);
  } catch (...) {
    state->error = "out of memory exporting the column";
    return ENOMEM;
  }
  state->done = true;
  return 0;
}

// Null until a callback fails. The messages are string literals, so the pointer stays valid even
// after the stream is released.
const char* stream_error(ArrowArrayStream* stream) { return state_of(stream)->error; }

void stream_release(ArrowArrayStream* stream) {
  // Drops only the stream's share of the column. An array already delivered has its own and stays
  // usable.
  delete state_of(stream);
  stream->release = nullptr;
}

}  // namespace

void export_stream(const std::shared_ptr<const ColumnData>& data, ArrowArrayStream* out) {
  // The one allocation comes before `out` is written, so if it throws the caller's struct is
  // unchanged.
  auto state = std::make_unique<StreamState>();
  state->data = data;
  out->get_schema = stream_schema;
  out->get_next = stream_next;
  out->get_last_error = stream_error;
  out->private_data = state.release();
  out->release = stream_release;
}

}  // namespace datafala::arrow
