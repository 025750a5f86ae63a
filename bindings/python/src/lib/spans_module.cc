// spans_module.cc: the extension module datafala_spans.
//
//   find_all(text, locale_name, *, whole_words=True, grammar="everyday")  -> list[Span]
//
// The phrases of a text with where each lies. The everyday grammar reads
// text as people write it (any case, no accents, the days of chat); the
// exact one is datafala's own: with grammar="exact" and whole_words=False
// the spans' expressions are exactly extract_all's. Like datafala, a single-phase module created once
// per process and refused by any other interpreter.

#include <Python.h>

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "args.h"
#include "entry_guard.h"
#include "lib/datafala.h"
#include "py_ref.h"
#include "py_span.h"
#include "single_interpreter.h"

namespace datafala::python {
namespace {

SingleInterpreter g_interpreter;
PyObject* g_module = nullptr;          // one strong reference kept for good

constexpr Signature<4> kFindAll{"find_all", {"text", "locale_name", "whole_words", "grammar"}, 2};

// Character offsets of byte offsets into UTF-8 text, asked for in
// increasing order: each call counts the characters since the last one.
class CharacterOffsets {
 public:
  CharacterOffsets(std::string_view text, bool ascii) : text_(text), ascii_(ascii) {}

  Py_ssize_t at(std::size_t byte) {
    if (ascii_) return static_cast<Py_ssize_t>(byte);
    characters_ += static_cast<Py_ssize_t>(characters_in(text_.substr(byte_, byte - byte_)));
    byte_ = byte;
    return characters_;
  }

 private:
  // Every byte but a continuation byte (10xxxxxx) begins a character.
  static std::size_t characters_in(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    std::size_t continuations = 0;
#if defined(__SSE2__)
    // 16 bytes a step: a continuation byte is one below -64 as a signed
    // byte. Each byte lane counts up to 255 of them before the lanes are
    // summed into the total.
    const __m128i below = _mm_set1_epi8(-64);
    while (n - i >= 16) {
      __m128i lanes = _mm_setzero_si128();
      for (std::size_t step = 0; step < 255 && n - i >= 16; ++step, i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        lanes = _mm_sub_epi8(lanes, _mm_cmplt_epi8(v, below));  // -(-1) per continuation byte
      }
      const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
      continuations += static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                       static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
#else
    // Eight bytes a step: a continuation byte has its top bit set and the
    // next one, shifted up into the top bit's place, clear; the
    // multiplication adds the eight one-bit flags up into the top byte.
    constexpr std::uint64_t kTopBits = 0x8080808080808080u;
    for (; n - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      const std::uint64_t flags = (word & ~(word << 1) & kTopBits) >> 7;
      continuations += static_cast<std::size_t>((flags * 0x0101010101010101u) >> 56);
    }
#endif
    for (; i < n; ++i) continuations += (p[i] & 0xC0) == 0x80;
    return n - continuations;
  }

  std::string_view text_;
  bool ascii_;
  std::size_t byte_ = 0;
  Py_ssize_t characters_ = 0;
};

// The list of Spans for `found` (PhraseSpans or DaySpans) in `text`.
template <class Found>
PyObject* span_list(PyObject* text, std::string_view input, const std::vector<Found>& found) {
  CharacterOffsets offsets(input, PyUnicode_IS_ASCII(text));
  PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(found.size())));
  if (!list) return nullptr;
  for (std::size_t i = 0; i < found.size(); ++i) {
    const Py_ssize_t start = offsets.at(found[i].start);
    const Py_ssize_t end = offsets.at(found[i].end);
    PyObject* span = nullptr;
    if constexpr (std::is_same_v<Found, PhraseSpan>) {
      span = new_span(text, start, end, as_day_expr(found[i].expr));
    } else {
      span = new_span(text, start, end, found[i].expr);
    }
    if (span == nullptr) return nullptr;  // the list's unfilled slots are null: safe to drop
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), span);  // steals `span`
  }
  return list.release();
}

PyObject* find_all(PyObject* /*module*/, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::array<PyObject*, 4> arguments{};  // borrowed from the caller's vector
    if (!parse_arguments(kFindAll, args, nargsf, kwnames, arguments)) return nullptr;
    std::string_view input;
    std::string_view locale_name;
    std::string_view grammar_name = "everyday";
    bool whole_words = true;
    if (!convert_text("text", arguments[0], input)) return nullptr;
    if (!convert_text("locale_name", arguments[1], locale_name)) return nullptr;
    if (arguments[2] != nullptr && !convert_flag("whole_words", arguments[2], whole_words)) return nullptr;
    if (arguments[3] != nullptr && !convert_text("grammar", arguments[3], grammar_name)) return nullptr;
    const bool everyday = grammar_name == "everyday";
    if (!everyday && grammar_name != "exact") {
      PyRef message =
          PyRef::steal(PyUnicode_FromFormat("Unknown grammar: %R (expected 'everyday' or 'exact')", arguments[3]));
      if (message) PyErr_SetObject(PyExc_ValueError, message.get());
      return nullptr;
    }
    const ScanOptions options{whole_words};
    if (everyday) {
      const DayGrammar* grammar = look_up_everyday_locale(arguments[1], locale_name);
      if (grammar == nullptr) return nullptr;
      return span_list(arguments[0], input, extract_spans(input, *grammar, options));
    }
    const LocaleParser* grammar = look_up_locale(arguments[1], locale_name);
    if (grammar == nullptr) return nullptr;
    return span_list(arguments[0], input, extract_spans(input, *grammar, options));
  });
}

PyMethodDef g_methods[] = {
    {"find_all", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(find_all)),
     METH_FASTCALL | METH_KEYWORDS,
     "find_all(text, locale_name, *, whole_words=True, grammar='everyday')\n--\n\n"
     "Every date phrase of `text` as a Span, in text order. With whole_words, a phrase counts only\n"
     "when neither the character before it nor the one after it is a letter, digit, '_' or\n"
     "combining mark. grammar='everyday' reads text as people write it: any case, with or\n"
     "without accents, and the days of chat ('ontem', 'sexta que vem', 'dia 20/12');\n"
     "grammar='exact' is datafala's own grammar, and with whole_words=False its phrases are\n"
     "exactly datafala.extract_all's."},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_module_def = {
    PyModuleDef_HEAD_INIT,
    "datafala_spans",  // m_name
    "Date phrases of a text with their positions, beside datafala.",
    0,          // m_size: no per-module state
    g_methods,  // m_methods
    nullptr,    // m_slots
    nullptr,    // m_traverse
    nullptr,    // m_clear
    nullptr,    // m_free
};

bool add_attributes(PyObject* module) {
  if (PyModule_AddObjectRef(module, "Span", reinterpret_cast<PyObject*>(span_type())) < 0) return false;
  PyRef all = PyRef::steal(Py_BuildValue("[ss]", "find_all", "Span"));
  return all && PyModule_AddObjectRef(module, "__all__", all.get()) == 0;
}

PyObject* init_module() {
  if (!g_interpreter.admit("datafala_spans")) return nullptr;
  if (g_module != nullptr) return Py_NewRef(g_module);
  if (span_type() == nullptr) return nullptr;
  PyRef module = PyRef::steal(PyModule_Create2(&g_module_def, PYTHON_API_VERSION));
  if (!module || !add_attributes(module.get())) return nullptr;
  g_module = module.release();  // the process's reference
  return Py_NewRef(g_module);
}

}  // namespace
}  // namespace datafala::python

PyMODINIT_FUNC PyInit_datafala_spans(void) {
  return datafala::python::guarded([] { return datafala::python::init_module(); });
}
