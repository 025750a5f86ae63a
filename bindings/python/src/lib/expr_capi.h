// expr_capi.h: datafala's HumanDateExpr class, handed to datafala_spans.
//
// A span's expr is an object of datafala's own class, so that it is equal to
// and of the type of what datafala.parse returns. datafala puts the class in
// a capsule, as datetime hands out its types in datetime.datetime_CAPI, but
// keeps it in the interpreter's dictionary for extensions
// (PyInterpreterState_GetDict) under the capsule's name rather than as a
// module attribute: datafala's attributes are its two functions and
// __all__, and nothing else. datafala_spans takes it from there.
// Both modules are built from the same sources, so datafala_spans makes the
// instances itself: the capsule also says which version of this interface
// it is, and the class says the size of its instances, so that two modules
// from different builds refuse each other instead of writing past an object.
#pragma once

#include <Python.h>

#include <cstdint>

namespace datafala::python {

inline constexpr char kExprCApiName[] = "datafala._C_API";
// Raise it with any change to ExprCApi, or to the meaning of the bytes of a
// HumanDateExpr that keeps their size.
inline constexpr std::uint32_t kExprCApiVersion = 1;

// Every version begins with `version` and `size`, so that any datafala_spans
// can read them and refuse what it does not know.
struct ExprCApi {
  std::uint32_t version;  // kExprCApiVersion of the datafala that made it
  std::uint32_t size;     // sizeof(ExprCApi) there
  // The HumanDateExpr class (borrowed: datafala keeps its reference for
  // good), made at the first call, as at datafala's own first use of it;
  // null with an exception set on failure.
  PyTypeObject* (*expr_type)();
};

// datafala's side: leaves the capsule in the interpreter's dictionary; false
// with an exception set on failure.
bool add_expr_capi();

// datafala_spans' side: imports datafala and returns its class (a new
// reference). Null with an exception set: the import's own error,
// MemoryError, ImportError when datafala left no capsule or one of a
// version, size or instance layout other than this build's, TypeError when
// what it left under the name is no capsule of that name.
PyTypeObject* import_expr_type();

}  // namespace datafala::python
