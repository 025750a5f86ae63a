"""Real engines for the tests of the engine helpers of datafala_spans
(spark, dask, polars, duckdb) and of the recipes of examples/.

Each engine is wrapped as `resolve(rows)`: (text, reference) rows in, the
dates of each row out, in row order, as Python lists, computed by the
engine (by its workers, for Spark and Dask) through its helper. The tests
compare them with find_all row by row.
"""

from __future__ import annotations

import datetime
import os
import sys
from collections.abc import Callable, Iterator
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "examples"
sys.path[:0] = [str(EXAMPLES), str(ROOT / "bench")]

import corpus  # noqa: E402

Row = tuple[str | None, datetime.date | datetime.datetime | None]
Dates = list[datetime.date | None] | None
Resolve = Callable[[list[Row]], list[Dates]]


@pytest.fixture(scope="session")
def spark() -> Iterator[object]:
    import spark_dates

    session = spark_dates.local_session("local[2]", "datafala-tests")
    session.sparkContext.setLogLevel("ERROR")
    yield session
    session.stop()


@pytest.fixture(scope="session")
def dask_client() -> Iterator[object]:
    import dask_dates
    from distributed import Client

    with dask_dates.local_cluster(2) as cluster, Client(cluster) as client:
        pids = set(client.run(os.getpid).values())
        assert len(pids) == 2 and os.getpid() not in pids, "expected two worker processes"
        yield client


def as_timestamps(rows: list[Row]) -> list[datetime.datetime | None]:
    """The references as naive timestamps, so that one column holds them all,
    a row's time of day included; midnight for a date. Without a time zone,
    so that the day is the one written whatever the machine's zone."""
    return [ref if ref is None or isinstance(ref, datetime.datetime)
            else datetime.datetime.combine(ref, datetime.time()) for _, ref in rows]


def arrow_rows(rows: list[Row]):
    """The rows as a pyarrow table (id, text, reference): a date32 reference
    column when every reference is a date, a timestamp one otherwise."""
    import pyarrow as pa

    refs = [ref for _, ref in rows]
    reference = (pa.array(refs, pa.date32()) if not any(isinstance(r, datetime.datetime) for r in refs)
                 else pa.array(as_timestamps(rows), pa.timestamp("us")))
    return pa.table({"id": pa.array(range(len(rows)), pa.int64()),
                     "text": pa.array([t for t, _ in rows], pa.string()), "reference": reference})


def spark_resolver(spark, via: str) -> Resolve:
    from pyspark.sql import types as T

    import datafala_spans.spark

    schema = T.StructType([T.StructField("id", T.LongType()),
                           T.StructField("text", T.StringType()),
                           T.StructField("reference", T.TimestampNTZType())])

    def resolve(rows: list[Row]) -> list[Dates]:
        # A timestamp column, so that rows may carry a time of day; the recipe
        # casts it to a date.
        data = [(i, text, ref) for i, ((text, _), ref) in enumerate(zip(rows, as_timestamps(rows)))]
        df = spark.createDataFrame(data, schema).repartition(6)
        added = datafala_spans.spark.with_dates(df, via=via)
        got = {row.id: row.dates for row in added.select("id", "dates").collect()}
        return [got[i] for i in range(len(rows))]

    return resolve


def dask_resolver(client) -> Resolve:
    import dask.dataframe as dd
    import pandas as pd

    import datafala_spans.dask

    import pyarrow as pa

    def resolve(rows: list[Row]) -> list[Dates]:
        # string[pyarrow] texts, as Dask makes of them, and NumPy datetime64
        # references, NaT where missing.
        frame = pd.DataFrame({"text": pd.array([t for t, _ in rows], dtype="string[pyarrow]"),
                              "reference": pd.to_datetime(as_timestamps(rows))})
        df = dd.from_pandas(frame, npartitions=6)
        result = df.assign(dates=datafala_spans.dask.dates(df["text"], df["reference"])).compute()
        return pa.array(result.sort_index()["dates"].array).to_pylist()

    return resolve


def polars_resolver(mode: str) -> Resolve:
    import polars as pl

    import datafala_spans.polars  # noqa: F401

    def resolve(rows: list[Row]) -> list[Dates]:
        # Several chunks, as a DataFrame built by appending has.
        table = arrow_rows(rows)
        df = pl.concat([pl.from_arrow(part) for part in (table[: len(rows) // 3], table[len(rows) // 3:])],
                       rechunk=False)
        dates = pl.col("text").datafala.dates(pl.col("reference")).alias("dates")
        if mode == "eager":
            out = df.with_columns(dates)
        else:
            out = df.lazy().select("id", dates).collect(engine="streaming" if mode == "streaming" else "auto")
        return out.sort("id")["dates"].to_list()

    return resolve


def duckdb_resolver() -> Resolve:
    import duckdb

    import datafala_spans.duckdb

    con = duckdb.connect()
    datafala_spans.duckdb.register(con)

    def resolve(rows: list[Row]) -> list[Dates]:
        con.register("messages", arrow_rows(rows))
        result = con.sql("SELECT datafala_dates(text, reference::DATE) FROM messages ORDER BY id")
        return [dates for (dates,) in result.fetchall()]

    return resolve


ENGINES = ["spark arrow_udf", "spark mapInArrow", "dask", "polars eager", "polars lazy", "polars streaming",
           "duckdb"]


@pytest.fixture(params=ENGINES)
def resolve(request) -> Resolve:
    if request.param == "dask":
        return dask_resolver(request.getfixturevalue("dask_client"))
    if request.param.startswith("polars"):
        return polars_resolver(request.param.split()[1])
    if request.param == "duckdb":
        return duckdb_resolver()
    return spark_resolver(request.getfixturevalue("spark"), request.param.split()[1])


def read_fortune_rows() -> list[Row]:
    """The fortunes, one document each, with reference dates over five years."""
    docs = corpus.documents(corpus.read_fortunes())
    return list(zip(docs, corpus.reference_dates(len(docs))))


@pytest.fixture(scope="session")
def fortune_rows() -> list[Row]:
    return read_fortune_rows()
