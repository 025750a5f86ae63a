"""The DataFrame recipes against a plain loop, with real engines.

Every test runs on each engine (see conftest.py): a local[2] Spark master
through the Arrow UDF and through mapInArrow, a distributed.LocalCluster of
two worker processes, Polars eagerly and lazily, and DuckDB. All of them
call datafala_spans.dates_column with grammar="exact", whole_words=False,
which must give what the loop of datafala.extract_all gives.
"""

from __future__ import annotations

import datetime
import subprocess
import sys

import pytest

import datafala

from conftest import EXAMPLES

FRIDAY = datetime.date(2024, 3, 15)


def loop(rows):
    return [None if text is None or now is None
            else [e.relative_to(now) for e in datafala.extract_all(text, "pt-BR")]
            for text, now in rows]


def test_fortunes_equal_the_loop(resolve, fortune_rows):
    expected = loop(fortune_rows)
    # What makes the comparison worth making: reference days over years, and
    # ordinals that March 2024's references resolve to None.
    years = {now.year for _, now in fortune_rows}
    march_2024_nones = [d for (_, now), d in zip(fortune_rows, expected)
                        if (now.year, now.month) == (2024, 3) and None in d]
    assert len(years) >= 5 and march_2024_nones
    assert sum(map(len, expected)) > len(fortune_rows)

    got = resolve(fortune_rows)
    assert got == expected
    assert {type(d) for dates in got for d in dates} == {datetime.date, type(None)}


# (row, what the engine gives for it)
EDGE_ROWS = [
    (("quinta segunda-feira de março", FRIDAY), [None]),  # March 2024 has four Mondays
    (("quinta sexta de março", FRIDAY), [datetime.date(2024, 3, 29)]),
    (("", FRIDAY), []),
    (("nada marcado", FRIDAY), []),
    ((None, FRIDAY), None),  # nothing to read: a missing cell, not "no dates"
    (("amanhã", None), None),
    # A time of day counts as the day it falls on, the last second included.
    (("amanhã", datetime.datetime(2024, 3, 15, 23, 59, 59)), [datetime.date(2024, 3, 16)]),
    (("hoje e primeira segunda-feira de fevereiro", datetime.date(2028, 12, 31)),
     [datetime.date(2028, 12, 31), datetime.date(2028, 2, 7)]),
    (("em 3000 dias, 29 de fev.", datetime.date(2024, 2, 29)), [datetime.date(2032, 5, 17)]),
    (("Próxima sexta", FRIDAY), [FRIDAY]),  # case-sensitive: only "sexta" is found
]


def test_edge_rows(resolve):
    rows = [row for row, _ in EDGE_ROWS]
    assert resolve(rows) == [dates for _, dates in EDGE_ROWS]


EXAMPLE_OUTPUT = [
    "2024-03-15 Podemos conversar amanhã? [2024-03-16]",
    "2024-03-15 Entrego em 3 dias, no máximo na próxima sexta. [2024-03-18, 2024-03-22]",
    "2025-01-10 A reunião é na primeira segunda-feira de março. [2025-03-03]",
    "2024-03-15 Só na quinta segunda-feira de março. [None]",
    "2023-07-01 Nada marcado ainda. []",
    "2026-12-16 Te espero aqui. [2026-12-17]",
]


@pytest.mark.parametrize("script", ["spark_dates.py", "dask_dates.py", "polars_dates.py", "duckdb_dates.py"])
def test_example_runs_as_a_script(script, tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLES / script)], cwd=tmp_path,
                          capture_output=True, text=True, timeout=600, check=False)
    assert done.returncode == 0, done.stderr
    assert [" ".join(line.split()) for line in done.stdout.splitlines()] == EXAMPLE_OUTPUT
