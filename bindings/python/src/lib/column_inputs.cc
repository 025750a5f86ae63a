#include "column_inputs.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "arrow_formats.h"
#include "lib/floor_div.h"

namespace datafala::arrow {
namespace {

using formats::kPlainTypes;
using formats::NamedFormat;

std::string_view format_of(const ArrowSchema& schema) {
  return schema.format == nullptr ? std::string_view() : std::string_view(schema.format);
}

std::string_view unit_name(char unit) {
  switch (unit) {
    case 's': return "s";
    case 'm': return "ms";
    case 'u': return "us";
    case 'n': return "ns";
    default: return "?";
  }
}

// Whether a producer's count of pointers could be that of a real array: a
// negative one, or one past what memory holds, is not.
bool plausible_count(std::int64_t n) { return n >= 0 && n <= PTRDIFF_MAX / std::int64_t{sizeof(void*)}; }

// Builds a type's name. A schema may refer to itself (a child or dictionary
// pointing back up), which would make the name grow exponentially with its
// depth: the name stops at limit_ bytes, and no schema is visited past it.
class TypeNamer {
 public:
  // pyarrow's style names the module's own types, whose names are longer
  // than any a message needs.
  explicit TypeNamer(TypeStyle style)
      : pyarrow_(style == TypeStyle::PyArrow), limit_(style == TypeStyle::PyArrow ? 1024 : 300) {}

  std::string name_of(const ArrowSchema& schema) {
    add(schema, 0);
    if (full()) out_ += "...";
    return std::move(out_);
  }

 private:
  bool full() const { return out_.size() >= limit_; }
  void put(std::string_view piece) { out_.append(piece.substr(0, limit_ - std::min(limit_, out_.size()))); }

  void add_child(const ArrowSchema& schema, std::int64_t i, int depth) {
    if (schema.children == nullptr || !plausible_count(schema.n_children) || i >= schema.n_children ||
        schema.children[i] == nullptr) {
      put("?");
      return;
    }
    add(*schema.children[i], depth + 1);
  }

  // Child `i` as a field, pyarrow's way: its name, its type, and whether it
  // may be null.
  void add_field(const ArrowSchema& schema, std::int64_t i, int depth) {
    const bool present = schema.children != nullptr && plausible_count(schema.n_children) && i < schema.n_children &&
                         schema.children[i] != nullptr;
    const ArrowSchema* field = present ? schema.children[i] : nullptr;
    if (field != nullptr && field->name != nullptr) put(field->name);
    put(": ");
    add_child(schema, i, depth);
    if (pyarrow_ && field != nullptr && (field->flags & kFlagNullable) == 0) put(" not null");
  }

  void add(const ArrowSchema& schema, int depth) {
    if (full()) return;
    if (depth > 8) return put("...");
    const std::string_view format = format_of(schema);
    if (schema.dictionary != nullptr) {
      ArrowSchema indices = schema;
      indices.dictionary = nullptr;
      put("dictionary<values=");
      add(*schema.dictionary, depth + 1);
      put(", indices=");
      add(indices, depth + 1);
      if (pyarrow_) put((schema.flags & kFlagDictionaryOrdered) != 0 ? ", ordered=1" : ", ordered=0");
      return put(">");
    }
    if (pyarrow_ && format == formats::kDate32) return put("date32[day]");
    if (pyarrow_ && format == formats::kDate64) return put("date64[ms]");
    for (const NamedFormat& plain : kPlainTypes) {
      if (plain.format == format) return put(plain.name);
    }
    if (const std::optional<formats::Timestamp> timestamp = formats::timestamp_of(format)) {
      put("timestamp[");
      put(unit_name(timestamp->unit));
      if (!timestamp->zone.empty()) {
        put(", tz=");
        put(timestamp->zone);
      }
      return put("]");
    }
    if (format == formats::kList || format == formats::kLargeList) {
      put(format == formats::kList ? "list<" : "large_list<");
      if (pyarrow_) {
        add_field(schema, 0, depth);
      } else {
        add_child(schema, 0, depth);
      }
      return put(">");
    }
    if (format == formats::kStruct) {
      put("struct<");
      const std::int64_t fields = plausible_count(schema.n_children) ? schema.n_children : 0;
      for (std::int64_t i = 0; i < fields && !full(); ++i) {
        if (i > 0) put(", ");
        add_field(schema, i, depth);
      }
      return put(">");
    }
    put("format '");
    put(format);
    put("'");
  }

  const bool pyarrow_;
  const std::size_t limit_;
  std::string out_;
};

// Whether `count` elements of `width` bytes from `buffer` (null: from
// anywhere) could lie in memory: no more bytes than an object can have, and
// not wrapping past the end of the address space. A producer's buffer is
// only a pointer; this is what a consumer can tell of its size.
bool fits_in_memory(const void* buffer, std::int64_t count, std::int64_t width) {
  if (count < 0 || count > PTRDIFF_MAX / width) return false;
  const auto bytes = static_cast<std::uintptr_t>(count * width);
  return reinterpret_cast<std::uintptr_t>(buffer) <= UINTPTR_MAX - bytes;
}

// The checks of a chunk's offset and length, which every row read relies
// on, once both are known not to be negative: their sum no overflow, and
// the validity bitmap and the buffer of fixed-width values (buffers[1],
// `width` bytes a row, `extra` elements more: an offsets buffer's last) able
// to hold that many rows.
std::optional<ColumnError> check_extent(const char* parameter, const ArrowArray& chunk, std::int64_t width,
                                        std::int64_t extra) {
  std::int64_t end = 0;
  std::int64_t values = 0;
  if (__builtin_add_overflow(chunk.offset, chunk.length, &end) || __builtin_add_overflow(end, extra, &values) ||
      !fits_in_memory(chunk.buffers[0], end / 8 + 1, 1) || !fits_in_memory(chunk.buffers[1], values, width)) {
    return malformed(parameter, "offset and length beyond what memory can hold");
  }
  return std::nullopt;
}

// The rows of a column in all, which the result (and a column of
// references, at 8 bytes a row) must be able to hold.
std::optional<ColumnError> add_rows(const char* parameter, std::int64_t& total, std::int64_t rows) {
  constexpr std::int64_t kMaxRows = PTRDIFF_MAX / 8 - 1;
  if (__builtin_add_overflow(total, rows, &total) || total > kMaxRows) {
    return malformed(parameter, "more rows in all than memory can hold");
  }
  return std::nullopt;
}

bool bit_set(const void* bitmap, std::int64_t index) {
  const auto* bytes = static_cast<const std::uint8_t*>(bitmap);
  return (bytes[index >> 3] >> (index & 7)) & 1;
}

// The offset in seconds of a timestamp's zone that has one fixed offset:
// none for a named zone with rules of its own.
std::optional<std::int64_t> fixed_zone_offset(std::string_view zone) {
  if (zone.empty() || zone == "UTC" || zone == "Etc/UTC" || zone == "Z" || zone == "GMT" || zone == "Etc/GMT") {
    return 0;
  }
  // "+HH:MM" or "-HH:MM".
  const auto digit = [&](std::size_t i) { return zone[i] >= '0' && zone[i] <= '9'; };
  if (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && digit(1) && digit(2) && zone[3] == ':' && digit(4) &&
      digit(5)) {
    const int hours = (zone[1] - '0') * 10 + (zone[2] - '0');
    const int minutes = (zone[4] - '0') * 10 + (zone[5] - '0');
    if (hours > 23 || minutes > 59) return std::nullopt;
    const std::int64_t seconds = hours * 3600 + minutes * 60;
    return zone[0] == '-' ? -seconds : seconds;
  }
  return std::nullopt;
}

// How a column of references gives its day numbers.
struct ReferenceLayout {
  enum class Storage { Int32Days, Int64 } storage = Storage::Int32Days;
  std::int64_t per_day = 1;     // values per day (Int64 only)
  std::int64_t zone_shift = 0;  // values to add to reach the zone's wall time
};

// Row `at` of a string or large_string array, whose data buffer holds the
// bytes up to the offset at `last` (the chunk's offset plus length), and no
// more.
template <class Offset>
std::optional<std::string_view> offset_text(const Offset* offsets, const char* data, std::int64_t at,
                                            std::int64_t last) {
  const Offset begin = offsets[at];
  const Offset end = offsets[at + 1];
  if (begin < 0 || end < begin || end > offsets[last]) return std::nullopt;
  if (begin == end) return std::string_view();
  if (data == nullptr || !fits_in_memory(data, end, 1)) return std::nullopt;
  return std::string_view(data + begin, static_cast<std::size_t>(end - begin));
}

}  // namespace

ColumnError malformed(const char* parameter, std::string_view what) {
  return {ErrorKind::Value, "argument '" + std::string(parameter) + "': malformed Arrow array: " + std::string(what)};
}

// A row is valid when the chunk has no validity bitmap or its bit is set.
bool row_valid(const ArrowArray& chunk, std::int64_t row) {
  return chunk.buffers[0] == nullptr || bit_set(chunk.buffers[0], chunk.offset + row);
}

namespace {

constexpr bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence that begins with the non-ASCII
// byte at `p[0]`, of which `left` bytes remain; 0 when it is ill-formed.
// The second byte's range refuses what Table 3-7 of the Unicode Standard
// refuses: overlong forms (C0, C1; E0 below A0; F0 below 90), surrogates
// (ED above 9F) and values past U+10FFFF (F4 above 8F; F5 to FF).
inline std::size_t sequence_length(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  if (lead < 0xC2) return 0;  // a continuation byte, or an overlong lead
  if (lead < 0xE0) return left >= 2 && continuation(p[1]) ? 2 : 0;
  if (lead < 0xF0) {
    if (left < 3) return 0;
    const unsigned char least = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char most = lead == 0xED ? 0x9F : 0xBF;
    return p[1] >= least && p[1] <= most && continuation(p[2]) ? 3 : 0;
  }
  if (lead < 0xF5) {
    if (left < 4) return 0;
    const unsigned char least = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char most = lead == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= least && p[1] <= most && continuation(p[2]) && continuation(p[3]) ? 4 : 0;
  }
  return 0;
}

// Whether one step of `kBytes` bytes is ASCII and two-byte sequences, from
// a mask each of its bytes' top bits, bits 6 and bits 5, one bit a byte
// `kStride` bits apart, the first byte's lowest: each continuation byte
// (10xxxxxx) right after a lead (110xxxxx), and each lead right before one.
// A lead in the last byte is `carried` into the next step, whose first
// byte must continue it; `overlong` is whether a lead is C0 or C1.
template <unsigned kStride, unsigned kBytes>
bool two_byte_step(std::uint64_t high, std::uint64_t bit6, std::uint64_t bit5, bool overlong, std::uint64_t& carried) {
  constexpr unsigned kBits = kStride * kBytes;
  constexpr std::uint64_t kAll = kBits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << kBits) - 1;
  const std::uint64_t leads = high & bit6 & ~bit5;
  const std::uint64_t continuations = high & ~bit6;
  if ((high & bit6 & bit5) != 0 || overlong || continuations != (((leads << kStride) | carried) & kAll)) return false;
  carried = leads >> (kBits - kStride);
  return true;
}

}  // namespace

// The first byte of `text` that is not part of well-formed UTF-8, or none:
// the lead byte of the first sequence that utf8::decode_at reads as U+FFFD.
//
// Text in Portuguese has an accented letter every few words, nearly always
// of two bytes. So the check takes 16 bytes a step (8 without SSE2), all at
// once, as long as they are ASCII and two-byte sequences (one may run on
// into the next step); a step that meets anything else (a longer sequence,
// or an ill-formed one) checks its bytes one sequence at a time, and only
// that step's.
std::optional<std::size_t> first_invalid_byte(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  // Checks the sequences from `i` on, `i` at the start of one, until one
  // reaches `end` or past it; false, with `i` at it, at an ill-formed one.
  const auto sequences_until = [&](std::size_t end) {
    while (i < end) {
      if (p[i] < 0x80) {
        ++i;
        continue;
      }
      const std::size_t length = sequence_length(p + i, n - i);
      if (length == 0) return false;
      i += length;
    }
    return true;
  };
  std::uint64_t carried = 0;  // the step before ended with a lead: its continuation begins this one
  // After a step that two_byte_step refused: its bytes one sequence at a
  // time, from the lead that the step before left open.
  const auto step_by_sequences = [&](std::size_t bytes) {
    if (carried != 0) --i;
    carried = 0;
    return sequences_until(i + bytes);
  };
#if defined(__SSE2__)
  // 16 bytes a step, a bit a byte in each mask: bit k for p[i + k].
  const __m128i low_bit_off = _mm_set1_epi8(static_cast<char>(0xFE));
  const __m128i overlong_lead = _mm_set1_epi8(static_cast<char>(0xC0));
  while (n - i >= 16) {
    // A long run of ASCII, 64 bytes a step. Prose breaks off a shorter
    // one, which the step below takes as it takes the rest, with no branch
    // to mispredict where the accents begin.
    if (carried == 0 && n - i >= 64) {
      const auto* block = reinterpret_cast<const __m128i*>(p + i);
      const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(block), _mm_loadu_si128(block + 1)),
                                       _mm_or_si128(_mm_loadu_si128(block + 2), _mm_loadu_si128(block + 3)));
      if (_mm_movemask_epi8(any) == 0) {
        i += 64;
        continue;
      }
    }
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    // Each byte's bits 7, 6 and 5, moved up into its top bit for movemask.
    const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(v));
    const auto bit6 = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_add_epi8(v, v)));
    const auto bit5 = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(v, 2)));
    // C0 and C1 only begin overlong forms.
    const bool overlong = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, low_bit_off), overlong_lead)) != 0;
    // The step always moves 16 bytes, so that the next load waits for
    // nothing.
    if (two_byte_step<1, 16>(high, bit6, bit5, overlong, carried)) {
      i += 16;
    } else if (!step_by_sequences(16)) {
      return i;
    }
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    // A mask of one bit a byte, its top one; byte k of the word is p[i + k].
    constexpr std::uint64_t kTop = 0x8080808080808080u;
    constexpr std::uint64_t kLow = 0x1E1E1E1E1E1E1E1Eu;
    constexpr std::uint64_t kBelowTop = 0x7E7E7E7E7E7E7E7Eu;
    while (n - i >= 8) {
      if (carried == 0 && n - i >= 32) {  // a long run of ASCII, as above
        std::uint64_t words[4];
        std::memcpy(words, p + i, 32);
        if (((words[0] | words[1] | words[2] | words[3]) & kTop) == 0) {
          i += 32;
          continue;
        }
      }
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      // Each byte's bits 7, 6 and 5, in its top bit's place.
      const std::uint64_t high = word & kTop;
      const std::uint64_t bit6 = (word << 1) & kTop;
      const std::uint64_t bit5 = (word << 2) & kTop;
      // A lead whose bits 1 to 4 are all clear, C0 or C1, only begins an
      // overlong form. No byte of the sum carries into the next.
      const std::uint64_t not_overlong = ((word & kLow) + kBelowTop) & kTop;
      const bool overlong = (high & bit6 & ~bit5 & ~not_overlong) != 0;
      if (two_byte_step<8, 8>(high, bit6, bit5, overlong, carried)) {
        i += 8;
      } else if (!step_by_sequences(8)) {
        return i;
      }
    }
  }
#endif
  if (carried != 0) --i;
  if (!sequences_until(n)) return i;
  return std::nullopt;
}

// The bytes of row `row` of a chunk of texts, checked against the chunk's
// offsets (which must not decrease) or views; none when malformed.
std::optional<std::string_view> row_text(TextColumn::Layout layout, const ArrowArray& chunk, std::int64_t row) {
  const std::int64_t at = chunk.offset + row;
  const std::int64_t last = chunk.offset + chunk.length;
  const auto* data = static_cast<const char*>(chunk.buffers[2]);
  switch (layout) {
    case TextColumn::Layout::String:
      return offset_text(static_cast<const std::int32_t*>(chunk.buffers[1]), data, at, last);
    case TextColumn::Layout::LargeString:
      return offset_text(static_cast<const std::int64_t*>(chunk.buffers[1]), data, at, last);
    case TextColumn::Layout::StringView: {
      // 16 bytes a row: the length, then up to 12 bytes inline, or a 4-byte
      // prefix, the data buffer's index and the offset into it.
      const auto* view = static_cast<const std::uint8_t*>(chunk.buffers[1]) + 16 * at;
      std::int32_t length;
      std::memcpy(&length, view, 4);
      if (length < 0) return std::nullopt;
      if (length <= 12)
        return std::string_view(reinterpret_cast<const char*>(view + 4), static_cast<std::size_t>(length));
      std::int32_t index;
      std::int32_t offset;
      std::memcpy(&index, view + 8, 4);
      std::memcpy(&offset, view + 12, 4);
      const std::int64_t data_buffers = chunk.n_buffers - 3;
      if (index < 0 || index >= data_buffers || offset < 0) return std::nullopt;
      // check_text_chunk saw the sizes buffer, which a chunk with data
      // buffers has.
      const auto* sizes = static_cast<const std::int64_t*>(chunk.buffers[chunk.n_buffers - 1]);
      if (std::int64_t{offset} + length > sizes[index]) return std::nullopt;
      const auto* bytes = static_cast<const char*>(chunk.buffers[2 + index]);
      if (bytes == nullptr || !fits_in_memory(bytes, std::int64_t{offset} + length, 1)) return std::nullopt;
      return std::string_view(bytes + offset, static_cast<std::size_t>(length));
    }
  }
  return std::nullopt;
}

std::string type_name(const ArrowSchema& schema, TypeStyle style) { return TypeNamer(style).name_of(schema); }

std::optional<ColumnError> text_layout(const char* parameter, const ArrowSchema& schema, TextColumn::Layout& layout) {
  const std::string_view format = format_of(schema);
  if (schema.dictionary == nullptr) {
    if (format == formats::kString) {
      layout = TextColumn::Layout::String;
      return std::nullopt;
    }
    if (format == formats::kLargeString) {
      layout = TextColumn::Layout::LargeString;
      return std::nullopt;
    }
    if (format == formats::kStringView) {
      layout = TextColumn::Layout::StringView;
      return std::nullopt;
    }
  }
  return ColumnError{ErrorKind::Type, "argument '" + std::string(parameter) +
                                          "': expected an Arrow string or large_string array, got " +
                                          type_name(schema)};
}

std::optional<ColumnError> check_text_chunk(const char* parameter, TextColumn::Layout layout, const ArrowArray& chunk) {
  if (chunk.length < 0 || chunk.offset < 0) return malformed(parameter, "negative length or offset");
  const bool views = layout == TextColumn::Layout::StringView;
  if (views ? chunk.n_buffers < 3 || !plausible_count(chunk.n_buffers) : chunk.n_buffers != 3) {
    return malformed(parameter, "wrong number of buffers");
  }
  if (chunk.buffers == nullptr) return malformed(parameter, "no buffers");
  if (chunk.length > 0 && chunk.buffers[1] == nullptr) {
    return malformed(parameter, views ? "no views buffer" : "no offsets buffer");
  }
  const std::int64_t width = layout == TextColumn::Layout::String        ? 4
                             : layout == TextColumn::Layout::LargeString ? 8
                                                                         : 16;
  if (auto error = check_extent(parameter, chunk, width, views ? 0 : 1)) return error;
  // The views give each row's place in a data buffer; the sizes buffer
  // (the last) gives each data buffer's size, without which a view could
  // point anywhere.
  const std::int64_t data_buffers = views ? chunk.n_buffers - 3 : 0;
  if (data_buffers > 0 && (chunk.buffers[chunk.n_buffers - 1] == nullptr ||
                           !fits_in_memory(chunk.buffers[chunk.n_buffers - 1], data_buffers, 8))) {
    return malformed(parameter, "no sizes buffer");
  }
  return std::nullopt;
}

std::optional<ColumnError> check_texts(const char* parameter, TextColumn& texts) {
  if (auto error = text_layout(parameter, *texts.column.type, texts.layout)) return error;
  texts.length = 0;
  for (const ArrowArray& chunk : texts.column.arrays) {
    if (auto error = check_text_chunk(parameter, texts.layout, chunk)) return error;
    if (auto error = add_rows(parameter, texts.length, chunk.length)) return error;
  }
  return std::nullopt;
}

std::optional<ColumnError> select_column(const char* parameter, ImportedColumn& column) {
  const ArrowSchema& schema = *column.schema.get();
  const bool one_field = format_of(schema) == formats::kStruct && schema.n_children == 1 &&
                         schema.children != nullptr && schema.children[0] != nullptr;
  column.type = one_field ? schema.children[0] : &schema;
  column.arrays.clear();
  column.arrays.reserve(column.chunks.size());
  for (const Owned<ArrowArray>& owned : column.chunks) {
    ArrowArray array = *owned.get();
    if (one_field) {
      const ArrowArray& table = *owned.get();
      if (table.n_children != 1 || table.children == nullptr || table.children[0] == nullptr) {
        return malformed(parameter, "a struct array without its field");
      }
      if (table.null_count != 0 && table.n_buffers > 0 && table.buffers != nullptr && table.buffers[0] != nullptr) {
        return malformed(parameter, "a table of one column with null rows");
      }
      // The table's rows are its field's rows from the table's offset on.
      array = *table.children[0];
      if (table.length < 0 || table.offset < 0 || array.length < 0 || array.offset < 0) {
        return malformed(parameter, "negative length or offset");
      }
      if (table.offset > array.length || table.length > array.length - table.offset) {
        return malformed(parameter, "a table longer than its field");
      }
      if (__builtin_add_overflow(array.offset, table.offset, &array.offset)) {
        return malformed(parameter, "offset and length beyond what memory can hold");
      }
      array.length = table.length;
    }
    array.release = nullptr;  // a view: the chunk is released with the column
    column.arrays.push_back(array);
  }
  return std::nullopt;
}

std::optional<ColumnError> read_references(const char* parameter, const ImportedColumn& column, References& out) {
  const ArrowSchema& schema = *column.type;
  const std::vector<ArrowArray>& chunks = column.arrays;
  const std::string_view format = format_of(schema);
  ReferenceLayout layout;
  const auto wrong_type = [&](std::string why) {
    return ColumnError{ErrorKind::Type, "argument '" + std::string(parameter) + "': " + why};
  };
  if (schema.dictionary != nullptr) {
    return wrong_type("expected a datetime.date or an Arrow date32 or timestamp array, got " + type_name(schema));
  }
  const std::optional<formats::Timestamp> timestamp = formats::timestamp_of(format);
  if (format == formats::kDate32) {
    layout.storage = ReferenceLayout::Storage::Int32Days;
  } else if (format == formats::kDate64) {
    layout.storage = ReferenceLayout::Storage::Int64;
    layout.per_day = 86'400'000;
  } else if (timestamp && std::string_view("smun").find(timestamp->unit) != std::string_view::npos) {
    layout.storage = ReferenceLayout::Storage::Int64;
    constexpr std::int64_t kSecondsPerDay = 86'400;
    const std::int64_t per_second = timestamp->unit == 's'   ? 1
                                    : timestamp->unit == 'm' ? 1'000
                                    : timestamp->unit == 'u' ? 1'000'000
                                                             : 1'000'000'000;
    layout.per_day = kSecondsPerDay * per_second;
    const std::optional<std::int64_t> shift = fixed_zone_offset(timestamp->zone);
    if (!shift) {
      return wrong_type(type_name(schema) +
                        " is in a time zone with rules of its own; pass date32 (each row's date in that zone), "
                        "naive timestamps, or timestamps in UTC or at a fixed offset");
    }
    layout.zone_shift = *shift * per_second;
  } else {
    return wrong_type("expected a datetime.date or an Arrow date32 or timestamp array, got " + type_name(schema));
  }
  std::int64_t total = 0;
  for (const ArrowArray* chunk = chunks.data(); chunk != chunks.data() + chunks.size(); ++chunk) {
    if (chunk->length < 0 || chunk->offset < 0) return malformed(parameter, "negative length or offset");
    if (chunk->n_buffers != 2 || chunk->buffers == nullptr) return malformed(parameter, "wrong number of buffers");
    if (chunk->length > 0 && chunk->buffers[1] == nullptr) return malformed(parameter, "no values buffer");
    const std::int64_t width = layout.storage == ReferenceLayout::Storage::Int32Days ? 4 : 8;
    if (auto error = check_extent(parameter, *chunk, width, 0)) return error;
    if (auto error = add_rows(parameter, total, chunk->length)) return error;
  }
  out.single.reset();
  out.days.clear();
  out.days.reserve(static_cast<std::size_t>(total));
  for (const ArrowArray& chunk : chunks) {
    for (std::int64_t row = 0; row < chunk.length; ++row) {
      if (!row_valid(chunk, row)) {
        out.days.push_back(References::kNullDay);
        continue;
      }
      const std::int64_t at = chunk.offset + row;
      if (layout.storage == ReferenceLayout::Storage::Int32Days) {
        out.days.push_back(static_cast<const std::int32_t*>(chunk.buffers[1])[at]);
        continue;
      }
      const std::int64_t value = static_cast<const std::int64_t*>(chunk.buffers[1])[at];
      // The day and the time into it, each by itself (day * per_day can
      // pass INT64_MIN), then the zone's shift, which moves the time by
      // less than a day: no sum can overflow.
      const std::int64_t day = floor_div(value, layout.per_day);
      const std::int64_t time = floor_mod(value, layout.per_day);
      out.days.push_back(day + floor_div(time + layout.zone_shift, layout.per_day));
    }
  }
  return std::nullopt;
}

}  // namespace datafala::arrow
