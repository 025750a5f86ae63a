/*
 * Replaces the global operator new and delete with versions over malloc and free, and counts
 * allocations down to one that throws std::bad_alloc. The counter is shared: fail_new_at, called
 * from Python, arms it, and allocate, which the forms of new here go through, takes one off per
 * call until it has fired.
 */
#include "failing_new.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Calls left before the one that fails; negative: none fails.
std::atomic<long> g_calls_before_failure{-1};

// With the counter at 2, two calls succeed (2 to 1, 1 to 0); the third finds 0, throws and leaves
// -1, which disarms it.
void* allocate(std::size_t size) {
  if (g_calls_before_failure.load(std::memory_order_relaxed) >= 0 &&
      g_calls_before_failure.fetch_sub(1, std::memory_order_relaxed) == 0) {
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which would look like a failure, so an empty request takes one
  // byte.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
// Counts like the throwing form, but reports failure as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// These free what the operator new above took from malloc; gcc's check that
// new and delete match sees only the names and would refuse them.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace datafala::python {
namespace {

PyObject* fail_new_at(PyObject* /*module*/, PyObject* k) {
  const long calls = PyLong_AsLong(k);
  // -1 is also a valid argument, so only a pending exception marks a failed conversion.
  if (calls == -1 && PyErr_Occurred()) return nullptr;
  g_calls_before_failure.store(calls < 0 ? -1 : calls, std::memory_order_relaxed);
  Py_RETURN_NONE;
}

PyMethodDef g_methods[] = {
    {"_fail_new_at", fail_new_at, METH_O,
     "_fail_new_at(k)\n--\n\nMakes the k-th operator new call from now on fail, that one only (k < 0: none)."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

bool add_failing_new(PyObject* module) { return PyModule_AddFunctions(module, g_methods) == 0; }

}  // namespace datafala::python
