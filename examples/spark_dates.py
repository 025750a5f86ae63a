"""Finding and resolving day phrases in a Spark DataFrame.

datafala_spans.spark.dates("text", "reference") is a Column of
array<date>: each row's days in text order against its own reference (null
for an occurrence the month lacks, such as the fifth Monday of March 2024;
a null cell where the text or the reference is null). It is an Arrow UDF
(PySpark 4.1 and later): Spark hands each Python worker Arrow batches of the
two columns, datafala_spans.dates_column reads them in place, and only the
dates go back. datafala_spans.spark.with_dates(df) adds the column through
that UDF, or through DataFrame.mapInArrow on PySpark 3.3 to 4.0.

    python examples/spark_dates.py

starts a local[2] Spark master (Java 17 on PATH or in JAVA_HOME) and prints
each document's dates as ISO strings. On a cluster, install datafala on
every node.
"""

from __future__ import annotations

import os
import sys

from pyspark.sql import SparkSession

import datafala_spans.spark


def local_session(master: str = "local[2]", app: str = "datafala") -> SparkSession:
    """A local Spark session whose Python workers run this interpreter, so
    they import the same datafala as the driver."""
    os.environ.setdefault("PYSPARK_PYTHON", sys.executable)
    os.environ.setdefault("PYSPARK_DRIVER_PYTHON", sys.executable)
    # Driver and executors of a local master talk over loopback only, on
    # ports the system picks (Spark's default), with no web UI.
    os.environ.setdefault("SPARK_LOCAL_IP", "127.0.0.1")
    return (SparkSession.builder.master(master).appName(app)
            .config("spark.sql.execution.arrow.pyspark.enabled", "true")
            .config("spark.sql.session.timeZone", "UTC")
            .config("spark.ui.enabled", "false")
            .config("spark.ui.showConsoleProgress", "false")
            .config("spark.sql.shuffle.partitions", "4")
            .getOrCreate())


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    spark = local_session()
    spark.sparkContext.setLogLevel("ERROR")
    try:
        df = spark.createDataFrame([(i, t, r) for i, (t, r) in enumerate(DOCUMENTS)],
                                   "id long, text string, reference date")
        df = df.withColumn("dates", datafala_spans.spark.dates("text", "reference"))
        print_rows(df.orderBy("id").select("reference", "text", "dates").collect())
    finally:
        spark.stop()


if __name__ == "__main__":
    main()
