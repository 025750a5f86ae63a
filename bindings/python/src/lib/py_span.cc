#include "py_span.h"

#include <array>
#include <cstring>
#include <variant>

#include "args.h"
#include "date_capi.h"
#include "entry_guard.h"
#include "expr_capi.h"
#include "free_list.h"
#include "py_human_date_expr.h"
#include "py_ref.h"

namespace datafala::python {
namespace {

struct PySpan {
  PyObject_HEAD
  Py_ssize_t start;
  Py_ssize_t end;
  PyObject* source;  // the str the span was found in; owned
  PyObject* text;    // source[start:end]; owned; null until first asked for
  PyObject* expr;    // the HumanDateExpr object; owned; null until first asked for
  DayExpr value;
};

PySpan* as_span(PyObject* self) { return reinterpret_cast<PySpan*>(self); }

// The variants' names (kDayExprKinds), indexed like the variant; interned,
// kept for good.
std::array<PyObject*, std::size(kDayExprKinds)> g_kinds{};
// A variant added without its name would leave an empty entry at the end.
static_assert(
    [] {
      for (const std::string_view name : kDayExprKinds) {
        if (name.empty()) return false;
      }
      return true;
    }(),
    "every alternative of DayExpr needs its kind name in kDayExprKinds");

// The grain names (kGrainNames), indexed like Grain; interned, kept for good.
std::array<PyObject*, std::size(kGrainNames)> g_grains{};

// Makes the interned str of each name still missing from `out`; false with
// an exception set (the ones made are kept, for the next call).
template <std::size_t N>
bool intern_names(const std::string_view (&names)[N], std::array<PyObject*, N>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    if (out[i] == nullptr) {
      out[i] = PyUnicode_FromStringAndSize(names[i].data(), static_cast<Py_ssize_t>(names[i].size()));
      if (out[i] != nullptr) PyUnicode_InternInPlace(&out[i]);  // kept for good
      if (out[i] == nullptr) return false;
    }
  }
  return true;
}

PyTypeObject* g_span_type = nullptr;  // one strong reference kept for good
PyTypeObject* g_expr_type = nullptr;  // datafala's class, from its _C_API; one reference kept for good

// No subclass: every instance has this layout and this dealloc, which the
// free list needs.
constexpr unsigned long kFlags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_IMMUTABLETYPE | Py_TPFLAGS_HAVE_GC;
static_assert((kFlags & Py_TPFLAGS_BASETYPE) == 0);

// Freed spans of exact str texts, for new_span to reuse for the same. A
// span that the collector tracks is allocated and freed through it, which
// counts it toward the next collection: the spans of a str subclass keep
// the rhythm of collections they would have without the list (reusing
// uncounted blocks for them lets far more of a round's cycles outlive a
// young collection).
FreeList g_free;

// A span takes part in the garbage collector, as re.Match does: a str
// subclass that keeps its own spans makes a cycle through `source`.
int traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(Py_TYPE(self));  // an instance of a heap type refers to it
  Py_VISIT(as_span(self)->source);
  Py_VISIT(as_span(self)->text);
  Py_VISIT(as_span(self)->expr);
  return 0;
}

int clear(PyObject* self) {
  Py_CLEAR(as_span(self)->source);
  Py_CLEAR(as_span(self)->text);
  Py_CLEAR(as_span(self)->expr);
  return 0;
}

void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  const bool collectable = PyObject_GC_IsTracked(self);
  PyObject_GC_UnTrack(self);
  clear(self);
  if (collectable || !g_free.push(self)) type->tp_free(self);
  Py_DECREF(type);  // each instance of a heap type holds a reference to it
}

PyObject* kind_of(const PySpan* span) { return g_kinds[span->value.index()]; }

// The span's text, made at the first call (borrowed: the span keeps it);
// null with an exception set on failure.
PyObject* text_of(PySpan* span) {
  if (span->text == nullptr) {
    if (span->source == nullptr) {  // cleared by the collector, as part of a cycle being freed
      PyErr_SetString(PyExc_ReferenceError, "the span's text has been freed");
      return nullptr;
    }
    span->text = PyUnicode_Substring(span->source, span->start, span->end);  // exactly a str
  }
  return span->text;
}

PyObject* repr(PyObject* self) {
  return guarded([&]() -> PyObject* {
    PySpan* span = as_span(self);
    PyObject* text = text_of(span);
    if (text == nullptr) return nullptr;
    return PyUnicode_FromFormat("Span(%R, %zd, %zd, %R)", text, span->start, span->end, kind_of(span));
  });
}

PyObject* richcompare(PyObject* self, PyObject* other, int op) {
  return guarded([&]() -> PyObject* {
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(other, g_span_type)) {
      Py_RETURN_NOTIMPLEMENTED;
    }
    PySpan* a = as_span(self);
    PySpan* b = as_span(other);
    bool equal = a->start == b->start && a->end == b->end && a->value == b->value;
    if (equal) {
      PyObject* a_text = text_of(a);
      PyObject* b_text = a_text == nullptr ? nullptr : text_of(b);
      if (b_text == nullptr) return nullptr;
      const int same_text = PyUnicode_Compare(a_text, b_text);
      if (same_text == -1 && PyErr_Occurred()) return nullptr;
      equal = same_text == 0;
    }
    return PyBool_FromLong(equal == (op == Py_EQ));
  });
}

PyObject* get_text(PyObject* self, void*) {
  return guarded([&]() -> PyObject* { return Py_XNewRef(text_of(as_span(self))); });
}

PyObject* get_kind(PyObject* self, void*) { return Py_NewRef(kind_of(as_span(self))); }

PyObject* get_grain(PyObject* self, void*) {
  return Py_NewRef(g_grains[static_cast<std::size_t>(grain_of(as_span(self)->value))]);
}

PyObject* get_expr(PyObject* self, void*) {
  return guarded([&]() -> PyObject* {
    PySpan* span = as_span(self);
    if (span->expr == nullptr) {
      // Only the five kinds that datafala knows have a HumanDateExpr.
      const std::optional<HumanDateExpr> exact = as_human_date_expr(span->value);
      if (!exact) Py_RETURN_NONE;
      span->expr = new_human_date_expr(g_expr_type, *exact);
      if (span->expr == nullptr) return nullptr;
    }
    return Py_NewRef(span->expr);
  });
}

constexpr Signature<1> kRelativeTo{"Span.relative_to", {"now"}};
constexpr Signature<1> kPeriodRelativeTo{"Span.period_relative_to", {"now"}};

// The reference date argument, read as HumanDateExpr.relative_to reads it;
// false with an exception set.
bool read_now(const Signature<1>& signature, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames,
              std::optional<CalendarDate>& now) {
  std::array<PyObject*, 1> arguments{};  // borrowed from the caller's vector
  if (!parse_arguments(signature, args, nargsf, kwnames, arguments)) return false;
  YearMonthDay now_fields{};
  return convert_date("now", arguments[0], now, now_fields);
}

PyObject* date_out_of_range() {
  PyErr_SetString(PyExc_OverflowError, "date value out of range");
  return nullptr;
}

PyObject* relative_to(PyObject* self, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    const DayExpr& value = as_span(self)->value;
    if (const std::optional<HumanDateExpr> exact = as_human_date_expr(value)) {
      return resolve_expr(kRelativeTo, *exact, args, nargsf, kwnames);
    }
    std::optional<CalendarDate> now;
    if (!read_now(kRelativeTo, args, nargsf, kwnames, now)) return nullptr;
    const Resolution resolved = resolve(value, *now);
    if (!resolved || (*resolved && !has_python_date(**resolved))) return date_out_of_range();
    if (!*resolved) Py_RETURN_NONE;
    return make_date((*resolved)->ymd());
  });
}

PyObject* period_relative_to(PyObject* self, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* {
    std::optional<CalendarDate> now;
    if (!read_now(kPeriodRelativeTo, args, nargsf, kwnames, now)) return nullptr;
    const PeriodResolution resolved = resolve_period(as_span(self)->value, *now);
    // Both ends must be dates: a period that runs past 9999-12-31 has no
    // last day to give, even where its first day has one.
    if (!resolved || (*resolved && (!has_python_date((*resolved)->first) || !has_python_date((*resolved)->last)))) {
      return date_out_of_range();
    }
    if (!*resolved) Py_RETURN_NONE;
    const PyRef first = PyRef::steal(make_date((*resolved)->first.ymd()));
    if (!first) return nullptr;
    const PyRef last = (*resolved)->last == (*resolved)->first ? PyRef::borrow(first.get())
                                                               : PyRef::steal(make_date((*resolved)->last.ymd()));
    if (!last) return nullptr;
    return PyTuple_Pack(2, first.get(), last.get());
  });
}

PyMemberDef g_members[] = {
    {"start", Py_T_PYSSIZET, offsetof(PySpan, start), Py_READONLY,
     "Character offset of the phrase's first character in the text."},
    {"end", Py_T_PYSSIZET, offsetof(PySpan, end), Py_READONLY,
     "Character offset just after the phrase's last character."},
    {nullptr, 0, 0, 0, nullptr},
};

PyGetSetDef g_getset[] = {
    {"text", get_text, nullptr, "The phrase as it stands in the text: text[start:end].", nullptr},
    {"kind", get_kind, nullptr,
     "What the phrase names, in snake case: 'named_day', 'in_n_days', 'this_week_weekday', "
     "'next_week_weekday' or 'ordinal_weekday_of_month' (the kinds of datafala's grammar), or one that "
     "the everyday grammar adds: 'past_named_day', 'relative_offset', 'weekday_of_next_week', "
     "'last_weekday', 'weekday_of_last_week', 'last_weekday_of_month', "
     "'ordinal_weekday_of_relative_month', 'calendar_day', 'in_n_business_days', "
     "'weekday_of_this_week', or the periods and named days: 'relative_period', 'named_period', "
     "'part_of_month', 'weekend_of_month', 'rolling_period', 'date_range', 'month_range', 'holiday'.",
     nullptr},
    {"grain", get_grain, nullptr,
     "How much of the calendar the phrase names: 'day', 'week', 'weekend', 'month', 'quarter', "
     "'semester', 'year' or 'range' (any other run of days).",
     nullptr},
    {"expr", get_expr, nullptr,
     "The phrase's datafala.HumanDateExpr for the five kinds of datafala's grammar; None for the "
     "kinds that only the everyday grammar reads.",
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyMethodDef g_methods[] = {
    {"relative_to", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(relative_to)),
     METH_FASTCALL | METH_KEYWORDS,
     "relative_to($self, now)\n--\n\nThe date the phrase names against the reference date `now`, "
     "or None for an occurrence the month lacks; as HumanDateExpr.relative_to. A period gives its first "
     "day, as Duckling gives a week's value at its start."},
    {"period_relative_to", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(period_relative_to)),
     METH_FASTCALL | METH_KEYWORDS,
     "period_relative_to($self, now)\n--\n\nThe first and last days, both included, of what the phrase "
     "names against the reference date `now`, as a tuple of two datetime.date: (d, d) for a single day. "
     "None where relative_to gives None; TypeError and OverflowError as there (OverflowError too for a "
     "period that ends after 9999-12-31)."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot g_slots[] = {
    {Py_tp_doc, const_cast<char*>("A date phrase found in a text: where it lies, what it says.")},
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_traverse, reinterpret_cast<void*>(traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(clear)},
    {Py_tp_repr, reinterpret_cast<void*>(repr)},
    {Py_tp_richcompare, reinterpret_cast<void*>(richcompare)},
    {Py_tp_members, g_members},
    {Py_tp_getset, g_getset},
    {Py_tp_methods, g_methods},
    {0, nullptr},
};

PyType_Spec g_spec = {
    "datafala_spans.Span", static_cast<int>(sizeof(PySpan)), 0, kFlags, g_slots,
};

}  // namespace

PyTypeObject* span_type() {
  if (g_span_type != nullptr) return g_span_type;
  if (g_expr_type == nullptr) {
    g_expr_type = import_expr_type();
    if (g_expr_type == nullptr) return nullptr;
  }
  if (!intern_names(kDayExprKinds, g_kinds) || !intern_names(kGrainNames, g_grains)) return nullptr;
  g_span_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_spec));
  if (g_span_type == nullptr && !PyErr_Occurred()) PyErr_NoMemory();  // as for HumanDateExpr
  return g_span_type;
}

PyObject* new_span(PyObject* source, Py_ssize_t start, Py_ssize_t end, const DayExpr& expr) {
  // A kept block is untracked, as a newly allocated one is.
  const bool collectable = !PyUnicode_CheckExact(source);
  PySpan* span = collectable ? nullptr : reinterpret_cast<PySpan*>(g_free.take(g_span_type));
  if (span == nullptr) span = PyObject_GC_New(PySpan, g_span_type);
  if (span == nullptr) return nullptr;
  span->start = start;
  span->end = end;
  span->source = Py_NewRef(source);
  span->text = nullptr;
  span->expr = nullptr;
  ::new (static_cast<void*>(&span->value)) DayExpr(expr);
  // Only a text of a str subclass, which can hold attributes, can lead back
  // to the span; with an exact str, as with a tuple of atoms, the collector
  // has nothing to find, so the span stays out of its lists.
  if (collectable) PyObject_GC_Track(span);  // once every field is set
  return reinterpret_cast<PyObject*>(span);
}

}  // namespace datafala::python
