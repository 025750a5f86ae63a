#include "py_human_date_expr.h"

#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "args.h"
#include "date_capi.h"
#include "entry_guard.h"
#include "free_list.h"

namespace datafala::python {
namespace {

static_assert(std::is_trivially_copyable_v<HumanDateExpr>);
static_assert(std::is_trivially_destructible_v<HumanDateExpr>);

static_assert(std::is_standard_layout_v<PyHumanDateExpr>);

// The class object, created on first use; one strong reference kept for
// the life of the process. Written only with the interpreter lock held.
PyTypeObject* g_type = nullptr;

// No subclass: every instance has this layout and this dealloc, which the
// free list needs.
constexpr unsigned long kFlags = Py_TPFLAGS_DEFAULT;
static_assert((kFlags & Py_TPFLAGS_BASETYPE) == 0);

// Freed instances, whichever module made them: the class's dealloc keeps
// them. The copy of this file in datafala_spans, which makes instances of
// datafala's class, never has one to reuse.
FreeList g_free;

const HumanDateExpr& value_of(PyObject* self) { return reinterpret_cast<PyHumanDateExpr*>(self)->value; }

void dealloc(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  std::destroy_at(&reinterpret_cast<PyHumanDateExpr*>(self)->value);
  if (!g_free.push(self)) type->tp_free(self);
  Py_DECREF(type);  // each instance of a heap type holds a reference to it
}

PyObject* richcompare(PyObject* self, PyObject* other, int op) {
  return guarded([&]() -> PyObject* {
    // `self` is always an instance of the class (so the class exists): the
    // interpreter calls this slot through the type of its first argument.
    if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(other, g_type)) {
      Py_RETURN_NOTIMPLEMENTED;
    }
    const bool equal = value_of(self) == value_of(other);
    return PyBool_FromLong(equal == (op == Py_EQ));
  });
}

constexpr Signature<1> kRelativeTo{"HumanDateExpr.relative_to", {"now"}};

PyObject* relative_to(PyObject* self, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) {
  return guarded([&]() -> PyObject* { return resolve_expr(kRelativeTo, value_of(self), args, nargsf, kwnames); });
}

PyMethodDef g_methods[] = {
    {"relative_to", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(relative_to)),
     METH_FASTCALL | METH_KEYWORDS, "relative_to($self, now)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot g_slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(no_constructor)},
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_richcompare, reinterpret_cast<void*>(richcompare)},
    {Py_tp_methods, g_methods},
    {0, nullptr},
};

PyType_Spec g_spec = {
    "builtins.HumanDateExpr", static_cast<int>(sizeof(PyHumanDateExpr)), 0, kFlags, g_slots,
};

}  // namespace

PyTypeObject* human_date_expr_type() {
  if (g_type == nullptr) {
    // New reference, kept for the life of the process.
    g_type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&g_spec));
    // The interpreter can fail an allocation while it builds the class and
    // return null without saying why; it can only be memory.
    if (g_type == nullptr && !PyErr_Occurred()) PyErr_NoMemory();
  }
  return g_type;
}

PyObject* no_constructor(PyTypeObject*, PyObject*, PyObject*) {
  return guarded([]() -> PyObject* {
    PyErr_SetString(PyExc_TypeError, "No constructor defined");
    return nullptr;
  });
}

PyObject* new_human_date_expr(PyTypeObject* type, const HumanDateExpr& expr) {
  // New reference; initialising the object takes a reference to the (heap)
  // type. The class has no GC and no variable part, so a kept block or the
  // plain object allocator serves; the value is then copied into the
  // uninitialised room.
  PyObject* self = g_free.take(type);
  if (self == nullptr) self = reinterpret_cast<PyObject*>(PyObject_New(PyHumanDateExpr, type));
  if (self == nullptr) return nullptr;
  ::new (static_cast<void*>(&reinterpret_cast<PyHumanDateExpr*>(self)->value)) HumanDateExpr(expr);
  return self;
}

PyObject* wrap_human_date_expr(const HumanDateExpr& expr) {
  PyTypeObject* type = human_date_expr_type();
  if (type == nullptr) return nullptr;
  return new_human_date_expr(type, expr);
}

PyObject* resolve_expr(const Signature<1>& signature, const HumanDateExpr& expr, PyObject* const* args,
                       Py_ssize_t nargsf, PyObject* kwnames) {
  std::array<PyObject*, 1> arguments{};  // borrowed from the caller's vector
  if (!parse_arguments(signature, args, nargsf, kwnames, arguments)) return nullptr;
  std::optional<CalendarDate> now;
  YearMonthDay now_fields{};
  if (!convert_date("now", arguments[0], now, now_fields)) return nullptr;
  // In fields: the date object gives them and takes them, so no day number
  // need be turned back into fields.
  const FieldResolution resolved = datafala::relative_to_fields(expr, *now, now_fields);
  if (!resolved.in_range()) {
    PyErr_SetString(PyExc_OverflowError, "date value out of range");
    return nullptr;
  }
  if (!resolved.has_date()) Py_RETURN_NONE;
  return make_date(resolved.fields());
}

}  // namespace datafala::python
