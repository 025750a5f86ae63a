"""Leaks of memory and references, path by path.

Runs every path of both modules N times (LEAK_CHECK_N, default 200,000)
after a warm-up, and checks that the resident set size (from
/proc/self/statm) grows by less than a leak of one small object per call
would make it grow (in one of two rounds, where the first grows more), and that sys.getrefcount of every argument object is
what it was. `make leak-check` runs it with N = 1,000,000 and prints each
path's figures (pytest -s).
"""

import gc
import os
import sys
import time
from datetime import date, datetime

import pyarrow as pa
import pytest

import datafala
import datafala_spans
from conftest import fresh

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss_kib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE // 1024


PT = fresh("pt-BR")
PHRASE = fresh("próxima segunda-feira")
TEXT = fresh("hoje, amanhã e depois de amanhã; em 3 dias ou na próxima sexta")
BAD_LOCALE = fresh("pt-br")
REJECTED = fresh("ontem e hoje")
SURROGATE = fresh("hoje \ud800")
WRONG = 12345678901234567890  # a non-cached int
NOW = date(2024, 3, 15)
NOW_DT = datetime(2024, 3, 15, 23, 59)
LAST = date(9999, 12, 31)
EXPR = datafala.parse("amanhã", "pt-BR")
FIFTH = datafala.parse("quinta segunda-feira de março", "pt-BR")
HUGE = datafala.parse("em 2147483648 dias", "pt-BR")
CLASS = type(EXPR)
SPAN = datafala_spans.find_all(TEXT, PT)[2]
SPAN_CLASS = type(SPAN)
FIFTH_SPAN = datafala_spans.find_all("quinta segunda-feira de março", "pt-BR")[0]
N = int(os.environ.get("LEAK_CHECK_N", "200000"))
COLUMN_TEXTS = pa.array([TEXT, None, "nada", "ontem"])
COLUMN_REFERENCES = pa.array([NOW, NOW, None, NOW])
COLUMN = datafala_spans.spans_column(COLUMN_TEXTS, NOW)
DATES_COLUMN = datafala_spans.dates_column(COLUMN_TEXTS, COLUMN_REFERENCES)
# Row 1 is invalid UTF-8, row 3 a date after 9999 (a row that fails to convert).
BAD_ROW_TEXTS = pa.array([b"hoje", b"\xff", None, "daqui a 8000 anos e amanh\u00e3".encode()]).view(pa.string())
LATE_COLUMN = datafala_spans.spans_column(BAD_ROW_TEXTS, NOW, errors="null")
NULL = fresh("null")
UNKNOWN_ERRORS = fresh("ignore")
ROW_KEYS = (0, -1, slice(None), slice(None, None, -2))
HEAD = b'{"file": "f", "line": '
TEXT_BYTES = TEXT.encode()
CSV = fresh(',"\n')


def without_polars(column):
    saved = sys.modules["polars"]
    sys.modules["polars"] = None
    try:
        column.to_polars()
    finally:
        sys.modules["polars"] = saved
# Under a sanitizer freed memory is held back on purpose (and the test takes
# long): the resident set size says nothing about the module there.
pytestmark = pytest.mark.skipif("ASAN_OPTIONS" in os.environ or os.environ.get("PYTHONMALLOC") == "malloc",
                                reason="memory figures are the sanitizer's under ASan or PYTHONMALLOC=malloc")
# A leak of one 32-byte object per call over N calls, in KiB.
BOUND_KIB = 32 * N // 1024 // 4


def expect(kind, function, *args, **kwargs):
    """A path that must raise exactly `kind`."""

    def run(n):
        for _ in range(n):
            try:
                function(*args, **kwargs)
            except kind:
                pass
            else:
                raise AssertionError(f"{function} did not raise {kind.__name__}")

    return run


def succeed(function, *args, **kwargs):
    def run(n):
        for _ in range(n):
            function(*args, **kwargs)

    return run


# name -> (runner, objects whose reference counts are watched)
PATHS = {
    "parse success": (succeed(datafala.parse, PHRASE, PT), (PHRASE, PT, CLASS)),
    "parse by keyword": (
        succeed(datafala.parse, input=PHRASE, locale_name=PT),
        (PHRASE, PT, CLASS),
    ),
    "extract_all": (succeed(datafala.extract_all, TEXT, PT), (TEXT, PT, CLASS)),
    "relative_to date": (succeed(EXPR.relative_to, NOW), (EXPR, NOW)),
    "relative_to datetime": (succeed(EXPR.relative_to, now=NOW_DT), (EXPR, NOW_DT)),
    "relative_to None": (succeed(FIFTH.relative_to, NOW), (FIFTH, NOW)),
    "compare": (succeed(EXPR.__eq__, FIFTH), (EXPR, FIFTH)),
    "too many positional": (expect(TypeError, datafala.parse, PHRASE, PT, NOW), (PHRASE, PT, NOW)),
    "unexpected keyword": (expect(TypeError, datafala.parse, PHRASE, text=PT), (PHRASE, PT)),
    "multiple values": (expect(TypeError, datafala.parse, PHRASE, input=PT), (PHRASE, PT)),
    "missing 1": (expect(TypeError, datafala.extract_all, PHRASE), (PHRASE,)),
    "missing 2": (expect(TypeError, datafala.parse), ()),
    "wrong type input": (expect(TypeError, datafala.parse, WRONG, PT), (WRONG, PT)),
    "wrong type locale": (expect(TypeError, datafala.parse, PHRASE, WRONG), (PHRASE, WRONG)),
    "wrong type now": (expect(TypeError, EXPR.relative_to, PHRASE), (EXPR, PHRASE)),
    "relative_to missing": (expect(TypeError, EXPR.relative_to), (EXPR,)),
    "no constructor": (expect(TypeError, CLASS, PHRASE), (CLASS, PHRASE)),
    "unknown locale": (expect(ValueError, datafala.parse, PHRASE, BAD_LOCALE), (PHRASE, BAD_LOCALE)),
    "rejected phrase": (expect(RuntimeError, datafala.parse, REJECTED, PT), (REJECTED, PT)),
    "overflow (add days)": (expect(OverflowError, HUGE.relative_to, NOW), (HUGE, NOW)),
    "overflow (after 9999)": (expect(OverflowError, EXPR.relative_to, LAST), (EXPR, LAST)),
    "unicode encode error": (
        expect(UnicodeEncodeError, datafala.parse, SURROGATE, PT),
        (SURROGATE, PT),
    ),
    "find_all": (succeed(datafala_spans.find_all, TEXT, PT), (TEXT, PT, CLASS, SPAN_CLASS)),
    "find_all every position": (succeed(datafala_spans.find_all, TEXT, PT, whole_words=False),
                                (TEXT, PT, SPAN_CLASS)),
    "find_all wrong flag": (expect(TypeError, datafala_spans.find_all, TEXT, PT, whole_words=WRONG),
                            (TEXT, PT, WRONG)),
    "find_all unknown locale": (expect(ValueError, datafala_spans.find_all, TEXT, BAD_LOCALE),
                                (TEXT, BAD_LOCALE)),
    "span fields": (succeed(lambda s: (s.text, s.kind, s.grain, s.expr, s.start, repr(s), s == s), SPAN),
                    (SPAN, TEXT)),
    "span relative_to": (succeed(SPAN.relative_to, NOW), (SPAN, NOW)),
    "span relative_to wrong type": (expect(TypeError, SPAN.relative_to, PHRASE), (SPAN, PHRASE)),
    "span period_relative_to": (succeed(SPAN.period_relative_to, now=NOW), (SPAN, NOW)),
    "span period_relative_to None": (succeed(FIFTH_SPAN.period_relative_to, NOW), (FIFTH_SPAN, NOW)),
    "span period_relative_to wrong type": (expect(TypeError, SPAN.period_relative_to, PHRASE), (SPAN, PHRASE)),
    "span period_relative_to overflow": (expect(OverflowError, SPAN.period_relative_to, LAST), (SPAN, LAST)),
    # datafala-find's writer: a day past the calendar listed, bytes that do not decode.
    "_find_records": (succeed(datafala_spans._find_records, TEXT, 2, 60, HEAD, 1, 0, LAST, "everyday", True, None),
                      (TEXT, HEAD, LAST)),
    "_find_records bytes, CSV": (
        succeed(datafala_spans._find_records, TEXT_BYTES, 0, 70, HEAD, 1, 0, NOW, "exact", False, CSV),
        (TEXT_BYTES, HEAD, NOW, CSV)),
    "_find_records not UTF-8": (succeed(datafala_spans._find_records, b"hoje \xff", 0, 6, HEAD, 1, 0, NOW, "everyday",
                                        True, None), (HEAD, NOW)),
    "_find_records wrong head": (
        expect(TypeError, datafala_spans._find_records, TEXT, 0, 1, PT, 1, 0, NOW, "everyday", True, None),
        (TEXT, PT, NOW)),
    # The batch functions: a small column per call, so the per-call costs
    # (imports, exports, the result object) are what repeats.
    "dates_column": (succeed(datafala_spans.dates_column, COLUMN_TEXTS, COLUMN_REFERENCES),
                     (COLUMN_TEXTS, COLUMN_REFERENCES)),
    "spans_column": (succeed(datafala_spans.spans_column, COLUMN_TEXTS, NOW), (COLUMN_TEXTS, NOW)),
    "dates_column wrong type": (expect(TypeError, datafala_spans.dates_column, COLUMN_REFERENCES, NOW),
                                (COLUMN_REFERENCES, NOW)),
    "dates_column lengths differ": (
        expect(ValueError, datafala_spans.dates_column, COLUMN_TEXTS, COLUMN_REFERENCES[:2]), (COLUMN_TEXTS,)),
    "Column export": (succeed(lambda c: (c.__arrow_c_array__(), c.__arrow_c_stream__(), c.__arrow_c_schema__()),
                              COLUMN), (COLUMN,)),
    "Column rows": (succeed(lambda c, d: (c.to_pylist(), d.to_pylist(), list(c), [c[k] for k in ROW_KEYS],
                                          repr(c), c.invalid_rows), COLUMN, DATES_COLUMN),
                    (COLUMN, DATES_COLUMN)),
    "Column index out of range": (expect(IndexError, COLUMN.__getitem__, 4), (COLUMN,)),
    "Column index of a wrong type": (expect(TypeError, COLUMN.__getitem__, PT), (COLUMN, PT)),
    "Column row after 9999": (expect(OverflowError, LATE_COLUMN.__getitem__, 3), (LATE_COLUMN,)),
    "Column to_pylist after 9999": (expect(OverflowError, LATE_COLUMN.to_pylist), (LATE_COLUMN,)),
    "Column to_pyarrow": (succeed(COLUMN.to_pyarrow), (COLUMN,)),
    "Column to_polars": (succeed(COLUMN.to_polars), (COLUMN,)),
    "Column to_polars without polars": (expect(ImportError, without_polars, COLUMN), (COLUMN,)),
    "spans_column errors null": (
        succeed(lambda: datafala_spans.spans_column(BAD_ROW_TEXTS, NOW, errors=NULL).invalid_rows),
        (BAD_ROW_TEXTS, NOW, NULL)),
    "dates_column invalid row raises": (expect(ValueError, datafala_spans.dates_column, BAD_ROW_TEXTS, NOW),
                                        (BAD_ROW_TEXTS, NOW)),
    "dates_column unknown errors": (
        expect(ValueError, datafala_spans.dates_column, COLUMN_TEXTS, NOW, errors=UNKNOWN_ERRORS),
        (COLUMN_TEXTS, UNKNOWN_ERRORS)),
    "dates_column errors of a wrong type": (
        expect(TypeError, datafala_spans.dates_column, COLUMN_TEXTS, NOW, errors=WRONG), (COLUMN_TEXTS, WRONG)),
}


@pytest.mark.parametrize("name", list(PATHS))
def test_no_leak(name):
    run, watched = PATHS[name]
    run(min(N, 10_000))  # warm-up: caches, free lists, first date conversion
    counts_before = [sys.getrefcount(o) for o in watched]
    growths = []
    # A leak grows the resident set in every round of N calls. An allocator
    # that settles (pyarrow's and Polars' own pools, on a loaded machine)
    # grows it in one round and then not: a round over the bound is
    # measured again, and only two in a row fail.
    for _ in range(2):
        rss_before = rss_kib()
        start = time.perf_counter()
        run(N)
        seconds = time.perf_counter() - start
        rss_after = rss_kib()
        growths.append(rss_after - rss_before)
        print(f"\n{name:<28} N={N:,} RSS {rss_before} -> {rss_after} KiB ({rss_after - rss_before:+}) "
              f"in {seconds:.2f} s")
        if growths[-1] < BOUND_KIB:
            break
    counts_after = [sys.getrefcount(o) for o in watched]
    counts = ", ".join(f"{b}->{a}" for b, a in zip(counts_before, counts_after)) or "-"
    print(f"refcounts {counts}")
    assert counts_after == counts_before
    assert min(growths) < BOUND_KIB, f"RSS grew by {' and then '.join(f'{g} KiB' for g in growths)} over {N:,} calls each"


def test_texts_that_hold_their_spans_are_collected():
    """A str subclass that keeps its own spans makes a cycle through them:
    over many rounds the collector must free every one, as it frees the
    same cycle made with re.Match. Judged by the resident set size alone."""

    class Text(str):
        pass

    def one_round():
        text = Text("até amanhã " * 1000)  # 11,000 characters, 1,000 spans
        text.found = datafala_spans.find_all(text, PT)

    rounds = 500
    for _ in range(20):
        one_round()
    gc.collect()
    rss_before = rss_kib()
    for _ in range(rounds):
        one_round()
    gc.collect()
    rss_after = rss_kib()
    print(f"\ncycles through spans, {rounds} rounds: RSS {rss_before} -> {rss_after} KiB "
          f"({rss_after - rss_before:+})")
    # A round that is never freed holds more than 100 KiB (the text, its
    # UTF-8 form, the list, 1,000 spans): 50 MiB over the rounds.
    assert rss_after - rss_before < 5 * 1024, f"RSS grew by {rss_after - rss_before} KiB over {rounds} rounds"


def test_a_million_rows_leave_nothing_behind():
    """dates_column and spans_column over 1,000,000 rows, several rounds,
    each result taken by pyarrow and dropped: the resident set size comes
    back to where it was, within a fraction of one round's output."""
    texts = pa.array(["até amanhã, ou sexta que vem", None, "nada aqui", "dia 20/12 e ontem"] * 250_000)

    def one_round():
        for function in (datafala_spans.dates_column, datafala_spans.spans_column):
            result = pa.array(function(texts, NOW))
            assert len(result) == len(texts)

    one_round()
    rss_before = rss_kib()
    rounds = 5
    for _ in range(rounds):
        one_round()
    rss_after = rss_kib()
    print(f"\nbatch over 1,000,000 rows, {rounds} rounds: RSS {rss_before} -> {rss_after} KiB "
          f"({rss_after - rss_before:+})")
    # One round's output is about 40 MB; leaking it once would pass 30 MiB.
    assert rss_after - rss_before < 30 * 1024, f"RSS grew by {rss_after - rss_before} KiB over {rounds} rounds"
