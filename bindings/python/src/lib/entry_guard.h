// entry_guard.h: the C++/Python boundary of every entry point.
//
// No C++ exception may unwind into the interpreter. Each function that the
// interpreter calls runs its body through `guarded`, which turns an escaping
// exception into a Python exception and a null result:
//   - std::bad_alloc and std::length_error (an allocation that cannot be
//     made) become MemoryError;
//   - anything else, which the core is not known to throw, becomes
//     SystemError, so that it is not mistaken for a user error.
// In builds with assertions it also checks that the body kept the
// interpreter's rule: null result if and only if an exception is set.
#pragma once

#include <Python.h>

#include <cassert>
#include <exception>
#include <new>
#include <stdexcept>

namespace datafala::python {

template <class Body>
PyObject* guarded(Body&& body) noexcept {
  try {
    PyObject* result = body();
    // The interpreter's rule for every call: a null result exactly when an
    // exception is set.
    assert((result == nullptr) == (PyErr_Occurred() != nullptr));
    return result;
  } catch (const std::bad_alloc&) {
    return PyErr_NoMemory();
  } catch (const std::length_error&) {
    return PyErr_NoMemory();
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_SystemError, e.what());
    return nullptr;
  } catch (...) {
    PyErr_SetString(PyExc_SystemError, "unexpected C++ exception in datafala");
    return nullptr;
  }
}

}  // namespace datafala::python
