"""Finding and resolving day phrases in a Spark DataFrame.

One row per document: a text column and a reference-date column. The recipe
adds a column of the dates each text names, each row resolved against its own
reference date, as an array of dates (null for an occurrence that the month
lacks, such as the fifth Monday of March 2024).

Expressions cannot be pickled and so never leave the Python worker that
parsed them: the UDF takes (text, reference date) and returns dates. It is an
Arrow-backed pandas UDF: Spark hands the worker whole Arrow batches of the two
columns, so the per-row cost is the datafala calls and a Python loop, not a
round trip per row, and the new column is added beside the others with
withColumn. mapInPandas moves the same batches but must rebuild every output
row; bench/engines.py measures both.

    python examples/spark_dates.py

starts a local[2] Spark master (Java 17 on PATH or in JAVA_HOME) and prints
each document's dates as ISO strings.
"""

from __future__ import annotations

import datetime
import os
import sys
from collections.abc import Iterator

import pandas as pd
from pyspark.sql import DataFrame, SparkSession
from pyspark.sql import functions as F
from pyspark.sql import types as T
from pyspark.sql.functions import pandas_udf

import datafala

LOCALE = "pt-BR"
DATES = T.ArrayType(T.DateType(), containsNull=True)


def dates_in(text: str | None, now: datetime.date | None) -> list[datetime.date | None] | None:
    """Runs in a Python worker: every phrase of `text`, resolved against `now`.

    A missing text (None, or pandas' NA of a string column) or reference date
    gives a missing cell, not an empty list, so that "no date named" stays
    apart from "nothing to read".
    """
    if now is None or text is None or text is pd.NA:
        return None
    return [expr.relative_to(now) for expr in datafala.extract_all(text, LOCALE)]


def reference_days(column: pd.Series) -> list[datetime.date | None]:
    """The day of each reference (dates, or pandas Timestamps from a timestamp
    column, their time of day dropped), None where missing. NumPy makes the
    date objects in one go; Timestamps would cost more to make than the
    phrases take to resolve."""
    return column.to_numpy(dtype="datetime64[D]").tolist()


@pandas_udf(DATES)  # type: ignore[call-overload]
def resolve_dates(texts: pd.Series, nows: pd.Series) -> pd.Series:
    return pd.Series([dates_in(t, n) for t, n in zip(texts.tolist(), reference_days(nows))], dtype=object)


def with_dates(df: DataFrame, text: str = "text", reference: str = "reference",
               out: str = "dates") -> DataFrame:
    """`df` with a column `out` of the dates in `text`, each row against its `reference`."""
    return df.withColumn(out, resolve_dates(F.col(text), F.col(reference).cast(T.DateType())))


def map_dates(df: DataFrame, text: str = "text", reference: str = "reference",
              out: str = "dates") -> DataFrame:
    """The same result through mapInPandas, kept for the benchmark's comparison."""
    schema = T.StructType(df.schema.fields + [T.StructField(out, DATES)])

    def batches(frames: Iterator[pd.DataFrame]) -> Iterator[pd.DataFrame]:
        for frame in frames:
            frame[out] = [dates_in(t, n) for t, n in zip(frame[text].tolist(), reference_days(frame[reference]))]
            yield frame

    return df.mapInPandas(batches, schema)


def local_session(master: str = "local[2]", app: str = "datafala") -> SparkSession:
    """A local Spark session whose Python workers run this interpreter, so
    they import the same datafala as the driver."""
    os.environ.setdefault("PYSPARK_PYTHON", sys.executable)
    os.environ.setdefault("PYSPARK_DRIVER_PYTHON", sys.executable)
    # Driver and executors of a local master talk over loopback only.
    os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
    spark = (SparkSession.builder.master(master).appName(app)
             .config("spark.sql.execution.arrow.pyspark.enabled", "true")
             .config("spark.sql.session.timeZone", "UTC")
             .config("spark.ui.enabled", "false")
             .config("spark.ui.showConsoleProgress", "false")
             .config("spark.sql.shuffle.partitions", "4")
             .getOrCreate())
    if __name__ != "__main__":
        # Imported, this module's functions are pickled by reference: the
        # workers must be able to import it (on a cluster: --py-files).
        spark.sparkContext.addPyFile(__file__)
    return spark


DOCUMENTS = [
    ("Podemos conversar amanhã?", datetime.date(2024, 3, 15)),
    ("Entrego em 3 dias, no máximo na próxima sexta.", datetime.date(2024, 3, 15)),
    ("A reunião é na primeira segunda-feira de março.", datetime.date(2025, 1, 10)),
    ("Só na quinta segunda-feira de março.", datetime.date(2024, 3, 15)),  # four Mondays: null
    ("Nada marcado ainda.", datetime.date(2023, 7, 1)),
    ("Te espero aqui.", datetime.date(2026, 12, 16)),  # "qui" in "aqui" is Thursday
]


def show(dates: list[datetime.date | None] | None) -> str:
    if dates is None:
        return "null"
    return "[" + ", ".join("None" if d is None else d.isoformat() for d in dates) + "]"


def main() -> None:
    spark = local_session()
    spark.sparkContext.setLogLevel("ERROR")
    try:
        df = spark.createDataFrame([(i, t, r) for i, (t, r) in enumerate(DOCUMENTS)],
                                   "id long, text string, reference date")
        for row in with_dates(df).orderBy("id").collect():
            print(f"{row.reference.isoformat()}  {row.text:<50} {show(row.dates)}")
    finally:
        spark.stop()


if __name__ == "__main__":
    main()
