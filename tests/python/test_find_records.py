"""datafala-find's records as the C++ writer makes them, against the same
records made the plain way in Python: find_all, period_relative_to, and
json.dumps or csv.writer over each phrase.

The texts are the ones where a writer goes wrong: escapes, characters
outside the Basic Multilingual Plane (one code point, four bytes, two UTF-16
units), carriage returns, phrases across line breaks, CSV fields that need
quotes, days outside the years 1 to 9999, and the pieces of a long line,
which are scanned with context around them and start mid-line.
"""

import csv
import datetime
import io
import json

import pytest

import datafala_find
import datafala_spans

FRIDAY = datetime.date(2024, 3, 1)

TEXTS = {
    "ascii": "Amanhã não; ontem sim, e na sexta que vem também.\n",
    "quotes and backslashes": 'Ele disse "amanhã" e \\ontem\\: "sexta"\\n? "\\"hoje\\""\n',
    "controls": "\x00amanhã\x01\x1f ontem\x7f\x0b sexta\x0c hoje\b\n",
    "tab inside a phrase": "na próxima\tsexta, e\tamanhã\t\n",
    "non-BMP": "👩‍💻 amanhã 😀😀 ontem\n𝔸 dia 20/12 \U0010FFFF hoje\n",
    "CRLF": "ontem\r\nEm 3 dias ou na SEXTA que\r\nvem\r\n\r\namanhã\r\n",
    "lone carriage returns": "amanhã\rontem\r na próxima \r sexta\r",
    "across line breaks": "na próxima\nsexta, ou na\n\nsexta que\nvem\n",
    "CSV quoting": "em 20/12/2024, sexta, e \"amanhã\",\nna próxima\r\nsexta\n",
    "no phrase": "Nada marcado ainda.\n",
    "empty": "",
    "no final line break": "amanhã\nontem",
}

# (reference, text): the reference puts some days past the calendar.
OUT_OF_RANGE = [
    (datetime.date(9999, 12, 31), "amanhã, ontem, hoje e daqui a 3 dias; este ano\n"),
    (datetime.date(1, 1, 1), "ontem e hoje; semana passada\namanhã\n"),
    (datetime.date(9999, 12, 30), "próxima semana 👩‍💻 amanhã\n"),
]

NAMES = ["notes.txt", 'a "quoted", name\\x.txt', "line\nbreak.txt", "ção 😀.txt", "-"]


def python_records(whole, own_start, own_end, name, first_line, first_column, reference, grammar,
                   whole_words, csv_format):
    """The records and the out-of-range phrases, one phrase at a time."""
    rows, out_of_range = [], []
    for span in datafala_spans.find_all(whole, "pt-BR", whole_words=whole_words, grammar=grammar):
        if not own_start <= span.start < own_end:
            continue
        line = first_line + whole.count("\n", own_start, span.start)
        line_start = whole.rfind("\n", own_start, span.start) + 1 or own_start - first_column
        column = span.start - line_start
        try:
            period = span.period_relative_to(reference)
        except OverflowError:
            out_of_range.append((line, span.text))
            continue
        first, last = (day.isoformat() for day in period) if period else (None, None)
        rows.append({"file": name, "line": line, "start": column, "end": column + len(span.text),
                     "text": span.text, "kind": span.kind, "date": first, "last": last,
                     "grain": span.grain})
    if csv_format:
        out = io.StringIO(newline="")
        csv.writer(out, lineterminator="\n").writerows(
            [value if value is not None else "" for value in row.values()] for row in rows)
        text = out.getvalue()
    else:
        text = "".join(json.dumps(row, ensure_ascii=False) + "\n" for row in rows)
    return text.encode("utf-8", "surrogateescape"), out_of_range


def cpp_records(whole, own_start, own_end, name, first_line, first_column, reference, grammar,
                whole_words, csv_format):
    return datafala_spans._find_records(
        whole, own_start, own_end, datafala_find.record_head(name, csv_format), first_line, first_column,
        reference, grammar, whole_words, datafala_find.CSV_QUOTED if csv_format else None)


def both(*args):
    """The C++ records of the text (which must be the same from its UTF-8
    bytes, offsets in bytes), and the Python records."""
    whole, own_start, own_end, *rest = args
    cpp = cpp_records(*args)
    in_bytes = (len(whole[:own_start].encode()), len(whole[:own_end].encode()))
    assert cpp_records(whole.encode(), *in_bytes, *rest) == cpp
    return cpp, python_records(*args)


@pytest.mark.parametrize("csv_format", [False, True], ids=["jsonl", "csv"])
@pytest.mark.parametrize(("grammar", "whole_words"), [("everyday", True), ("exact", False)])
@pytest.mark.parametrize("text", TEXTS.values(), ids=TEXTS.keys())
def test_whole_texts(text, grammar, whole_words, csv_format):
    for name in NAMES:
        cpp, python = both(text, 0, len(text), name, 1, 0, FRIDAY, grammar, whole_words, csv_format)
        assert cpp == python


@pytest.mark.parametrize("csv_format", [False, True], ids=["jsonl", "csv"])
@pytest.mark.parametrize(("reference", "text"), OUT_OF_RANGE)
def test_days_outside_the_calendar_are_listed_not_written(reference, text, csv_format):
    (records, out_of_range), python = both(text, 0, len(text), "f", 7, 0, reference, "everyday", True,
                                           csv_format)
    assert out_of_range, "the case should have a day past the calendar"
    assert (records, out_of_range) == python


@pytest.mark.parametrize("csv_format", [False, True], ids=["jsonl", "csv"])
@pytest.mark.parametrize("text", [TEXTS["non-BMP"], TEXTS["across line breaks"], TEXTS["controls"]],
                         ids=["non-BMP", "across line breaks", "controls"])
def test_a_piece_keeps_only_its_own_phrases_and_counts_on_its_line(text, csv_format):
    """Every cut of the text into context before, own text and context after,
    the own text starting mid-line at column 1000 of line 41."""
    for own_start in range(len(text) + 1):
        for own_end in range(own_start, len(text) + 1, 3):
            cpp, python = both(text, own_start, own_end, "f", 41, 1000, FRIDAY, "everyday", True, csv_format)
            assert cpp == python, (own_start, own_end)


def test_scan_reports_days_outside_the_calendar_by_line():
    settings = datafala_find.Settings(datetime.date(9999, 12, 31), "everyday", True, "utf-8", "strict", False)
    result = datafala_find.scan(settings, datafala_find.Job("f", "hoje\n\namanhã 😀\n".encode(), 3, 0))
    assert result.records.decode().startswith('{"file": "f", "line": 3, "start": 0, "end": 4, "text": "hoje"')
    assert result.problems == [(None, ":5: 'amanhã' names a day outside the years 1 to 9999 "
                                      "(against 9999-12-31)")]


@pytest.mark.parametrize("data", [b"amanh\xc3", b"\xff hoje", b"hoje \xed\xa0\x80", b"\xc1\xa1 hoje"],
                         ids=["cut", "stray byte", "surrogate", "overlong"])
def test_bytes_that_do_not_decode_give_none(data):
    with pytest.raises(UnicodeDecodeError):
        data.decode()
    assert cpp_records(data, 0, len(data), "f", 1, 0, FRIDAY, "everyday", True, False) is None


@pytest.mark.parametrize(("args", "error", "message"), [
    (("x", 2, 1, b"", 1, 0, FRIDAY, "everyday", True, None), ValueError, "own_start"),
    (("x", -1, 1, b"", 1, 0, FRIDAY, "everyday", True, None), ValueError, "own_start"),
    (("x", 0, 1, "head", 1, 0, FRIDAY, "everyday", True, None), TypeError, "argument 'head'"),
    (("x", 0, 1, b"", 1.0, 0, FRIDAY, "everyday", True, None), TypeError, "argument 'first_line'"),
    (("x", 0, 1, b"", 1, 0, "2024-03-01", "everyday", True, None), TypeError, "argument 'reference'"),
    (("x", 0, 1, b"", 1, 0, FRIDAY, "casual", True, None), ValueError, "Unknown grammar"),
    (("x", 0, 1, b"", 1, 0, FRIDAY, "everyday", True, b","), TypeError, "argument 'csv'"),
    (("\ud800", 0, 1, b"", 1, 0, FRIDAY, "everyday", True, None), UnicodeEncodeError, "surrogate"),
])
def test_bad_arguments_raise(args, error, message):
    with pytest.raises(error, match=message):
        datafala_spans._find_records(*args)


@pytest.mark.parametrize("data", [b"", b"\n", b"no break", b"a\nb\r\n\n\n", ("ação\n" * 10_000 + "x").encode()])
def test_line_breaks_count_as_bytes_count(data):
    assert datafala_spans._line_breaks(data) == data.count(b"\n")
    with pytest.raises(TypeError):
        datafala_spans._line_breaks(data.decode())
