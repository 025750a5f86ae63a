#include "records.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "args.h"
#include "character_offsets.h"
#include "column_inputs.h"
#include "date_capi.h"
#include "entry_guard.h"
#include "lib/datafala.h"
#include "lib/utf8.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

constexpr Signature<10> kFindRecords{"_find_records",
                                     {"text", "own_start", "own_end", "head", "first_line", "first_column", "reference",
                                      "grammar", "whole_words", "csv"}};

struct Request {
  std::string_view head;
  Py_ssize_t own_start = 0;  // in the text's units: characters of a str, bytes of bytes
  Py_ssize_t own_end = 0;
  Py_ssize_t first_line = 0;
  Py_ssize_t first_column = 0;
  CalendarDate reference = CalendarDate::min();
  bool csv = false;
  std::string_view csv_quoted;  // the characters that make a CSV field quoted
};

bool convert_count(const char* parameter, PyObject* object, Py_ssize_t& out) {
  if (!PyLong_Check(object)) {
    set_wrong_type(object, "int");
    prefix_type_error(parameter);
    return false;
  }
  out = PyLong_AsSsize_t(object);
  return !(out == -1 && PyErr_Occurred());
}

// The byte offset of character `n` of valid UTF-8 `text` (its end when it
// has fewer).
std::size_t byte_of_character(std::string_view text, Py_ssize_t n) {
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if (!utf8::is_continuation(static_cast<unsigned char>(text[i])) && n-- == 0) break;
  }
  return i;
}

void append_number(std::string& out, Py_ssize_t value) {
  std::array<char, 24> digits{};
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

// YYYY-MM-DD, as datetime.date.isoformat writes it (the year is 1 to 9999).
void append_date(std::string& out, CalendarDate date) {
  const YearMonthDay ymd = date.ymd();
  const std::array<char, 10> text{
      static_cast<char>('0' + ymd.year / 1000),
      static_cast<char>('0' + ymd.year / 100 % 10),
      static_cast<char>('0' + ymd.year / 10 % 10),
      static_cast<char>('0' + ymd.year % 10),
      '-',
      static_cast<char>('0' + ymd.month / 10),
      static_cast<char>('0' + ymd.month % 10),
      '-',
      static_cast<char>('0' + ymd.day / 10),
      static_cast<char>('0' + ymd.day % 10),
  };
  out.append(text.data(), text.size());
}

// A JSON string as json.dumps(..., ensure_ascii=False) writes it: the two
// characters that must be escaped and the controls, the common ones by
// their short names and the others as \u00XX in lower case; everything else
// (DEL and every non-ASCII character included) as it is.
void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run not yet copied
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.substr(plain));
  out += '"';
}

// A CSV field as csv.writer's default dialect writes it: quoted, with its
// quotes doubled, when it holds one of `quoted` (a comma, a quote, a line
// feed, and from Python 3.13 on a carriage return).
void append_csv_field(std::string& out, std::string_view text, std::string_view quoted) {
  if (text.find_first_of(quoted) == std::string_view::npos) {
    out.append(text);
    return;
  }
  out += '"';
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

const DayExpr& day_expr_of(const DaySpan& span) { return span.expr; }
DayExpr day_expr_of(const PhraseSpan& span) { return as_day_expr(span.expr); }

void append_record(std::string& out, const Request& request, Py_ssize_t line, Py_ssize_t column, Py_ssize_t end,
                   std::string_view phrase, const DayExpr& expr, const std::optional<DatePeriod>& period) {
  const std::string_view kind = kind_name(expr);
  const std::string_view grain = grain_name(grain_of(expr));
  out.append(request.head);
  append_number(out, line);
  if (request.csv) {
    out += ',';
    append_number(out, column);
    out += ',';
    append_number(out, end);
    out += ',';
    append_csv_field(out, phrase, request.csv_quoted);
    out += ',';
    out.append(kind);
    out += ',';
    if (period) append_date(out, period->first);
    out += ',';
    if (period) append_date(out, period->last);
    out += ',';
    out.append(grain);
    out += '\n';
    return;
  }
  out += ", \"start\": ";
  append_number(out, column);
  out += ", \"end\": ";
  append_number(out, end);
  out += ", \"text\": ";
  append_json_string(out, phrase);
  out += ", \"kind\": \"";
  out.append(kind);
  out += "\", \"date\": ";
  if (period) {
    out += '"';
    append_date(out, period->first);
    out += "\", \"last\": \"";
    append_date(out, period->last);
    out += '"';
  } else {
    out += "null, \"last\": null";
  }
  out += ", \"grain\": \"";
  out.append(grain);
  out += "\"}\n";
}

// Whether `text` is well-formed UTF-8 (as bytes.decode("utf-8") takes it),
// and whether it is ASCII throughout.
bool well_formed(std::string_view text, bool& ascii) {
  if (arrow::first_invalid_byte(text)) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    high |= word;
  }
  for (; i < text.size(); ++i) high |= p[i];
  ascii = (high & 0x8080808080808080u) == 0;
  return true;
}

// The line feeds of `bytes`, 16 bytes a step where SSE2 is there: the
// command counts them in every chunk, on the one thread that reads, and
// std::count takes as long as the rest of that thread's work.
std::size_t line_feeds_in(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  std::size_t count = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  for (; n - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    count += static_cast<std::size_t>(std::popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, feed)))));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
}

// A phrase that names a day outside the years 1 to 9999.
struct OutOfRange {
  Py_ssize_t line;
  std::size_t start;  // bytes
  std::size_t end;
  Py_ssize_t first_character;
  Py_ssize_t characters;
};

struct Written {
  std::string records;
  std::vector<OutOfRange> out_of_range;
};

// Where the own text lies, in bytes and in characters.
struct OwnText {
  std::size_t start = 0;
  std::size_t end = 0;
  Py_ssize_t start_character = 0;
};

template <class Grammar>
void write_records(std::string_view input, bool ascii, OwnText own, const Request& request, const Grammar& grammar,
                   ScanOptions options, Written& written) {
  const auto found = extract_spans(input, grammar, options);
  std::string& out = written.records;
  out.reserve(found.size() * (request.head.size() + 128));
  CharacterOffsets characters(input, ascii);
  Py_ssize_t line = request.first_line;
  Py_ssize_t line_start = own.start_character - request.first_column;  // in characters
  std::size_t position = own.start;  // in bytes: the line breaks before it are counted
  for (const auto& span : found) {
    if (span.start < own.start) continue;
    if (span.start >= own.end) break;
    // The breaks since the last phrase's start: those inside that phrase too.
    const char* last_break = nullptr;
    for (const char* p = input.data() + position;;) {
      const auto* next = static_cast<const char*>(std::memchr(p, '\n', input.data() + span.start - p));
      if (next == nullptr) break;
      ++line;
      last_break = next;
      p = next + 1;
    }
    if (last_break != nullptr) {
      line_start = characters.at(static_cast<std::size_t>(last_break - input.data()) + 1);
    }
    position = span.start;
    const std::string_view phrase = input.substr(span.start, span.end - span.start);
    const Py_ssize_t start = characters.at(span.start);
    const auto phrase_length = static_cast<Py_ssize_t>(utf8::character_count(phrase));
    const Py_ssize_t column = start - line_start;
    const DayExpr& expr = day_expr_of(span);
    const PeriodResolution resolved = resolve_period(expr, request.reference);
    if (!resolved || (*resolved && (!has_python_date((*resolved)->first) || !has_python_date((*resolved)->last)))) {
      written.out_of_range.push_back({line, span.start, span.end, start, phrase_length});
      continue;
    }
    append_record(out, request, line, column, column + phrase_length, phrase, expr, *resolved);
  }
}

// (records, out of range) for what was written from `text`.
PyObject* result_of(PyObject* text, std::string_view input, const Written& written) {
  PyRef problems = PyRef::steal(PyList_New(0));
  if (!problems) return nullptr;
  for (const OutOfRange& phrase : written.out_of_range) {
    const PyRef where = PyRef::steal(PyLong_FromSsize_t(phrase.line));
    PyRef what;
    if (where && PyBytes_Check(text)) {
      what = PyRef::steal(PyUnicode_DecodeUTF8(input.data() + phrase.start,
                                               static_cast<Py_ssize_t>(phrase.end - phrase.start), "strict"));
    } else if (where) {
      what = PyRef::steal(
          PyUnicode_Substring(text, phrase.first_character, phrase.first_character + phrase.characters));
    }
    const PyRef problem = PyRef::steal(what ? PyTuple_Pack(2, where.get(), what.get()) : nullptr);
    if (!problem || PyList_Append(problems.get(), problem.get()) != 0) return nullptr;
  }
  const PyRef records = PyRef::steal(
      PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(written.records.size())));
  if (!records) return nullptr;
  // The records are often larger than the text: copied without the lock,
  // into bytes that no other thread can see yet.
  char* const target = PyBytes_AS_STRING(records.get());
  Py_BEGIN_ALLOW_THREADS
  std::memcpy(target, written.records.data(), written.records.size());
  Py_END_ALLOW_THREADS
  return PyTuple_Pack(2, records.get(), problems.get());
}

}  // namespace

PyObject* find_records(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::array<PyObject*, 10> arguments{};  // borrowed from the caller's vector
    if (!parse_arguments(kFindRecords, args, nargsf, kwnames, arguments)) return nullptr;
    Request request;
    PyObject* const text = arguments[0];
    std::string_view input;
    const bool from_bytes = PyBytes_Check(text);
    if (from_bytes) {
      input = std::string_view(PyBytes_AS_STRING(text), static_cast<std::size_t>(PyBytes_GET_SIZE(text)));
    } else if (!convert_text("text", text, input)) {
      return nullptr;
    }
    bool everyday = true;
    bool whole_words = true;
    std::optional<CalendarDate> reference;
    YearMonthDay reference_fields{};
    if (!convert_count("own_start", arguments[1], request.own_start) ||
        !convert_count("own_end", arguments[2], request.own_end)) {
      return nullptr;
    }
    if (!PyBytes_Check(arguments[3])) {
      set_wrong_type(arguments[3], "bytes");
      prefix_type_error("head");
      return nullptr;
    }
    request.head = std::string_view(PyBytes_AS_STRING(arguments[3]),
                                    static_cast<std::size_t>(PyBytes_GET_SIZE(arguments[3])));
    if (!convert_count("first_line", arguments[4], request.first_line) ||
        !convert_count("first_column", arguments[5], request.first_column) ||
        !convert_date("reference", arguments[6], reference, reference_fields) ||
        !convert_grammar(arguments[7], everyday) || !convert_flag("whole_words", arguments[8], whole_words)) {
      return nullptr;
    }
    request.csv = arguments[9] != Py_None;
    if (request.csv && !convert_text("csv", arguments[9], request.csv_quoted)) return nullptr;
    const Py_ssize_t length = from_bytes ? PyBytes_GET_SIZE(text) : PyUnicode_GET_LENGTH(text);
    if (request.own_start < 0 || request.own_end < request.own_start || request.own_start > length) {
      PyErr_SetString(PyExc_ValueError,
                      "own_start and own_end must satisfy 0 <= own_start <= own_end, "
                      "own_start <= len(text)");
      return nullptr;
    }
    request.own_end = std::min(request.own_end, length);
    request.reference = *reference;
    bool ascii = !from_bytes && PyUnicode_IS_ASCII(text);
    bool valid = true;
    Written written;
    std::exception_ptr escaped;
    // Only `input` (which `text` keeps, unchanged) and `written` are touched:
    // other threads may run meanwhile, the command's other jobs among them.
    // An exception waits for the lock to be taken back.
    Py_BEGIN_ALLOW_THREADS
    try {
      valid = !from_bytes || well_formed(input, ascii);
      if (valid) {
        OwnText own;
        if (from_bytes || ascii) {
          own.start = static_cast<std::size_t>(request.own_start);
          own.end = static_cast<std::size_t>(request.own_end);
          own.start_character = ascii ? request.own_start : CharacterOffsets(input, false).at(own.start);
        } else {
          own.start = byte_of_character(input, request.own_start);
          own.end = byte_of_character(input, request.own_end);
          own.start_character = request.own_start;
        }
        const ScanOptions options{whole_words};
        // The command reads Brazilian Portuguese only, whose grammars are built in.
        if (everyday) {
          write_records(input, ascii, own, request, *get_everyday_locale("pt-BR"), options, written);
        } else {
          write_records(input, ascii, own, request, *get_locale("pt-BR"), options, written);
        }
      }
    } catch (...) {
      escaped = std::current_exception();
    }
    Py_END_ALLOW_THREADS
    if (escaped) std::rethrow_exception(escaped);
    if (!valid) Py_RETURN_NONE;
    return result_of(text, input, written);
  });
}

PyObject* line_breaks(PyObject* /*module*/, PyObject* data) {
  return guarded([&]() -> PyObject* {
    if (!PyBytes_Check(data)) {
      set_wrong_type(data, "bytes");
      return nullptr;
    }
    const std::string_view bytes(PyBytes_AS_STRING(data), static_cast<std::size_t>(PyBytes_GET_SIZE(data)));
    std::size_t count = 0;
    Py_BEGIN_ALLOW_THREADS
    count = line_feeds_in(bytes);
    Py_END_ALLOW_THREADS
    return PyLong_FromSize_t(count);
  });
}

}  // namespace datafala::python
