// arrow_fuzzer: the column functions (bindings/python/src/lib/column_outputs.h) on
// Arrow C Data Interface structs built from the input, called as
// dates_column and spans_column call them: select_column and check_texts on
// the texts, select_column and read_references on the references, then
// build_column.
//
// The input chooses the schemas (formats, names, children and dictionaries,
// which may point back at any schema of the input, itself included), each
// column's shape (an array, or a table of one column over it), the chunks'
// lengths, offsets, null counts, buffer counts, and every byte of every
// buffer: validity bits, offsets, views, data buffer sizes, reference
// values. Each buffer is a heap block of its own, or null.
//
// What a consumer cannot check, the structs honour: a buffer holds what the
// array's offset plus length calls for (an offsets buffer, that many plus
// one; a string array's data buffer, the bytes up to its last offset; a view
// data buffer, the size the sizes buffer gives it), and the buffer and child
// pointer lists have the lengths their counts give. Everything else may lie:
// offsets that go down or past the data, views past their buffer, negative
// sizes, counts of 2^62 and more, a table longer than its field. Then:
//  - no read leaves the blocks (AddressSanitizer), no arithmetic overflows
//    (UndefinedBehaviorSanitizer);
//  - an array whose offset or length is 2^62 or more is refused;
//  - each struct handed over is released exactly once, and nothing else is;
//  - a column that is built has one row per text row, with list offsets
//    that go up from 0 to its number of phrases;
//  - nothing leaks (LeakSanitizer);
//  - first_invalid_byte, on the input's bytes, finds what utf8::decode_at
//    finds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "column_outputs.h"
#include "fuzz_check.h"
#include "locales/get_locale.h"

namespace datafala::fuzz {
namespace {

using arrow::ArrowArray;
using arrow::ArrowSchema;

// Rows a buffer is backed for at most: past it, an offset or a length is
// hostile (2^62 or more), and the consumer must refuse the array before it
// reads that far.
constexpr std::int64_t kSmall = 64;
constexpr std::int64_t kBacked = 2 * kSmall;

constexpr std::int64_t kHostile[] = {
    std::int64_t{1} << 62, (std::int64_t{1} << 62) + 1, INT64_MAX, INT64_MAX - 1, (std::int64_t{1} << 62) + 12345,
};

// Every block the structs point into, freed with the case.
class Arena {
 public:
  // A block of exactly `bytes` bytes, filled from the input.
  std::uint8_t* block(std::size_t bytes, ByteReader& in) {
    blocks_.push_back(std::make_unique<std::uint8_t[]>(bytes));
    std::uint8_t* b = blocks_.back().get();
    for (std::size_t i = 0; i < bytes; ++i) b[i] = in.u8();
    return b;
  }
  template <class T>
  T* values(std::size_t count) {
    blocks_.push_back(std::make_unique<std::uint8_t[]>(count * sizeof(T)));
    return reinterpret_cast<T*>(blocks_.back().get());
  }
  const char* text(std::string s) {
    strings_.push_back(std::make_unique<std::string>(std::move(s)));
    return strings_.back()->c_str();
  }

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
  std::vector<std::unique_ptr<std::string>> strings_;
};

// How often the consumer released each struct handed to it.
struct Releases {
  int schemas = 0;
  int arrays = 0;
  int expected_schemas = 0;
  int expected_arrays = 0;
};

Releases* g_releases = nullptr;

void release_schema(ArrowSchema* s) {
  FUZZ_CHECK(s->release != nullptr, "a schema released twice");
  ++g_releases->schemas;
  s->release = nullptr;
}

void release_array(ArrowArray* a) {
  FUZZ_CHECK(a->release != nullptr, "an array released twice");
  ++g_releases->arrays;
  a->release = nullptr;
}

// A struct the consumer does not own: the children of what it was handed.
void release_child_schema(ArrowSchema*) { FUZZ_CHECK(false, "a child schema released by the consumer"); }
void release_child_array(ArrowArray*) { FUZZ_CHECK(false, "a child array released by the consumer"); }

std::int64_t small_or_hostile(ByteReader& in) {
  const std::uint8_t b = in.u8();
  if (b >= 0xF0) return kHostile[b % std::size(kHostile)];
  if (b >= 0xE8) return -static_cast<std::int64_t>(b & 7) - 1;
  return b % kSmall;
}

constexpr std::string_view kFormats[] = {
    "u",          "U",  "vu", "tdD", "tdm", "tss:", "tsm:UTC", "tsu:+03:00", "tsn:-23:59", "tsn:America/Sao_Paulo",
    "tsn:+24:00", "+s", "+l", "+L",  "z",   "l",    "i",       "n",          "ts",         "tsx:",
};

enum class Layout { String, LargeString, StringView, Int32, Int64, Other };

Layout layout_of(std::string_view format) {
  if (format == "u") return Layout::String;
  if (format == "U") return Layout::LargeString;
  if (format == "vu") return Layout::StringView;
  if (format == "tdD") return Layout::Int32;
  if (format == "tdm" || (format.size() >= 4 && format.substr(0, 2) == "ts" && format[3] == ':')) {
    return Layout::Int64;
  }
  return Layout::Other;
}

// Schemas from the input: a pool whose children and dictionaries point
// into the pool, the first one the column's type.
struct Schemas {
  std::array<ArrowSchema, 4> pool{};
  std::array<std::array<ArrowSchema*, 3>, 4> children{};
};

void build_schemas(ByteReader& in, Arena& arena, Schemas& s) {
  for (std::size_t i = 0; i < s.pool.size(); ++i) {
    ArrowSchema& schema = s.pool[i];
    const std::uint8_t pick = in.u8();
    if (pick < 0xF0) {
      schema.format = kFormats[pick % std::size(kFormats)].data();
    } else {
      // A format of the input's bytes, up to 12 of them.
      std::string format;
      for (int n = pick & 0x0F; n > 0; --n) format += static_cast<char>(in.u8() | 1);
      schema.format = arena.text(format);
    }
    schema.name = (in.u8() & 1) ? arena.text(std::string(in.u8() % 8, 'n')) : nullptr;
    const std::uint8_t shape = in.u8();
    schema.n_children = (shape & 0x80) ? kHostile[shape % std::size(kHostile)] : shape % 4;
    for (ArrowSchema*& child : s.children[i]) {
      const std::uint8_t to = in.u8();
      child = to < 0xC0 ? &s.pool[to % s.pool.size()] : nullptr;
    }
    schema.children = (shape & 0x40) ? nullptr : s.children[i].data();
    const std::uint8_t dictionary = in.u8();
    schema.dictionary = dictionary < 0x20 ? &s.pool[dictionary % s.pool.size()] : nullptr;
    schema.release = i == 0 ? release_schema : release_child_schema;
  }
}

// One chunk's structs and buffers.
struct Chunk {
  ArrowArray array{};  // what the consumer is handed
  ArrowArray field{};  // a table's one field
  std::array<ArrowArray*, 1> children{};
  std::array<const void*, 1> table_buffers{};
  std::vector<const void*> buffers;
  bool hostile = false;  // an offset or length of 2^62 or more the consumer must refuse
};

// Fills `array` for `layout`, its buffers backed for its offset plus
// length, or kBacked rows when that is hostile. `strict`: a string array's
// data buffer holds the bytes up to its last offset, and no more; else, up
// to its largest (a table's field, of which the consumer sees only a part).
void build_array(ByteReader& in, Arena& arena, Layout layout, bool strict, ArrowArray& array,
                 std::vector<const void*>& buffers, bool& hostile) {
  array.length = small_or_hostile(in);
  array.offset = small_or_hostile(in);
  array.null_count = static_cast<std::int8_t>(in.u8());
  hostile = array.length >= kHostile[0] || array.offset >= kHostile[0];
  std::int64_t rows = 0;
  if (array.length >= 0 && array.offset >= 0) {
    rows = hostile ? kBacked : array.offset + array.length;
  }
  const std::uint8_t flags = in.u8();  // bit i set: buffer i is null
  std::size_t data_buffers = layout == Layout::StringView ? in.u8() % 3 : 0;
  std::size_t count = layout == Layout::String || layout == Layout::LargeString ? 3
                      : layout == Layout::StringView                            ? 3 + data_buffers
                      : layout == Layout::Other                                 ? in.u8() % 4
                                                                                : 2;
  const std::uint8_t wrong = in.u8();
  if (wrong >= 0xF8) {
    count = wrong & 3;  // the wrong number, and a list that long
    data_buffers = count > 3 ? count - 3 : 0;
  }
  buffers.assign(count, nullptr);
  array.n_buffers = static_cast<std::int64_t>(count);
  if (wrong >= 0xF0 && wrong < 0xF8) array.n_buffers = kHostile[wrong % std::size(kHostile)];
  array.buffers = (flags & 0x80) ? nullptr : buffers.data();
  const auto present = [&](std::size_t i) { return i < count && !(flags & (1u << (i % 7))); };
  const auto n = static_cast<std::size_t>(rows);
  if (present(0)) buffers[0] = arena.block((n + 7) / 8, in);
  switch (layout) {
    case Layout::String:
    case Layout::LargeString: {
      const bool large = layout == Layout::LargeString;
      std::vector<std::int64_t> offsets(n + 1);
      std::int64_t at = static_cast<std::int8_t>(in.u8()) & 3;
      for (std::size_t i = 0; i <= n; ++i) {
        const std::uint8_t step = in.u8();
        if (step >= 0xFC && i < n) {
          // A wild offset, anywhere but the last.
          constexpr std::int64_t kWild[] = {INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN};
          offsets[i] = large ? kWild[step & 3] : kWild[step & 1];
          continue;
        }
        at += static_cast<std::int8_t>(step) / 8;
        offsets[i] = at;
      }
      std::int64_t data_size = strict ? offsets[n] : 0;
      if (!strict) {
        for (const std::int64_t o : offsets) {
          if (o < INT32_MAX && o > data_size) data_size = o;
        }
      }
      if (present(1)) {
        if (large) {
          auto* out = arena.values<std::int64_t>(n + 1);
          std::copy(offsets.begin(), offsets.end(), out);
          buffers[1] = out;
        } else {
          auto* out = arena.values<std::int32_t>(n + 1);
          for (std::size_t i = 0; i <= n; ++i) out[i] = static_cast<std::int32_t>(offsets[i]);
          buffers[1] = out;
        }
      }
      if (present(2)) buffers[2] = arena.block(static_cast<std::size_t>(data_size > 0 ? data_size : 0), in);
      break;
    }
    case Layout::StringView: {
      std::vector<std::int64_t> sizes(data_buffers);
      for (std::int64_t& size : sizes) {
        const std::uint8_t b = in.u8();
        size = b >= 0xF8 ? -std::int64_t{b & 7} - 1 : b % 48;
      }
      if (present(1)) {
        auto* views = arena.values<std::uint8_t>(16 * n);
        for (std::size_t i = 0; i < n; ++i) {
          std::uint8_t* view = views + 16 * i;
          const std::uint8_t kind = in.u8();
          std::int32_t length = kind >= 0xF0 ? (kind & 1 ? INT32_MAX : INT32_MIN) : kind % 40;
          std::int32_t index = static_cast<std::int32_t>(in.u8() % 4) - (kind == 0xEF ? 5 : 0);
          std::int32_t offset = kind == 0xEE ? INT32_MAX : static_cast<std::int32_t>(in.u8() % 48);
          std::memcpy(view, &length, 4);
          for (int k = 4; k < 8; ++k) view[k] = in.u8();
          if (length <= 12) {
            for (int k = 8; k < 16; ++k) view[k] = in.u8();
          } else {
            std::memcpy(view + 8, &index, 4);
            std::memcpy(view + 12, &offset, 4);
          }
        }
        buffers[1] = views;
      }
      for (std::size_t d = 0; d < data_buffers; ++d) {
        if (present(2 + d) && sizes[d] >= 0) buffers[2 + d] = arena.block(static_cast<std::size_t>(sizes[d]), in);
      }
      if (present(count - 1)) {
        auto* out = arena.values<std::int64_t>(data_buffers);
        std::copy(sizes.begin(), sizes.end(), out);
        buffers[count - 1] = out;
      }
      break;
    }
    case Layout::Int32:
    case Layout::Int64:
      if (present(1)) buffers[1] = arena.block(n * (layout == Layout::Int32 ? 4 : 8), in);
      break;
    case Layout::Other:
      for (std::size_t i = 1; i < count; ++i) {
        if (present(i)) buffers[i] = arena.block(n * 16 + 16, in);
      }
      break;
  }
}

// A column handed to the consumer: its schema and chunks, and what it
// should do with them.
struct Column {
  Schemas schemas;
  std::vector<std::unique_ptr<Chunk>> chunks;
  bool must_refuse = false;
};

void build_column(ByteReader& in, Arena& arena, Column& column, Releases& releases) {
  build_schemas(in, arena, column.schemas);
  const ArrowSchema& top = column.schemas.pool[0];
  const bool table = std::string_view(top.format) == "+s" && top.n_children == 1 && top.children != nullptr &&
                     top.children[0] != nullptr;
  const Layout layout = layout_of((table ? *top.children[0] : top).format);
  const std::size_t n_chunks = in.u8() % 4;
  ++releases.expected_schemas;
  for (std::size_t c = 0; c < n_chunks; ++c) {
    auto chunk = std::make_unique<Chunk>();
    ArrowArray& array = chunk->array;
    if (table) {
      // A struct array over one field: the field backed for its own offset
      // plus length, the table's offset and length anything.
      bool field_hostile = false;
      build_array(in, arena, layout, false, chunk->field, chunk->buffers, field_hostile);
      chunk->field.release = release_child_array;
      array.length = small_or_hostile(in);
      array.offset = small_or_hostile(in);
      array.null_count = in.u8() & 1 ? 0 : -1;
      array.n_buffers = 1;
      chunk->table_buffers[0] = (in.u8() & 3) == 0 ? arena.block(1, in) : nullptr;
      array.buffers = chunk->table_buffers.data();
      chunk->children[0] = &chunk->field;
      const bool fieldless = (in.u8() & 0x0F) == 0;
      array.n_children = fieldless ? 0 : 1;
      array.children = fieldless ? nullptr : chunk->children.data();
      chunk->hostile = array.length >= kHostile[0] && array.length > chunk->field.length;
    } else {
      build_array(in, arena, layout, true, array, chunk->buffers, chunk->hostile);
    }
    array.release = release_array;
    ++releases.expected_arrays;
    column.must_refuse = column.must_refuse || (chunk->hostile && layout != Layout::Other);
    column.chunks.push_back(std::move(chunk));
  }
}

// Hands `column` over as its producer's capsules would.
void import(Column& column, arrow::ImportedColumn& out) {
  out.schema = arrow::Owned<ArrowSchema>::take(&column.schemas.pool[0]);
  for (auto& chunk : column.chunks) out.chunks.push_back(arrow::Owned<ArrowArray>::take(&chunk->array));
}

void check_result(const arrow::ColumnData& data, std::int64_t rows) {
  FUZZ_CHECK(data.length == rows, "a column whose length is not its texts' rows");
  FUZZ_CHECK(data.offsets.size() == static_cast<std::size_t>(rows) + 1 && data.offsets.front() == 0 &&
                 data.offsets.back() == static_cast<std::int32_t>(data.dates.size()),
             "list offsets that do not span the phrases");
  for (std::size_t i = 1; i < data.offsets.size(); ++i) {
    FUZZ_CHECK(data.offsets[i - 1] <= data.offsets[i], "list offsets that go down");
  }
  if (data.kind == arrow::ColumnKind::Spans) {
    FUZZ_CHECK(data.starts.size() == data.dates.size() && data.ends.size() == data.dates.size() &&
                   data.kinds.size() == data.dates.size(),
               "span fields of different lengths");
  }
}

// The column path's UTF-8 check, which takes many bytes a step, against
// the decoder that reads a character at a time: the same first byte read
// as U+FFFD on its own, on the input's bytes whatever they are.
void check_utf8(std::string_view bytes) {
  std::optional<std::size_t> expected;
  for (std::size_t i = 0; i < bytes.size() && !expected;) {
    const utf8::Decoded decoded = utf8::decode_at(bytes, i);
    if (decoded.length == 1 && static_cast<unsigned char>(bytes[i]) >= 0x80) expected = i;
    i += decoded.length;
  }
  FUZZ_CHECK(arrow::first_invalid_byte(bytes) == expected, "the UTF-8 check and the decoder disagree");
}

void run(const std::uint8_t* bytes, std::size_t size) {
  check_utf8(std::string_view(reinterpret_cast<const char*>(bytes), size));
  ByteReader in(bytes, size);
  Arena arena;
  Releases releases;
  g_releases = &releases;
  const std::uint8_t mode = in.u8();
  Column texts_input;
  Column references_input;
  build_column(in, arena, texts_input, releases);
  const bool single = mode & 1;
  const std::int64_t single_day = static_cast<std::int64_t>(in.u64());
  if (!single) build_column(in, arena, references_input, releases);
  {
    arrow::TextColumn texts;
    arrow::ImportedColumn reference_column;
    arrow::References references;
    import(texts_input, texts.column);
    if (!single) import(references_input, reference_column);
    std::optional<arrow::ColumnError> error = arrow::select_column("texts", texts.column);
    if (!error) error = arrow::check_texts("texts", texts);
    if (!error) {
      if (single) {
        references.single = single_day;
      } else {
        error = arrow::select_column("references", reference_column);
        if (!error) error = arrow::read_references("references", reference_column, references);
      }
    }
    if (texts_input.must_refuse || references_input.must_refuse) {
      FUZZ_CHECK(error.has_value(), "an array of an offset or length of 2^62 or more accepted");
    }
    if (!error) {
      const arrow::ColumnKind kind = mode & 2 ? arrow::ColumnKind::Spans : arrow::ColumnKind::Dates;
      arrow::Grammars grammars;
      if (mode & 4) {
        grammars.exact = &pt_br();
      } else {
        grammars.everyday = get_everyday_locale("pt-BR");
      }
      arrow::ColumnData data;
      error = arrow::build_column(kind, texts, references, grammars, (mode & 8) != 0, data);
      if (!error) check_result(data, texts.length);
    }
    if (error) FUZZ_CHECK(!error->message.empty(), "an error without a message");
  }  // the columns release what they were handed here
  FUZZ_CHECK(releases.schemas == releases.expected_schemas && releases.arrays == releases.expected_arrays,
             "a struct handed over not released exactly once");
  g_releases = nullptr;
}

}  // namespace
}  // namespace datafala::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  datafala::fuzz::run(data, size);
  return 0;
}
