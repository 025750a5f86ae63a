"""The engine helpers of datafala_spans and the recipes of examples/ against
find_all, row by row, with real engines.

Every test runs on each engine (see conftest.py): a local[2] Spark master
through the Arrow UDF and through mapInArrow, a distributed.LocalCluster of
two worker processes, Polars eagerly, lazily and streaming, and DuckDB. All
of them read find_all's defaults (the everyday grammar on whole words), and
must give what a loop of find_all gives on the same rows.
"""

from __future__ import annotations

import datetime
import subprocess
import sys

import pytest

import datafala_spans

from conftest import EXAMPLES, ROOT

FRIDAY = datetime.date(2024, 3, 15)


def loop(rows):
    return [None if text is None or now is None
            else [s.relative_to(now) for s in datafala_spans.find_all(text, "pt-BR")]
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
    # The date without its year is the first such day on or after the reference.
    (("em 3000 dias, 29 de fev.", datetime.date(2024, 2, 29)), [datetime.date(2032, 5, 17), datetime.date(2024, 2, 29)]),
    (("Próxima sexta", FRIDAY), [datetime.date(2024, 3, 22)]),  # any case
    (("Te espero aqui.", datetime.date(2026, 12, 16)), []),  # whole words: no "qui" inside "aqui"
    (("Ontem não deu; fica pra sexta que vem.", FRIDAY), [datetime.date(2024, 3, 14), datetime.date(2024, 3, 22)]),
]


def test_edge_rows(resolve):
    rows = [row for row, _ in EDGE_ROWS]
    assert loop(rows) == [dates for _, dates in EDGE_ROWS]
    assert resolve(rows) == [dates for _, dates in EDGE_ROWS]


EXAMPLE_OUTPUT = [
    "2024-03-15 Podemos conversar amanhã? [2024-03-16]",
    "2024-03-15 Entrego em 3 dias, no máximo na próxima sexta. [2024-03-18, 2024-03-22]",
    "2025-01-10 A reunião é na primeira segunda-feira de março. [2025-03-03]",
    "2024-03-15 Só na quinta segunda-feira de março. [None]",
    "2023-07-01 Nada marcado ainda. []",
    "2026-12-16 Te espero aqui. []",
]


@pytest.mark.parametrize("script", ["spark_dates.py", "dask_dates.py", "polars_dates.py", "duckdb_dates.py"])
def test_example_runs_as_a_script(script, tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLES / script)], cwd=tmp_path,
                          capture_output=True, text=True, timeout=600, check=False)
    assert done.returncode == 0, done.stderr
    assert [" ".join(line.split()) for line in done.stdout.splitlines()] == EXAMPLE_OUTPUT


# Each helper as users run it: a script of its own, in a fresh interpreter,
# over the fortunes and the edge rows, printing each row's dates as JSON.
HELPER_SCRIPT = """
import datetime, json, sys
sys.path[:0] = {paths!r}
import conftest
rows = conftest.read_fortune_rows() + {edge!r}
if {engine!r} == "dask":
    from distributed import Client
    import dask_dates
    with dask_dates.local_cluster(2) as cluster, Client(cluster) as client:
        got = conftest.dask_resolver(client)(rows)
elif {engine!r}.startswith("spark"):
    import spark_dates
    spark = spark_dates.local_session("local[2]", "datafala-helper")
    spark.sparkContext.setLogLevel("ERROR")
    got = conftest.spark_resolver(spark, {engine!r}.split()[1])(rows)
    spark.stop()
elif {engine!r}.startswith("polars"):
    got = conftest.polars_resolver({engine!r}.split()[1])(rows)
else:
    got = conftest.duckdb_resolver()(rows)
print(json.dumps([None if d is None else [None if x is None else x.isoformat() for x in d] for d in got]))
"""


@pytest.mark.parametrize("engine", ["spark arrow_udf", "dask", "polars streaming", "duckdb"])
def test_helper_in_a_subprocess_equals_find_all(engine, fortune_rows, tmp_path):
    import json

    edge = [row for row, _ in EDGE_ROWS]
    script = HELPER_SCRIPT.format(paths=[str(ROOT / "tests" / "engines"), str(EXAMPLES), str(ROOT / "bench")],
                                  edge=edge, engine=engine)
    done = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, capture_output=True, text=True,
                          timeout=600, check=False)
    assert done.returncode == 0, done.stderr
    expected = loop(fortune_rows + edge)
    assert json.loads(done.stdout.splitlines()[-1]) == [
        None if d is None else [None if x is None else x.isoformat() for x in d] for d in expected]


def test_dask_cluster_takes_no_fixed_port():
    # Another cluster on the machine holds Dask's default ports (the
    # scheduler's 8786 and the dashboard's 8787): ours must still start.
    import socket

    import dask_dates
    from distributed import Client

    held = []
    for port in (8786, 8787):
        s = socket.socket()
        try:
            s.bind(("127.0.0.1", port))
            s.listen()
            held.append(s)
        except OSError:
            s.close()  # already held by someone else, which does as well
    try:
        with dask_dates.local_cluster(1) as cluster, Client(cluster) as client:
            assert client.submit(sum, [1, 2]).result() == 3
            assert cluster.scheduler.port not in (8786, 8787) and ":8787/" not in cluster.dashboard_link
    finally:
        for s in held:
            s.close()
