// free_list.h: freed instances of one class, kept for the next allocation.
//
// A call that returns one small object per result spends a good part of its
// time in the object allocator; as the interpreter does for its floats and
// tuples, a class's dealloc hands the memory of a freed instance to a
// bounded stack, and the next instance is initialised in it (PyObject_Init:
// a new reference count, a new reference to the type). What a kept block
// holds besides is stale: the class writes every field of a reused instance
// as it writes those of a newly allocated one.
//
// Only for a class whose instances all have its exact layout and dealloc (a
// class that is not a base type), whose type object lives for good (the
// entries hold no reference to it), and only with the interpreter lock held:
//  - a free-threaded interpreter has no lock to serialise the stack with, so
//    there the stack keeps nothing;
//  - neither does the test build with the failing operator new (the
//    sanitizer run's): there every instance comes from the allocator, where
//    the allocation sweep fails it and ASan watches its lifetime.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>

namespace datafala::python {

#if defined(Py_GIL_DISABLED) || defined(DATAFALA_FAILING_NEW)
inline constexpr bool kFreeListsKeep = false;
#else
inline constexpr bool kFreeListsKeep = true;
#endif

// Instances kept per class: enough for the results of a typical call to be
// reused by the next one, at a few tens of KiB at most.
inline constexpr std::size_t kFreeListCapacity = 256;

class FreeList {
 public:
  // Keeps `block`, an instance whose dealloc has released everything it
  // held (and, for a class in the collector, untracked it); false when the
  // stack is full (or keeps nothing), and the caller frees it.
  bool push(PyObject* block) {
    if (!kFreeListsKeep || size_ == kFreeListCapacity) return false;
    blocks_[size_++] = block;
    return true;
  }

  // A kept block made a new instance of `type` (a new reference, the
  // instance's fields not yet written), or null, with no exception set, when
  // none is kept.
  PyObject* take(PyTypeObject* type) {
    if (size_ == 0) return nullptr;
    return PyObject_Init(blocks_[--size_], type);
  }

 private:
  std::array<PyObject*, kFreeListCapacity> blocks_{};
  std::size_t size_ = 0;
};

}  // namespace datafala::python
