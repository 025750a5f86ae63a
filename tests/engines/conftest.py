"""Real engines for the tests of examples/spark_dates.py and examples/dask_dates.py.

Each engine is wrapped as `resolve(rows)`: (text, reference) rows in, the
dates of each row out, in row order, computed by the engine's workers. The
tests compare them with a plain loop in this process.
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


def spark_resolver(spark, add_dates) -> Resolve:
    from pyspark.sql import types as T

    schema = T.StructType([T.StructField("id", T.LongType()),
                           T.StructField("text", T.StringType()),
                           T.StructField("reference", T.TimestampNTZType())])

    def resolve(rows: list[Row]) -> list[Dates]:
        # A timestamp column, so that rows may carry a time of day; the recipe
        # casts it to a date. Without a time zone, so that the day is the one
        # written whatever the machine's zone.
        data = [(i, text, ref if ref is None or isinstance(ref, datetime.datetime)
                 else datetime.datetime.combine(ref, datetime.time()))
                for i, (text, ref) in enumerate(rows)]
        df = spark.createDataFrame(data, schema).repartition(6)
        got = {row.id: row.dates for row in add_dates(df).select("id", "dates").collect()}
        return [got[i] for i in range(len(rows))]

    return resolve


def dask_resolver(client) -> Resolve:
    import dask.dataframe as dd
    import dask_dates
    import pandas as pd

    def resolve(rows: list[Row]) -> list[Dates]:
        frame = pd.DataFrame({"text": [t for t, _ in rows],
                              "reference": pd.to_datetime([r for _, r in rows])})
        result = dask_dates.with_dates(dd.from_pandas(frame, npartitions=6)).compute()
        return result.sort_index()["dates"].tolist()

    return resolve


@pytest.fixture(params=["spark pandas_udf", "spark mapInPandas", "dask"])
def resolve(request) -> Resolve:
    if request.param == "dask":
        return dask_resolver(request.getfixturevalue("dask_client"))
    import spark_dates

    add = spark_dates.with_dates if request.param == "spark pandas_udf" else spark_dates.map_dates
    return spark_resolver(request.getfixturevalue("spark"), add)


@pytest.fixture(scope="session")
def fortune_rows() -> list[Row]:
    """The fortunes, one document each, with reference dates over five years."""
    docs = corpus.documents(corpus.read_fortunes())
    return list(zip(docs, corpus.reference_dates(len(docs))))
