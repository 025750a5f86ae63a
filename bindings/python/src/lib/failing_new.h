// failing_new.h: a test build's global operator new that fails on request.
//
// Built into both modules only with the CMake option DATAFALA_FAILING_NEW,
// which the sanitizer run turns on. Each module then has, beside its
// ordinary attributes, a private function
//
//   _fail_new_at(k)   the k-th call of operator new from now on (k = 0: the
//                     next) throws std::bad_alloc, and that one only;
//                     k < 0 disarms
//
// so that the allocation sweep can fail the C++ allocations (result
// vectors, error reports, the batch functions' columns) that the
// interpreter's allocator hooks never see. The module's symbols are local,
// so each module counts its own allocations.
#pragma once

#include <Python.h>

namespace datafala::python {

#if defined(DATAFALA_FAILING_NEW)
// Adds _fail_new_at to `module`; false with an exception set on failure.
bool add_failing_new(PyObject* module);
#else
inline bool add_failing_new(PyObject* /*module*/) { return true; }
#endif

}  // namespace datafala::python
