"""Hostile Arrow producers: structs that lie about their buffers in ways a
consumer can tell, schemas that refer to themselves, and references at the
ends of the int64 range.

Every array here is malformed in a way the structs themselves show (a
negative size, a sum past 2^63, a length no memory holds, a view past its
buffer), so each must be refused with a ValueError, and read nothing
outside the producer's buffers (make sanitize runs these under ASan and
UBSan).
"""

import ctypes
import datetime
import struct

import pyarrow as pa
import pytest

import arrow_producer
from arrow_producer import ArrowArray, ArrowSchema, Column, string_column
from datafala_spans import dates_column

REF = datetime.date(2026, 12, 17)
MALFORMED = r"^argument '(texts|references)': malformed Arrow array: "
INT64_MIN = -2**63


def _capsule_struct(capsule, name, kind):
    address = arrow_producer._pythonapi.PyCapsule_GetPointer(ctypes.c_void_p(id(capsule)), name)
    return ctypes.cast(address, ctypes.POINTER(kind))


def _move(source, destination, kind):
    """Moves a struct: its bytes, and the source left released."""
    ctypes.memmove(destination, source, ctypes.sizeof(kind))
    source.contents.release = type(source.contents.release)()


class Table(Column):
    """A one-column table (a struct array of one field, as a record batch
    gives) over `field`, with a length and offset of its own."""

    def __init__(self, field, length, offset=0):
        super().__init__("+s", length, [None], offset=offset, null_count=0)
        self.field = field

    def __arrow_c_array__(self, requested_schema=None):
        field_capsules = self.field.__arrow_c_array__()
        schema_capsule, array_capsule = super().__arrow_c_array__()
        schema = _capsule_struct(schema_capsule, arrow_producer.SCHEMA_NAME, ArrowSchema)
        array = _capsule_struct(array_capsule, arrow_producer.ARRAY_NAME, ArrowArray)
        field_schema = ArrowSchema()
        field_array = ArrowArray()
        _move(_capsule_struct(field_capsules[0], arrow_producer.SCHEMA_NAME, ArrowSchema),
              ctypes.byref(field_schema), ArrowSchema)
        _move(_capsule_struct(field_capsules[1], arrow_producer.ARRAY_NAME, ArrowArray),
              ctypes.byref(field_array), ArrowArray)
        field_schema.name = b"text"
        schema_children = (ctypes.c_void_p * 1)(ctypes.addressof(field_schema))
        array_children = (ctypes.c_void_p * 1)(ctypes.addressof(field_array))
        schema.contents.n_children = array.contents.n_children = 1
        schema.contents.children = ctypes.addressof(schema_children)
        array.contents.children = ctypes.addressof(array_children)
        self._keep += [field_capsules, field_schema, field_array, schema_children, array_children]
        return schema_capsule, array_capsule


class ArrowArrayStream(ctypes.Structure):
    pass


StreamGetSchema = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ArrowArrayStream), ctypes.POINTER(ArrowSchema))
StreamGetNext = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.POINTER(ArrowArrayStream), ctypes.POINTER(ArrowArray))
StreamGetError = ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.POINTER(ArrowArrayStream))
StreamRelease = ctypes.CFUNCTYPE(None, ctypes.POINTER(ArrowArrayStream))
ArrowArrayStream._fields_ = [
    ("get_schema", StreamGetSchema), ("get_next", StreamGetNext), ("get_last_error", StreamGetError),
    ("release", StreamRelease), ("private_data", ctypes.c_void_p),
]
STREAM_NAME = b"arrow_array_stream"
_pythonapi = ctypes.pythonapi
_pythonapi.PyCapsule_New.restype = ctypes.py_object
_pythonapi.PyCapsule_New.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]


class Chunks:
    """A stream of the arrays of `columns` (Column producers of one type),
    one chunk each."""

    def __init__(self, columns):
        self.columns = columns
        self._releases = [0]
        self._keep = []

    @property
    def releases(self):
        return self._releases[0]

    def __arrow_c_stream__(self, requested_schema=None):
        # No callback refers to self, so no cycle holds the capsules past
        # the stream's release, which drops them while their columns live.
        pending = [c.__arrow_c_array__() for c in self.columns]
        position, releases = [0], self._releases

        def get_schema(stream, out):
            source = _capsule_struct(pending[0][0], arrow_producer.SCHEMA_NAME, ArrowSchema)
            _move(source, out, ArrowSchema)
            return 0

        def get_next(stream, out):
            if position[0] == len(pending):
                out.contents.release = arrow_producer.ArrayRelease()
                return 0
            _move(_capsule_struct(pending[position[0]][1], arrow_producer.ARRAY_NAME, ArrowArray), out, ArrowArray)
            position[0] += 1
            return 0

        def release(stream):
            releases[0] += 1
            pending.clear()
            stream.contents.release = StreamRelease()

        stream = ArrowArrayStream(StreamGetSchema(get_schema), StreamGetNext(get_next),
                                  StreamGetError(lambda s: None), StreamRelease(release))
        self._keep += [stream, stream.get_schema, stream.get_next, stream.get_last_error, stream.release]
        return _pythonapi.PyCapsule_New(ctypes.addressof(stream), STREAM_NAME, None)


def views_column(views, data_buffers, sizes):
    """A string_view array ("vu") of 16-byte `views` over `data_buffers`,
    with `sizes` (bytes, or None for a null sizes buffer)."""
    return Column("vu", len(views), [None, b"".join(views), *data_buffers, sizes])


def long_view(length, index=0, offset=0):
    return struct.pack("<i4sii", length, b"hoje", index, offset)


def strings(length, offset=0):
    """A string array whose length and offset no buffers back: the
    offsets and bytes of "hoje" alone."""
    return Column("u", length, [None, struct.pack("<2i", 0, 4), b"hoje"], offset=offset)


# Each row: texts and references, and the end of the message.
MALFORMED_CASES = {
    "table longer than its field": (lambda: Table(string_column(["hoje"]), 3), REF, "a table longer than its field$"),
    "table offset past its field": (lambda: Table(string_column(["hoje", "amanhã"]), 1, offset=2), REF,
                                    "a table longer than its field$"),
    "table offset plus field offset past 2^63": (
        lambda: Table(Column("u", 2, [None, b"", b""], offset=2**63 - 1), 1, offset=1), REF,
        "offset and length beyond what memory can hold$"),
    "views without a sizes buffer": (lambda: views_column([long_view(20)], [b"hoje e"], None), REF,
                                     "no sizes buffer$"),
    "view past its data buffer": (lambda: views_column([long_view(20)], [b"hoje e"], struct.pack("<q", 6)), REF,
                                  r"row 0 lies outside its buffers$"),
    "view of a negative size": (lambda: views_column([long_view(13)], [b"hoje e depois"], struct.pack("<q", -1)),
                                REF, r"row 0 lies outside its buffers$"),
    "offset past the last offset": (lambda: Column("u", 2, [None, struct.pack("<3i", 0, 100, 4), b"hoje"]), REF,
                                    r"row 0 lies outside its buffers$"),
    "offset plus length past 2^63": (lambda: strings(2**62, offset=2**62), REF,
                                     "offset and length beyond what memory can hold$"),
    "offset of 2^62": (lambda: strings(1, offset=2**62), REF, "offset and length beyond what memory can hold$"),
    "length of 2^62": (lambda: strings(2**62), REF, "offset and length beyond what memory can hold$"),
    "length of 2^63 - 1": (lambda: strings(2**63 - 1), REF, "offset and length beyond what memory can hold$"),
    "large_string length of 2^61": (lambda: Column("U", 2**61, [None, struct.pack("<2q", 0, 4), b"hoje"]), REF,
                                    "offset and length beyond what memory can hold$"),
    "view count of 2^62": (lambda: Column("vu", 2**62, [None, long_view(4), None]), REF,
                           "offset and length beyond what memory can hold$"),
    "chunks summing past 2^63": (lambda: Chunks([strings(2**61 - 2) for _ in range(5)]), REF,
                                 "more rows in all than memory can hold$"),
    "chunks summing to 2^62": (lambda: Chunks([strings(2**60)] * 4), REF,
                               "more rows in all than memory can hold$"),
    "references of length 2^62": (lambda: string_column(["hoje"]), lambda: Column("tdD", 2**62, [None, bytes(4)]),
                                  "offset and length beyond what memory can hold$"),
    "references offset plus length past 2^63": (
        lambda: string_column(["hoje"]), lambda: Column("tdD", 1, [None, bytes(4)], offset=2**63 - 1),
        "offset and length beyond what memory can hold$"),
    "references in chunks summing past 2^63": (
        lambda: string_column(["hoje"]), lambda: Chunks([Column("tdD", 2**61 - 2, [None, bytes(4)])] * 5),
        "more rows in all than memory can hold$"),
    "references table longer than its field": (
        lambda: string_column(["hoje", "hoje"]), lambda: Table(arrow_producer.date32_column([1]), 2),
        "a table longer than its field$"),
}


@pytest.mark.parametrize("name", MALFORMED_CASES)
def test_malformed_arrays_are_refused(name):
    make_texts, references, message = MALFORMED_CASES[name]
    texts = make_texts()
    references = references() if callable(references) else references
    with pytest.raises(ValueError, match=MALFORMED + message):
        dates_column(texts, references)
    for producer in (texts, references):
        if isinstance(producer, Column):
            assert (producer.releases, producer.schema_releases) == (1, 1)
        if isinstance(producer, Chunks):
            assert producer.releases == 1


def test_a_table_over_part_of_its_field_reads_that_part():
    field = string_column(["ontem", "hoje", "amanhã", "sexta"])
    assert pa.array(dates_column(Table(field, 2, offset=1), REF)).to_pylist() == [
        [REF], [REF + datetime.timedelta(days=1)]]


def self_referencing(children, dictionary=False):
    """A struct schema whose every child, and its dictionary when asked, is
    itself."""
    schema = ArrowSchema(format=b"+s", name=b"loop", n_children=children)
    pointers = (ctypes.c_void_p * children)(*[ctypes.addressof(schema)] * children)
    schema.children = ctypes.addressof(pointers)
    if dictionary:
        schema.dictionary = ctypes.addressof(schema)
    return schema, pointers


class SchemaOnly(Column):
    """An empty array of the type `schema`, however strange."""

    def __init__(self, schema):
        super().__init__("+s", 0, [None])
        self.own_schema = schema

    def __arrow_c_array__(self, requested_schema=None):
        schema_capsule, array_capsule = super().__arrow_c_array__()
        target = _capsule_struct(schema_capsule, arrow_producer.SCHEMA_NAME, ArrowSchema)
        ctypes.memmove(target, ctypes.byref(self.own_schema[0]), ctypes.sizeof(ArrowSchema))
        target.contents.release = arrow_producer.SchemaRelease(self._on_schema_release)
        self._keep.append(target.contents.release)
        return schema_capsule, array_capsule


@pytest.mark.parametrize("children, dictionary", [(6, False), (12, False), (2, True), (12, True)])
def test_a_self_referencing_schema_gives_a_short_type_name(children, dictionary):
    with pytest.raises(TypeError) as info:
        dates_column(SchemaOnly(self_referencing(children, dictionary)), REF)
    message = str(info.value)
    assert message.startswith("argument 'texts': expected an Arrow string or large_string array, got ")
    assert len(message) < 500 and message.endswith("...")
    assert ("dictionary<values=" if dictionary else "struct<loop: struct<loop: ") in message


@pytest.mark.parametrize("references, expected", [
    (pa.array([INT64_MIN], pa.int64()).cast(pa.timestamp("ns")), [[datetime.date(1677, 9, 21)]]),
    (pa.array([INT64_MIN], pa.int64()).cast(pa.timestamp("ns", tz="+05:00")), [[datetime.date(1677, 9, 21)]]),
    (pa.array([INT64_MIN], pa.int64()).cast(pa.timestamp("ns", tz="-05:00")), [[datetime.date(1677, 9, 20)]]),
    (pa.array([2**63 - 1], pa.int64()).cast(pa.timestamp("ns", tz="+05:00")), [[datetime.date(2262, 4, 12)]]),
    (pa.array([INT64_MIN + 1], pa.int64()).cast(pa.timestamp("us")), None),
    (pa.array([INT64_MIN], pa.int64()).cast(pa.date64()), None),
    (pa.array([INT64_MIN + 86_399_999], pa.int64()).cast(pa.date64()), None),
])
def test_references_at_the_ends_of_int64(references, expected):
    texts = pa.array(["hoje"])
    if expected is not None:
        assert pa.array(dates_column(texts, references)).to_pylist() == expected
    else:
        with pytest.raises(ValueError, match=r"^references\[0\] is day -\d+ of the epoch, outside the dates resolved$"):
            dates_column(texts, references)


_capsule_pointer = ctypes.PyDLL(None).PyCapsule_GetPointer
_capsule_pointer.restype = ctypes.c_void_p
_capsule_pointer.argtypes = [ctypes.py_object, ctypes.c_char_p]


class DeadCapsule(Column):
    """Returns a pair whose schema or array capsule is no longer live (its
    release already called), each capsule with a destructor that runs
    Python code, as a ctypes producer's does."""

    def __init__(self, dead):
        super().__init__("u", 0, [None, struct.pack("<i", 0), b""])
        self.dead = dead

    def __arrow_c_array__(self, requested_schema=None):
        schema, array = super().__arrow_c_array__(requested_schema)
        kind, name, capsule = ((ArrowSchema, arrow_producer.SCHEMA_NAME, schema) if self.dead == "schema"
                               else (ArrowArray, arrow_producer.ARRAY_NAME, array))
        pointer = ctypes.cast(_capsule_pointer(capsule, name), ctypes.POINTER(kind))
        pointer.contents.release(pointer)  # what a consumer that took it would have done
        return schema, array


@pytest.mark.parametrize("dead", ["schema", "array"])
def test_a_dead_capsule_is_a_type_error_and_the_other_is_released(dead):
    column = DeadCapsule(dead)
    name = "arrow_schema" if dead == "schema" else "arrow_array"
    with pytest.raises(TypeError, match=rf"^argument 'texts': __arrow_c_array__\(\) did not return a live '{name}' capsule$"):
        dates_column(column, REF)
    assert column.releases == 1 and column.schema_releases == 1
