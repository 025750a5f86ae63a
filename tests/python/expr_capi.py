"""The capsule datafala leaves in the interpreter's dictionary for
extensions, through ctypes: reading and replacing it there, the struct it
points to (expr_capi.h), and capsules of the same name over structs of
one's choosing, to hand datafala_spans what a datafala of another build
would.

Imports neither module, so that a child interpreter can use it before it
imports datafala_spans.
"""

import ctypes

NAME = b"datafala._C_API"  # kept alive here: a capsule keeps the pointer, not a copy
VERSION = 1

# Prototypes of their own, so that other users of ctypes.pythonapi's shared
# function objects (arrow_producer) keep their argument types.
_get_pointer = ctypes.PYFUNCTYPE(ctypes.c_void_p, ctypes.py_object, ctypes.c_char_p)(
    ("PyCapsule_GetPointer", ctypes.pythonapi))
_new = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p)(
    ("PyCapsule_New", ctypes.pythonapi))
_interpreter = ctypes.PYFUNCTYPE(ctypes.c_void_p)(("PyInterpreterState_Get", ctypes.pythonapi))
_interpreter_dict = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)(
    ("PyInterpreterState_GetDict", ctypes.pythonapi))


_incref = ctypes.PYFUNCTYPE(None, ctypes.py_object)(("Py_IncRef", ctypes.pythonapi))


def interpreter_dict() -> dict:
    """The interpreter's dictionary for extensions, where the capsule lies under its name."""
    shared = _interpreter_dict(_interpreter())
    # A py_object result is taken as a new reference, which the returned
    # object gives back when it dies; the interpreter only lends its
    # dictionary, so the reference is taken here first.
    _incref(shared)
    return shared


KEY = NAME.decode()


# The class getter, called with the interpreter lock held (it may make the
# class): it returns a borrowed class, so its result is read as an address,
# not as an object whose reference ctypes would take over.
EXPR_TYPE = ctypes.PYFUNCTYPE(ctypes.c_void_p)


class ExprCApi(ctypes.Structure):
    _fields_ = [("version", ctypes.c_uint32), ("size", ctypes.c_uint32), ("expr_type", EXPR_TYPE)]


def read(capsule) -> ExprCApi:
    """The struct that `capsule` points to; ValueError unless it is a capsule of NAME."""
    return ExprCApi.from_address(_get_pointer(capsule, NAME))


_structs = []  # alive for as long as the capsules that point to them


def make(version: int, size: int, expr_type: type):
    """A capsule of NAME over a new struct of these fields."""
    getter = EXPR_TYPE(lambda: id(expr_type))
    api = ExprCApi(version, size, getter)
    _structs.append((api, getter))
    return _new(ctypes.addressof(api), NAME, None)
