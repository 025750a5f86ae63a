"""The dates of a Spark DataFrame's texts:

    from datafala_spans import spark as dfs
    df.withColumn("dates", dfs.dates("text", "sent_at"))      # PySpark 4.1 and later
    dfs.with_dates(df, "text", "sent_at", out="dates")        # PySpark 3.3 and later

Spark hands each Python worker Arrow batches of the two columns, which
dates_column reads in place, a whole batch in one call; the workers send
back list<date32>, which Spark reads as array<date>. dates() is an Arrow UDF
(pyspark.sql.functions.arrow_udf, PySpark 4.1+), a Column that composes with
the rest of a query. with_dates() uses it where PySpark has it and
DataFrame.mapInArrow otherwise, which sends every column back, the texts
included. A timestamp reference counts as its day in the session's time
zone (Spark's own cast to a date). Every worker needs datafala installed.
"""

from __future__ import annotations

import functools
from collections.abc import Iterator
from typing import Any, Literal

import pyarrow as pa
from pyspark.sql import Column, DataFrame
from pyspark.sql import functions as F
from pyspark.sql import types as T

from . import dates_column

__all__ = ["DATES", "dates", "with_dates"]

DATES = T.ArrayType(T.DateType(), containsNull=True)
HAS_ARROW_UDF = hasattr(F, "arrow_udf")


def _dates(options: dict[str, Any], texts: pa.Array, references: pa.Array) -> pa.Array:
    # Runs in the workers; a module function, so that it is pickled by name.
    return pa.array(dates_column(texts, references, **options))


def _column(value: Column | str) -> Column:
    return F.col(value) if isinstance(value, str) else value


def dates(text: Column | str, reference: Column | str, **options: Any) -> Column:
    """array<date>: the days of each text against the day of its reference
    (a date or a timestamp column). Keywords are those of dates_column."""
    if not HAS_ARROW_UDF:
        raise RuntimeError("datafala_spans.spark.dates needs PySpark 4.1 or later (arrow_udf); "
                           "with_dates works on PySpark 3.3 and later")

    # Annotated, as arrow_udf reads the types of its function's arguments.
    def batch(texts: pa.Array, references: pa.Array) -> pa.Array:
        return _dates(options, texts, references)

    return F.arrow_udf(batch, DATES)(_column(text), _column(reference).cast(T.DateType()))


def _batches(text: str, day: str, out: str, options: dict[str, Any],
             batches: Iterator[pa.RecordBatch]) -> Iterator[pa.RecordBatch]:
    for batch in batches:
        found = _dates(options, batch.column(text), batch.column(day))
        yield batch.drop_columns([day]).append_column(out, found)


def with_dates(df: DataFrame, text: str = "text", reference: str = "reference", out: str = "dates", *,
               via: Literal["arrow_udf", "mapInArrow"] | None = None, **options: Any) -> DataFrame:
    """`df` with a column `out` of the dates in `text`, each row against its
    `reference`; through arrow_udf where PySpark has it, else mapInArrow
    (or as `via` says)."""
    if via is None:
        via = "arrow_udf" if HAS_ARROW_UDF else "mapInArrow"
    if via == "arrow_udf":
        return df.withColumn(out, dates(text, reference, **options))
    day = "__datafala_day"
    schema = T.StructType(df.schema.fields + [T.StructField(out, DATES)])
    with_day = df.withColumn(day, F.col(reference).cast(T.DateType()))
    return with_day.mapInArrow(functools.partial(_batches, text, day, out, options), schema)
