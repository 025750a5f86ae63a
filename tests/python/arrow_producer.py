"""A producer of the Arrow PyCapsule interface in ctypes, with no Arrow library.

It hands out string and date32 arrays as capsules whose release callbacks
count their calls, over buffers the test can read back afterwards, so a test
sees exactly what a consumer did with them: how often it released each
struct, and whether it wrote to a buffer. A capsule that is dropped with its
struct still live releases it, as every producer's capsule does.

    column = StringColumn(["hoje", None, "amanhã"])
    datafala_spans.dates_column(column, date)
    assert column.releases == 1 and column.buffers_unchanged()
"""

import ctypes
import struct

_pythonapi = ctypes.pythonapi
_pythonapi.PyCapsule_New.restype = ctypes.py_object
_pythonapi.PyCapsule_New.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
_pythonapi.PyCapsule_GetPointer.restype = ctypes.c_void_p
_pythonapi.PyCapsule_GetPointer.argtypes = [ctypes.c_void_p, ctypes.c_char_p]


class ArrowSchema(ctypes.Structure):
    pass


class ArrowArray(ctypes.Structure):
    pass


SchemaRelease = ctypes.CFUNCTYPE(None, ctypes.POINTER(ArrowSchema))
ArrayRelease = ctypes.CFUNCTYPE(None, ctypes.POINTER(ArrowArray))
ArrowSchema._fields_ = [
    ("format", ctypes.c_char_p), ("name", ctypes.c_char_p), ("metadata", ctypes.c_char_p),
    ("flags", ctypes.c_int64), ("n_children", ctypes.c_int64), ("children", ctypes.c_void_p),
    ("dictionary", ctypes.c_void_p), ("release", SchemaRelease), ("private_data", ctypes.c_void_p),
]
ArrowArray._fields_ = [
    ("length", ctypes.c_int64), ("null_count", ctypes.c_int64), ("offset", ctypes.c_int64),
    ("n_buffers", ctypes.c_int64), ("n_children", ctypes.c_int64),
    ("buffers", ctypes.POINTER(ctypes.c_void_p)), ("children", ctypes.c_void_p),
    ("dictionary", ctypes.c_void_p), ("release", ArrayRelease), ("private_data", ctypes.c_void_p),
]

SCHEMA_NAME = b"arrow_schema"
ARRAY_NAME = b"arrow_array"
CapsuleDestructor = ctypes.CFUNCTYPE(None, ctypes.c_void_p)


def _release_live(kind, name):
    def destructor(capsule):
        pointer = ctypes.cast(_pythonapi.PyCapsule_GetPointer(capsule, name), ctypes.POINTER(kind))
        if pointer.contents.release:
            pointer.contents.release(pointer)

    return CapsuleDestructor(destructor)


_SCHEMA_DESTRUCTOR = _release_live(ArrowSchema, SCHEMA_NAME)
_ARRAY_DESTRUCTOR = _release_live(ArrowArray, ARRAY_NAME)


class Column:
    """One array of `format` over `buffers` (bytes or None each), exported
    afresh by every __arrow_c_array__ call."""

    def __init__(self, format, length, buffers, offset=0, null_count=-1):
        self.format = format.encode()
        self.length, self.offset, self.null_count = length, offset, null_count
        self._buffers = [None if b is None else ctypes.create_string_buffer(b, len(b) or 1) for b in buffers]
        self._originals = [None if b is None else bytes(b) for b in buffers]
        self.releases = 0  # array releases; schema releases are counted apart
        self.schema_releases = 0
        self._keep = []

    def buffers_unchanged(self):
        return all(o is None or b.raw[:len(o)] == o for b, o in zip(self._buffers, self._originals))

    def _on_schema_release(self, pointer):
        self.schema_releases += 1
        pointer.contents.release = SchemaRelease()

    def _on_array_release(self, pointer):
        self.releases += 1
        pointer.contents.release = ArrayRelease()

    def __arrow_c_array__(self, requested_schema=None):
        schema = ArrowSchema(format=self.format, name=b"", flags=2)
        schema.release = SchemaRelease(self._on_schema_release)
        pointers = (ctypes.c_void_p * len(self._buffers))(
            *[None if b is None else ctypes.addressof(b) for b in self._buffers])
        array = ArrowArray(length=self.length, null_count=self.null_count, offset=self.offset,
                           n_buffers=len(self._buffers), n_children=0,
                           buffers=ctypes.cast(pointers, ctypes.POINTER(ctypes.c_void_p)))
        array.release = ArrayRelease(self._on_array_release)
        self._keep += [schema, array, pointers, schema.release, array.release]
        return (_pythonapi.PyCapsule_New(ctypes.addressof(schema), SCHEMA_NAME,
                                         ctypes.cast(_SCHEMA_DESTRUCTOR, ctypes.c_void_p)),
                _pythonapi.PyCapsule_New(ctypes.addressof(array), ARRAY_NAME,
                                         ctypes.cast(_ARRAY_DESTRUCTOR, ctypes.c_void_p)))


def bitmap(valid):
    out = bytearray((len(valid) + 7) // 8)
    for i, v in enumerate(valid):
        if v:
            out[i // 8] |= 1 << (i % 8)
    return bytes(out)


def string_column(texts, raw=None):
    """A string array ("u") of `texts`, None for a null; `raw` replaces the
    UTF-8 of the texts by the given bytes (for invalid UTF-8)."""
    encoded = raw if raw is not None else [b"" if t is None else t.encode() for t in texts]
    offsets = [0]
    for e in encoded:
        offsets.append(offsets[-1] + len(e))
    validity = bitmap([t is not None for t in texts]) if None in texts else None
    return Column("u", len(texts), [validity, struct.pack(f"<{len(offsets)}i", *offsets), b"".join(encoded)])


def date32_column(days):
    validity = bitmap([d is not None for d in days]) if None in days else None
    return Column("tdD", len(days), [validity, struct.pack(f"<{len(days)}i", *(d or 0 for d in days))])
