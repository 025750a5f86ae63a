"""SQL functions of DuckDB over the batch functions:

    import duckdb, datafala_spans.duckdb
    con = duckdb.connect()
    datafala_spans.duckdb.register(con)
    con.sql("SELECT datafala_dates(body, sent_at::DATE) FROM messages")

datafala_dates(text, day) is DATE[] and datafala_spans(text, day) a list of
structs (start, end, kind, date). Both are Arrow functions: DuckDB hands
each chunk of rows over as Arrow arrays, which dates_column and
spans_column read in place, and reads the result back as Arrow. They stay
inside the query, so their results can be filtered, unnested or aggregated
in SQL like any column.
"""

from __future__ import annotations

import datetime
import functools
from collections.abc import Callable
from typing import Any

import duckdb
import pyarrow as pa

from . import Column, dates_column, spans_column

__all__ = ["register"]


def _batch(function: Callable[..., Column], options: dict[str, Any], texts: pa.Array, days: pa.Array) -> pa.Array:
    return pa.array(function(texts, days, **options))


def _spans_type() -> duckdb.typing.DuckDBPyType:
    # DuckDB's name for the exported Arrow type, so that the declaration
    # follows the column's fields.
    empty = pa.array(spans_column(pa.array([], pa.string()), datetime.date(2000, 1, 1)))
    return duckdb.from_arrow(pa.table({"spans": empty})).types[0]


def register(con: duckdb.DuckDBPyConnection, *, dates: str = "datafala_dates", spans: str = "datafala_spans",
             **options: Any) -> None:
    """Makes `dates`(VARCHAR, DATE) and `spans`(VARCHAR, DATE) callable in
    `con`'s queries. Keywords are those of dates_column (grammar,
    whole_words, errors), for both functions."""
    con.create_function(dates, functools.partial(_batch, dates_column, options), ["VARCHAR", "DATE"], "DATE[]",
                        type="arrow")
    con.create_function(spans, functools.partial(_batch, spans_column, options), ["VARCHAR", "DATE"],
                        _spans_type(), type="arrow")
