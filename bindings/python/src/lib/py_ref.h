// py_ref.h: an owned reference to a Python object.
//
// `PyRef` holds one strong reference and drops it when it goes out of scope.
// It is made from a reference the caller already owns (`steal`, e.g. the
// result of a call that returns a new reference) or from one it only borrows
// (`borrow`, which takes a reference of its own). `release` hands the
// reference back to the caller, e.g. to return it to the interpreter.
//
//   PyRef name = PyRef::steal(PyObject_GetAttr(func, key));  // new reference
//   if (!name) return nullptr;                               // exception set
//   ...
//   return name.release();
//
// Only ever used with the interpreter lock held.
#pragma once

#include <Python.h>

#include <utility>

namespace datafala::python {

class PyRef {
 public:
  PyRef() = default;
  ~PyRef() { Py_XDECREF(object_); }

  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;
  PyRef(PyRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  PyRef& operator=(PyRef&& other) noexcept {
    PyObject* old = std::exchange(object_, std::exchange(other.object_, nullptr));
    Py_XDECREF(old);
    return *this;
  }

  // Takes over a reference that the caller owns; `object` may be null.
  static PyRef steal(PyObject* object) { return PyRef(object); }
  // Takes a new reference to a borrowed `object`; `object` may be null.
  static PyRef borrow(PyObject* object) { return PyRef(Py_XNewRef(object)); }

  PyObject* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Gives the reference up to the caller, leaving this empty.
  PyObject* release() { return std::exchange(object_, nullptr); }

 private:
  explicit PyRef(PyObject* object) : object_(object) {}
  PyObject* object_ = nullptr;
};

}  // namespace datafala::python
