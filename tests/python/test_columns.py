"""dates_column and spans_column: a column of texts in one call, Arrow out.

Every input form is checked against the row-by-row path, find_all and
Span.relative_to, which the batch must equal exactly; then the result's
structure, the errors, and what the call does to the producer's structs (the
ctypes producer of arrow_producer.py, which needs no Arrow library).
"""

import datetime
import json
import os
import pathlib
import random
import re
import struct
import subprocess
import sys

import duckdb
import pandas as pd
import polars as pl
import pyarrow as pa
import pytest

import arrow_producer
import datafala_spans
from datafala_spans import Column, dates_column, find_all, spans_column

PT = "pt-BR"
REF = datetime.date(2026, 12, 17)
ROOT = pathlib.Path(__file__).resolve().parents[2]
FORTUNES = pathlib.Path("/usr/share/games/fortunes/brasil")
TEXTS = [
    "até amanhã, ou sexta que vem",
    None,
    "nada aqui",
    "",
    "Ontem 🎉 e dia 20/12, depois quinta segunda-feira de fevereiro",
    "aquí é HOJE; em 3 dias úteis",
    "daqui a 2 semanas",
]


def row_by_row(texts, references, row, **options):
    """The row-by-row path: `row(span, reference)` for each span find_all
    gives, None for a null row."""
    return [None if text is None or ref is None else [row(s, ref) for s in find_all(text, PT, **options)]
            for text, ref in zip(texts, references)]


def expected_dates(texts, references, **options):
    return row_by_row(texts, references, lambda s, ref: s.relative_to(ref), **options)


def span_fields(s, ref):
    period = s.period_relative_to(ref)
    return {"start": s.start, "end": s.end, "kind": s.kind, "date": s.relative_to(ref),
            "last": None if period is None else period[1], "grain": s.grain}


def expected_spans(texts, references, **options):
    return row_by_row(texts, references, span_fields, **options)


def dates(texts, references, **options):
    return pa.array(dates_column(texts, references, **options)).to_pylist()


class OlderSeries:
    """What a pandas 2 Series of string[pyarrow] offers: nothing itself, and
    an `array` with only the older __arrow_array__."""

    class Values:
        def __init__(self, texts):
            self.texts = texts

        def __arrow_array__(self, type=None):
            return pa.chunked_array([self.texts])

    def __init__(self, texts):
        self.array = self.Values(texts)


INPUTS = {
    "pyarrow string": lambda: pa.array(TEXTS, pa.string()),
    "pyarrow large_string": lambda: pa.array(TEXTS, pa.large_string()),
    "pyarrow string_view": lambda: pa.array(TEXTS, pa.string_view()),
    "sliced, with an offset": lambda: pa.array(["hoje"] * 3 + TEXTS, pa.string()).slice(3, len(TEXTS)),
    "chunked stream": lambda: pa.chunked_array([TEXTS[:2], TEXTS[2:3], [], TEXTS[3:]], pa.large_string()),
    "record batch of one column": lambda: pa.record_batch([pa.array(TEXTS)], names=["text"]),
    "polars Series": lambda: pl.Series(TEXTS),
    "pandas string[pyarrow]": lambda: pd.Series(TEXTS, dtype="string[pyarrow]"),
    "pandas ArrowDtype": lambda: pd.Series(TEXTS, dtype=pd.ArrowDtype(pa.large_string())),
    "pandas ArrowDtype .array": lambda: pd.Series(TEXTS, dtype=pd.ArrowDtype(pa.string())).array,
    "ctypes producer": lambda: arrow_producer.string_column(TEXTS),
    "a pandas 2 Series": lambda: OlderSeries(TEXTS),
}


@pytest.mark.parametrize("name", INPUTS)
def test_each_input_form_equals_the_row_by_row_path(name):
    column = INPUTS[name]()
    assert dates(column, REF) == expected_dates(TEXTS, [REF] * len(TEXTS))
    assert pa.array(spans_column(column, REF)).to_pylist() == expected_spans(TEXTS, [REF] * len(TEXTS))


def test_duckdb_result_of_one_column():
    relation = duckdb.sql("SELECT * FROM (VALUES ('hoje'), (NULL), ('depois de amanhã')) t(text)")
    assert dates(relation, REF) == [[REF], None, [REF + datetime.timedelta(days=2)]]


DAY = datetime.timedelta(days=1)
REFS = [REF, REF - 400 * DAY, None, datetime.date(2024, 2, 29), REF, datetime.date(1, 1, 1), REF + DAY]


@pytest.mark.parametrize("references, as_dates", [
    (pa.array(REFS, pa.date32()), REFS),
    (pa.array(REFS, pa.date64()), REFS),
    (pa.chunked_array([REFS[:5], REFS[5:]], pa.date32()), REFS),
    (pl.Series(REFS, dtype=pl.Date), REFS),
    # A timestamp counts as its date, in its own zone.
    (pa.array([datetime.datetime(2026, 12, 17, 23, 59, 59)] * 7, pa.timestamp("us")), [REF] * 7),
    (pa.array([datetime.datetime(2026, 12, 17, 2, 0, tzinfo=datetime.UTC)] * 7, pa.timestamp("s", tz="-03:00")),
     [REF - DAY] * 7),
    (pa.array([datetime.datetime(2026, 12, 17, 22, 0, tzinfo=datetime.UTC)] * 7, pa.timestamp("ns", tz="+02:30")),
     [REF + DAY] * 7),
    (pa.array([datetime.datetime(1969, 12, 31, 23, 0)] * 7, pa.timestamp("ms", tz="UTC")),
     [datetime.date(1969, 12, 31)] * 7),
], ids=["date32", "date64", "chunked apart from the texts", "polars Date", "naive timestamp",
        "timestamp at -03:00", "timestamp at +02:30", "before the epoch"])
def test_references(references, as_dates):
    texts = pa.chunked_array([TEXTS[:3], TEXTS[3:]])
    assert dates(texts, references) == expected_dates(TEXTS, as_dates)


@pytest.mark.parametrize("options", [{}, {"grammar": "exact"}, {"whole_words": False},
                                     {"grammar": "exact", "whole_words": False}])
def test_random_columns_equal_the_row_by_row_path(options):
    """Random validity, offsets, chunks and contents, with phrases among
    accented letters, emoji and word characters glued to them."""
    rng = random.Random(20261217)
    pieces = ["hoje", "amanhã", "AMANHA", "em 3 dias", "próxima sexta", "sexta que vem", "dia 20/12",
              "ontem", "quinta segunda-feira de fevereiro", "daqui a 10 anos", "é", "ção", "🎉", "x", " ",
              ", ", "\n", "aqui", "2", "/", "de", "feira"]
    for _ in range(30):
        n = rng.randrange(0, 60)
        texts = [None if rng.random() < 0.15 else "".join(rng.choices(pieces, k=rng.randrange(0, 12)))
                 for _ in range(n)]
        refs = [None if rng.random() < 0.1 else REF + rng.randrange(-3000, 3000) * DAY for _ in range(n)]
        cut = rng.randrange(0, n + 1)
        head = rng.randrange(0, 5)
        padded = pa.array(["hoje"] * head + texts, rng.choice([pa.string(), pa.large_string(), pa.string_view()]))
        column = pa.chunked_array([padded.slice(head, cut), padded.slice(head + cut)], padded.type)
        result = pa.array(dates_column(column, pa.array(refs, pa.date32()), **options))
        assert result.type == pa.list_(pa.date32()) and len(result) == n
        assert result.null_count == sum(t is None or r is None for t, r in zip(texts, refs))
        assert result.to_pylist() == expected_dates(texts, refs, **options)
        spans_col = spans_column(column, pa.array(refs, pa.date32()), **options)
        assert pa.array(spans_col).to_pylist() == expected_spans(texts, refs, **options)
        assert spans_col.to_pylist() == expected_spans(texts, refs, **options)


def test_fortunes_and_chat_messages_equal_the_row_by_row_path():
    if not FORTUNES.is_file():
        # make test installs them; a wheel's own test run elsewhere may lack them.
        assert not os.environ.get("CI"), f"{FORTUNES} is missing: install Debian's fortunes-br (make test does)"
        pytest.skip(f"{FORTUNES} is missing (Debian's fortunes-br)")
    fortunes = FORTUNES.read_text(encoding="utf-8").split("\n%\n")
    lines = (ROOT / "tests/fixtures/chat_messages.jsonl").read_text(encoding="utf-8").splitlines()
    messages = [json.loads(line) for line in lines]
    texts = fortunes + [m["text"] for m in messages]
    refs = [REF] * len(fortunes) + [datetime.date.fromisoformat(m["sent"]) for m in messages]
    for options in ({}, {"grammar": "exact", "whole_words": False}):
        assert pa.array(dates_column(pa.array(texts), pa.array(refs), **options)).to_pylist() == \
            expected_dates(texts, refs, **options)


def test_exact_grammar_at_every_position_equals_extract_all():
    import datafala

    texts = ["aqui é hoje e em 3 dias", "próxima sexta-feira", "nada"]
    assert dates(pa.array(texts), REF, grammar="exact", whole_words=False) == \
        [[e.relative_to(REF) for e in datafala.extract_all(t, PT)] for t in texts]


def test_result_types_and_null_elements():
    fifth = "quinta segunda-feira de fevereiro"  # February 2027 has four Mondays
    col = dates_column(pa.array([fifth, None, "hoje"]), REF)
    assert isinstance(col, Column) and len(col) == 3 and col.null_count == 1
    assert repr(col) == "<datafala_spans.Column list<item: date32[day]>, 3 rows, 1 null>"
    result = pa.array(col)
    assert result.type == pa.list_(pa.date32())
    assert result.to_pylist() == [[None], None, [REF]]
    assert result.values.null_count == 1
    # Exported again, and as a stream: the same data.
    assert pa.array(col).equals(result) and pa.chunked_array(col).combine_chunks().equals(result)
    assert pa.DataType._import_from_c_capsule(col.__arrow_c_schema__()) == result.type
    spans = pa.array(spans_column(pa.array(["até amanhã"]), REF))
    assert spans.type == pa.list_(pa.field("item", nullable=False, type=pa.struct([
        pa.field("start", pa.int64(), nullable=False), pa.field("end", pa.int64(), nullable=False),
        pa.field("kind", pa.dictionary(pa.int8(), pa.string()), nullable=False), pa.field("date", pa.date32()),
        pa.field("last", pa.date32()), pa.field("grain", pa.dictionary(pa.int8(), pa.string()), nullable=False),
    ])))
    assert pl.Series(spans_column(pa.array(["até amanhã"]), REF)).to_list() == \
        [[{"start": 4, "end": 10, "kind": "named_day", "date": REF + DAY, "last": REF + DAY, "grain": "day"}]]
    # The last day is null exactly where the date is.
    spans_col = spans_column(pa.array([fifth, None, "hoje"]), REF)
    assert repr(spans_col) == f"<datafala_spans.Column {pa.array(spans_col).type}, 3 rows, 1 null>"
    fields = pa.array(spans_col).flatten()
    assert fields.field("last").to_pylist() == [None, REF] and fields.field("last").null_count == 1
    assert fields.field("grain").dictionary.to_pylist() == \
        ["day", "week", "weekend", "month", "quarter", "semester", "year", "range"]
    with pytest.raises(TypeError):
        Column()


def test_a_date_past_what_the_calendar_holds_is_null():
    texts = pa.array(["daqui a 300000 anos e amanhã"])
    assert dates(texts, REF) == [[None, REF + DAY]]
    assert pa.array(spans_column(texts, REF)).flatten().field("last").to_pylist() == [None, REF + DAY]
    # A reference the calendar cannot hold is the caller's error, named by row.
    with pytest.raises(ValueError, match=r"^references\[1\] is day"):
        dates_column(pa.array(["hoje", "hoje"]), pa.array([0, 2**31 - 1], pa.int32()).cast(pa.date32()))


@pytest.mark.parametrize("texts, references, error, message", [
    (["hoje"], REF, TypeError, "argument 'texts': 'list' object is not an Arrow column"),
    (pa.array([1, 2]), REF, TypeError, "argument 'texts': expected an Arrow string or large_string array, got int64"),
    (pa.array([b"hoje"]), REF, TypeError, "got binary$"),
    (pa.array(["hoje"]).dictionary_encode(), REF, TypeError, r"got dictionary<values=string, indices=int32>$"),
    (pa.table({"a": ["x"], "b": ["y"]}), REF, TypeError, r"got struct<a: string, b: string>$"),
    (pa.array(["hoje"]), "2026-12-17", TypeError,
     "argument 'references': 'str' object is neither a datetime.date nor an Arrow column"),
    (pa.array(["hoje"]), pa.array(["2026-12-17"]), TypeError,
     "argument 'references': expected a datetime.date or an Arrow date32 or timestamp array, got string"),
    (pa.array(["hoje"]), pa.array([datetime.datetime(2026, 1, 1)], pa.timestamp("s", tz="America/Sao_Paulo")),
     TypeError, r"timestamp\[s, tz=America/Sao_Paulo\] is in a time zone with rules of its own"),
    (pa.array(["hoje", "amanhã"]), pa.array([REF]), ValueError, "^texts and references differ in length: 2 and 1$"),
    (arrow_producer.string_column(["ok", "x"], raw=[b"ok", b"a\xc1\xa1"]), REF, ValueError,
     r"^texts\[1\] is not valid UTF-8: byte 1 of the row$"),
], ids=["not Arrow", "int64", "binary", "dictionary", "table of two columns", "str reference",
        "string references", "named zone", "lengths", "overlong UTF-8"])
def test_bad_input(texts, references, error, message):
    with pytest.raises(error, match=message):
        dates_column(texts, references)


@pytest.mark.parametrize("call, error, message", [
    (lambda: dates_column(pa.array(["x"]), REF, grammar="formal"), ValueError,
     r"^Unknown grammar: 'formal' \(expected 'everyday' or 'exact'\)$"),
    (lambda: dates_column(pa.array(["x"]), REF, whole_words=1), TypeError,
     "^argument 'whole_words': 'int' object cannot be converted to 'bool'$"),
    (lambda: spans_column(pa.array(["x"])), TypeError, r"^spans_column\(\) missing 1 required positional argument: 'references'$"),
    (lambda: dates_column(pa.array(["x"]), REF, True), TypeError,
     r"^dates_column\(\) takes 2 positional arguments but 3 were given$"),
    (lambda: dates_column(pa.array(["x"]), REF, errors="ignore"), ValueError,
     r"^Unknown value for errors: 'ignore' \(expected 'raise' or 'null'\)$"),
    (lambda: spans_column(pa.array(["x"]), REF, errors="Null"), ValueError,
     r"^Unknown value for errors: 'Null' \(expected 'raise' or 'null'\)$"),
    (lambda: spans_column(pa.array(["x"]), REF, errors=None), TypeError,
     "^argument 'errors': 'NoneType' object cannot be converted to 'str'$"),
    (lambda: dates_column(pa.array(["x"]), REF, errors=b"null"), TypeError,
     "^argument 'errors': 'bytes' object cannot be converted to 'str'$"),
])
def test_argument_errors(call, error, message):
    with pytest.raises(error, match=message):
        call()


STRUCT_CASES = {
    "success": (lambda: arrow_producer.string_column(["hoje", None, "amanhã"]), lambda: REF, None),
    "references column": (lambda: arrow_producer.string_column(["hoje", "amanhã"]),
                          lambda: arrow_producer.date32_column([20439, None]), None),
    "lengths differ": (lambda: arrow_producer.string_column(["hoje"]),
                       lambda: arrow_producer.date32_column([1, 2]), ValueError),
    "invalid UTF-8": (lambda: arrow_producer.string_column(["ok", "x"], raw=[b"ok", b"\xff"]),
                      lambda: arrow_producer.date32_column([1, 2]), ValueError),
    "wrong reference type": (lambda: arrow_producer.string_column(["hoje"]),
                             lambda: arrow_producer.Column("i", 1, [None, bytes(4)]), TypeError),
    "wrong text type": (lambda: arrow_producer.Column("i", 1, [None, bytes(4)]), lambda: REF, TypeError),
}


@pytest.mark.parametrize("name", STRUCT_CASES)
def test_each_struct_is_released_once_and_no_buffer_is_written(name):
    make_texts, make_references, error = STRUCT_CASES[name]
    texts, references = make_texts(), make_references()
    if error is None:
        assert len(pa.array(dates_column(texts, references))) == texts.length
    else:
        with pytest.raises(error):
            dates_column(texts, references)
    for producer in (texts, references):
        if isinstance(producer, arrow_producer.Column):
            assert (producer.releases, producer.schema_releases) == (1, 1)
            assert producer.buffers_unchanged()


def test_imports_and_runs_without_any_arrow_library():
    code = (
        "import sys, datetime\n"
        "for name in ('pyarrow', 'polars', 'pandas', 'numpy', 'nanoarrow'): sys.modules[name] = None\n"
        f"sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})\n"
        "import arrow_producer, datafala_spans\n"
        "col = datafala_spans.dates_column(arrow_producer.string_column(['hoje', None]), datetime.date(2026, 12, 17))\n"
        "print(len(col), col.null_count, [type(c).__name__ for c in col.__arrow_c_array__()])\n"
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "2 1 ['PyCapsule', 'PyCapsule']\n"


def test_result_outlives_its_exports_and_the_input():
    texts = pa.array(["hoje e amanhã"] * 1000)
    col = dates_column(texts, REF)
    del texts
    exported = [pa.array(col) for _ in range(3)]
    del col
    assert all(e.to_pylist() == [[REF, REF + DAY]] * 1000 for e in exported)
    assert datafala_spans.Column.__module__ == "datafala_spans"


# ---- The result as Python objects --------------------------------------------

MAKERS = {
    "dates_column": (dates_column, expected_dates),
    "spans_column": (spans_column, expected_spans),
}


@pytest.fixture(params=MAKERS)
def column_and_rows(request):
    """A column of TEXTS (a null row, an empty one, a null date among the
    others) and its rows by the row-by-row path."""
    function, expected = MAKERS[request.param]
    return function(pa.array(TEXTS), REF), expected(TEXTS, [REF] * len(TEXTS))


def test_rows_as_python_objects_equal_the_row_by_row_path_and_pyarrow(column_and_rows):
    col, rows = column_and_rows
    assert col.to_pylist() == rows
    assert col.to_pylist() == pa.array(col).to_pylist()
    assert list(col) == rows
    assert [col[i] for i in range(len(col))] == rows


@pytest.mark.parametrize("key", [0, 1, 4, -1, -len(TEXTS), len(TEXTS) - 1, True,
                                 slice(None), slice(2, 5), slice(1, None, 2), slice(None, None, -1),
                                 slice(-3, -1), slice(5, 1), slice(10, 20), slice(-100, 100, 3), slice(6, 0, -2)],
                         ids=repr)
def test_indexing_as_a_list_does(column_and_rows, key):
    col, rows = column_and_rows
    assert col[key] == rows[key]


@pytest.mark.parametrize("key", [len(TEXTS), -len(TEXTS) - 1, 2**70, -(2**70), "0", 1.0, None, (0,),
                                 slice(None, None, 0)], ids=repr)
def test_bad_indices_raise_what_a_list_raises(column_and_rows, key):
    col, rows = column_and_rows
    with pytest.raises(Exception) as from_list:
        rows[key]
    with pytest.raises(from_list.type):
        col[key]


def test_a_row_is_made_each_time_it_is_asked_for():
    col = dates_column(pa.array(["hoje"]), REF)
    first = col[0]
    first.append(None)
    assert col[0] == [REF] and col.to_pylist() == [[REF]]


def test_a_date_after_9999_fails_as_pyarrow_fails_it():
    texts = pa.array(["hoje", "daqui a 8000 anos"])
    for function in (dates_column, spans_column):
        col = function(texts, REF)
        with pytest.raises(OverflowError):
            pa.array(col).to_pylist()
        with pytest.raises(OverflowError, match="^date value out of range$"):
            col.to_pylist()
        with pytest.raises(OverflowError):
            col[-1]
        assert len(col[0]) == 1  # the other rows still convert


@pytest.mark.parametrize("function", [dates_column, spans_column])
def test_repr_shows_the_type_as_pyarrow_prints_it(function):
    col = function(pa.array(TEXTS), REF)
    assert repr(col) == f"<datafala_spans.Column {pa.array(col).type}, {len(TEXTS)} rows, 1 null>"
    assert str(pa.array(col).type) in repr(function(pa.array([], pa.string()), REF))


def short_type_name(t):
    """A type as the documents write it: no field names but a struct's, no
    nullability, a dictionary as dictionary<index, value>."""
    if pa.types.is_list(t):
        return f"list<{short_type_name(t.value_type)}>"
    if pa.types.is_struct(t):
        return "struct<" + ", ".join(f"{f.name}: {short_type_name(f.type)}" for f in t) + ">"
    if pa.types.is_dictionary(t):
        return f"dictionary<{t.index_type}, {short_type_name(t.value_type)}>"
    return "date32" if pa.types.is_date32(t) else str(t)


def list_types_written(text):
    """Each list<...> that `text` names, its line breaks and indents made
    single spaces."""
    text = re.sub(r"\s+", " ", text)
    found = []
    for start in (m.start() for m in re.finditer(r"\blist<", text)):
        depth = 0
        for end in range(start + 4, len(text)):
            depth += {"<": 1, ">": -1}.get(text[end], 0)
            if depth == 0:
                found.append(text[start:end + 1])
                break
    return found


STUBS = ROOT / "bindings" / "python" / "stubs" / "datafala_spans-stubs" / "__init__.pyi"


def test_documents_write_the_result_types_the_module_exports():
    exported = {f: pa.array(f(pa.array(["hoje"]), REF)).type for f in (dates_column, spans_column)}
    # Each document may name a type as pyarrow prints it or in short.
    known = {name for t in exported.values() for name in (str(t), short_type_name(t))}
    documents = {"README.md": (ROOT / "README.md").read_text(), "the stubs": STUBS.read_text()}
    documents.update({f"{f.__name__}.__doc__": f.__doc__ for f in exported})
    for where, text in documents.items():
        for written in list_types_written(text):
            assert written in known, f"{where} names {written}, not a type the module exports"
    for f, t in exported.items():
        for text in (f.__doc__, STUBS.read_text().split(f"def {f.__name__}(")[1], documents["README.md"]):
            assert short_type_name(t) in re.sub(r"\s+", " ", text), (f.__name__, short_type_name(t))


def test_to_pyarrow_and_to_polars():
    for function in (dates_column, spans_column):
        col = function(pa.array(TEXTS), REF)
        assert col.to_pyarrow().equals(pa.array(col))
        series = col.to_polars()
        assert isinstance(series, pl.Series) and series.to_list() == col.to_pylist()


@pytest.mark.parametrize("method, library", [("to_pyarrow", "pyarrow"), ("to_polars", "polars")])
def test_without_its_library_a_conversion_says_what_to_install(method, library):
    code = (
        "import sys, datetime\n"
        f"sys.modules[{library!r}] = None\n"
        f"sys.path.insert(0, {str(pathlib.Path(__file__).parent)!r})\n"
        "import arrow_producer, datafala_spans\n"
        "col = datafala_spans.spans_column(arrow_producer.string_column(['hoje', None]), datetime.date(2026, 12, 17))\n"
        "print(col.to_pylist()[1], col[0][0]['kind'], col.invalid_rows)\n"
        "try:\n"
        f"    col.{method}()\n"
        "except ImportError as error:\n"
        "    print(type(error).__name__, error, '|', type(error.__cause__).__name__)\n"
    )
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stdout == (f"None named_day []\nImportError Column.{method}() needs {library}, which cannot be "
                           f"imported: pip install {library} | ModuleNotFoundError\n")


# ---- Bad rows, kept apart ----------------------------------------------------

def invalid_texts(rows, bad):
    """A pyarrow string array of `rows` with the rows of `bad` (index ->
    bytes) holding those bytes instead, unchecked."""
    raw = [bytes(bad[i]) if i in bad else None if t is None else t.encode() for i, t in enumerate(rows)]
    return pa.array(raw, pa.binary()).view(pa.string())


# Sequences at the edges of what UTF-8 allows, well-formed or not: overlong
# forms, surrogates, values past U+10FFFF, bytes no sequence has, and
# sequences cut short.
UTF8_PIECES = [
    b"a", b"\x7f", b"\xc3\xa7", b"\xc2\x80", b"\xdf\xbf", b"\xe2\x82\xac", b"\xe0\xa0\x80", b"\xed\x9f\xbf",
    b"\xee\x80\x80", b"\xef\xbf\xbf", b"\xf0\x90\x80\x80", b"\xf0\x9f\x8e\x89", b"\xf4\x8f\xbf\xbf",
    b"\x80", b"\xbf", b"\xc0\xaf", b"\xc1\xbf", b"\xe0\x80\xaf", b"\xe0\x9f\xbf", b"\xf0\x8f\xbf\xbf",
    b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80", b"\xf8\x88\x80\x80\x80",
    b"\xfe", b"\xff", b"\xc3", b"\xe2\x82", b"\xf0\x9f\x8e", b"\xc3a", b"\xe2\x82a", b"\xf0\x9f\x8ea",
]


def utf8_cases():
    """Each piece after 0 to 16 ASCII bytes, so that it falls at every place
    of an 8-byte word, at the end of its row and before more text; then
    random strings of pieces, and random bytes."""
    rng = random.Random(20261218)
    cases = [b"x" * pad + piece + tail for piece in UTF8_PIECES for pad in range(17) for tail in (b"", b"y" * 9)]
    cases += [b"".join(rng.choices(UTF8_PIECES + [b"texto de 16 byte"], k=rng.randrange(1, 12))) for _ in range(3000)]
    cases += [bytes(rng.choices(range(256), k=rng.randrange(1, 40))) for _ in range(1000)]
    cases += [bytes(rng.choices(b"\x80\xbf\xc3\xe2\xed\xf0\xf4 a", k=rng.randrange(1, 40))) for _ in range(1000)]
    return cases


def first_invalid_byte(data):
    try:
        data.decode("utf-8")
        return None
    except UnicodeDecodeError as error:
        return error.start


def test_utf8_check_agrees_with_python():
    cases = utf8_cases()
    col = dates_column(pa.array(cases, pa.binary()).view(pa.string()), REF, errors="null")
    assert col.invalid_rows == [i for i, data in enumerate(cases) if first_invalid_byte(data) is not None]
    for i in col.invalid_rows:
        message = rf"^texts\[0\] is not valid UTF-8: byte {first_invalid_byte(cases[i])} of the row$"
        with pytest.raises(ValueError, match=message):
            dates_column(pa.array([cases[i]], pa.binary()).view(pa.string()), REF)


TWENTY = [TEXTS[i % len(TEXTS)] for i in range(20)]
ON_THE_EPOCH = pa.array([0, 2**31 - 1], pa.int32()).cast(pa.date32())

# name -> (texts, references, the texts row by row, the references row by
# row, the rows expected to be set aside)
BAD_ROWS = {
    "no bad row": (lambda: pa.array(TEXTS), lambda: REF, TEXTS, [REF] * len(TEXTS), []),
    "invalid UTF-8 at bytes of the bitmap apart": (
        lambda: invalid_texts(TWENTY, {0: b"\xff", 7: b"a\xc1\xa1", 8: b"hoje \xed\xa0\x80", 15: b"\xe2\x82",
                                       19: b"amanh\xe3"}),
        lambda: REF, TWENTY, [REF] * 20, [0, 7, 8, 15, 19]),
    "in a chunked stream, counted across chunks": (
        lambda: pa.chunked_array([invalid_texts(TEXTS[:3], {0: b"\x80"}), invalid_texts(TEXTS[3:], {2: b"\xc0\xaf"})]),
        lambda: REF, TEXTS, [REF] * len(TEXTS), [0, 5]),
    "a reference the calendar cannot hold": (
        lambda: pa.array(["hoje", "hoje"]), lambda: ON_THE_EPOCH, ["hoje", "hoje"], [datetime.date(1970, 1, 1), None],
        [1]),
    "both in one row, and a null row beside them": (
        lambda: invalid_texts(["hoje", "x", None], {1: b"\xff"}),
        lambda: pa.array([0, 2**31 - 1, 2**31 - 1], pa.int32()).cast(pa.date32()),
        ["hoje", "x", None], [datetime.date(1970, 1, 1), None, None], [1]),
    "a null text is not checked": (
        lambda: arrow_producer.string_column(["hoje", None], raw=[b"hoje", b"\xff"]), lambda: REF,
        ["hoje", None], [REF, REF], []),
}


@pytest.mark.parametrize("name", BAD_ROWS)
@pytest.mark.parametrize("function, expected", MAKERS.values(), ids=MAKERS)
def test_invalid_rows_become_null_rows_and_every_other_row_is_kept(name, function, expected):
    make_texts, make_references, texts, references, invalid = BAD_ROWS[name]
    col = function(make_texts(), make_references(), errors="null")
    rows = expected(texts, references)
    for i in invalid:
        rows[i] = None
    assert col.invalid_rows == invalid
    assert col.to_pylist() == rows
    result = pa.array(col)
    assert result.to_pylist() == rows
    assert col.null_count == result.null_count == rows.count(None)
    assert (", %d invalid>" % len(invalid) in repr(col)) == bool(invalid)
    if invalid:
        with pytest.raises(ValueError, match=r"^(texts|references)\[%d\] " % invalid[0]):
            function(make_texts(), make_references())
        with pytest.raises(ValueError, match=r"^(texts|references)\[%d\] " % invalid[0]):
            function(make_texts(), make_references(), errors="raise")
    else:
        assert function(make_texts(), make_references()).invalid_rows == []
        assert pa.array(function(make_texts(), make_references(), errors="raise")).equals(result)


def test_invalid_rows_leave_the_producer_untouched():
    texts = arrow_producer.string_column(["ok", "x", "amanhã"], raw=[b"ok", b"\xff", "amanhã".encode()])
    references = arrow_producer.date32_column([20439, 20439, 20439])
    col = dates_column(texts, references, errors="null")
    assert col.invalid_rows == [1]
    assert col.to_pylist() == [[], None, [datetime.date(2025, 12, 18)]]
    for producer in (texts, references):
        assert (producer.releases, producer.schema_releases) == (1, 1)
        assert producer.buffers_unchanged()


def test_a_malformed_array_fails_even_with_errors_null():
    # Offsets that go back: the array is broken, not one row.
    broken = arrow_producer.Column("u", 1, [None, struct.pack("<2i", 4, 0), b"hoje"])
    with pytest.raises(ValueError, match="malformed Arrow array"):
        dates_column(broken, REF, errors="null")
