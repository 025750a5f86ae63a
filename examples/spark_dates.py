"""Finding and resolving day phrases in a Spark DataFrame.

One row per document: a text column and a reference-date column. The recipe
adds a column of the dates each text names, each row resolved against its own
reference date, as an array of dates (null for an occurrence that the month
lacks, such as the fifth Monday of March 2024; a null cell where the text or
the reference is null).

Spark hands each Python worker Arrow batches, and
datafala_spans.dates_column reads their columns in place and scans a whole
batch in one call, with the interpreter lock released, returning list<date32>
that Spark reads back as array<date>: no Python object is made per row.
Expressions cannot be pickled and never need to be: only dates leave the
worker. Two Spark paths pass Arrow batches without pandas:

- with_dates, the recipe: an Arrow UDF (pyspark.sql.functions.arrow_udf,
  PySpark 4.1 and later) takes the text and reference columns as
  pyarrow.Array and returns the new column only, added beside the others
  with withColumn, so it composes with the rest of a query.
- map_dates: DataFrame.mapInArrow (PySpark 3.3 and later) takes and gives
  whole pyarrow.RecordBatch rows; every column goes back to the JVM, the
  texts included. It is the path for PySpark 3.3 to 4.0; bench/engines.py
  measures both.

Both compute what datafala.extract_all gives (grammar="exact",
whole_words=False: datafala's grammar, phrases found inside words too), as
the plain loop of tests/engines does; drop the two keywords for the everyday
grammar on whole words.

    python examples/spark_dates.py

starts a local[2] Spark master (Java 17 on PATH or in JAVA_HOME) and prints
each document's dates as ISO strings.
"""

from __future__ import annotations

import os
import sys
from collections.abc import Iterator

import pyarrow as pa
from pyspark.sql import DataFrame, SparkSession
from pyspark.sql import functions as F
from pyspark.sql import types as T

import datafala_spans

DATES = T.ArrayType(T.DateType(), containsNull=True)
# What datafala.extract_all finds; see the module docstring.
OPTIONS = {"grammar": "exact", "whole_words": False}


def dates_of(texts: pa.Array, references: pa.Array) -> pa.Array:
    """Runs in a Python worker: the dates of each text against the reference
    of its row, one call for the whole batch."""
    return pa.array(datafala_spans.dates_column(texts, references, **OPTIONS))


@F.arrow_udf(DATES)  # type: ignore[call-overload]
def resolve_dates(texts: pa.Array, references: pa.Array) -> pa.Array:
    return dates_of(texts, references)


def with_dates(df: DataFrame, text: str = "text", reference: str = "reference",
               out: str = "dates") -> DataFrame:
    """`df` with a column `out` of the dates in `text`, each row against its
    `reference` (a date, or a timestamp taken as its day in the session's
    time zone)."""
    return df.withColumn(out, resolve_dates(F.col(text), F.col(reference).cast(T.DateType())))


def map_dates(df: DataFrame, text: str = "text", reference: str = "reference",
              out: str = "dates") -> DataFrame:
    """The same result through mapInArrow."""
    schema = T.StructType(df.schema.fields + [T.StructField(out, DATES)])
    day = "__datafala_day"
    # The cast to a date is Spark's, in the session's time zone, as in
    # with_dates; the extra column is dropped in the worker.
    with_day = df.withColumn(day, F.col(reference).cast(T.DateType()))

    def batches(batches: Iterator[pa.RecordBatch]) -> Iterator[pa.RecordBatch]:
        for batch in batches:
            dates = dates_of(batch.column(text), batch.column(day))
            yield batch.drop_columns([day]).append_column(out, dates)

    return with_day.mapInArrow(batches, schema)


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


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    spark = local_session()
    spark.sparkContext.setLogLevel("ERROR")
    try:
        df = spark.createDataFrame([(i, t, r) for i, (t, r) in enumerate(DOCUMENTS)],
                                   "id long, text string, reference date")
        print_rows(with_dates(df).orderBy("id").select("reference", "text", "dates").collect())
    finally:
        spark.stop()


if __name__ == "__main__":
    main()
