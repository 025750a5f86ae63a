// single_interpreter.h: keeping a single-phase module to one interpreter.
//
// The module's objects (its class objects, the date interface) are kept in
// process-wide variables, which would be shared, wrongly, between
// interpreters. So the first interpreter to initialise the module owns it
// for the life of the process, and initialisation in any other one fails
// with ImportError.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>

namespace datafala::python {

class SingleInterpreter {
 public:
  // True when the current interpreter owns the module (claiming it if none
  // does yet); otherwise false with ImportError "<module> does not support
  // being imported in more than one interpreter" set.
  bool admit(const char* module_name) {
    const std::int64_t id = PyInterpreterState_GetID(PyInterpreterState_Get());
    if (id < 0) return false;  // the interpreter's exception is set
    std::int64_t expected = -1;
    if (!owner_.compare_exchange_strong(expected, id) && expected != id) {
      PyErr_Format(PyExc_ImportError, "%s does not support being imported in more than one interpreter", module_name);
      return false;
    }
    return true;
  }

 private:
  std::atomic<std::int64_t> owner_{-1};  // the owning interpreter's id; -1 before that
};

}  // namespace datafala::python
