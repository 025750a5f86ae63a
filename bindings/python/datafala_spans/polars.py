"""The expression namespace `datafala` of Polars, registered on import:

    import datafala_spans.polars  # noqa: F401
    df.with_columns(dates=pl.col("text").datafala.dates(pl.col("sent_at")))
    lf.select(pl.col("text").datafala.spans(datetime.date(2024, 3, 15)))

`reference` is a datetime.date for every row, an expression, or a column's
name. Each batch goes to dates_column or spans_column whole, read in place
through the Arrow PyCapsule interface, and comes back the same way; the
expressions are elementwise, so eager, lazy and streaming frames run them
alike. Keywords are those of dates_column (grammar, whole_words, errors).
"""

from __future__ import annotations

import datetime
import functools
from collections.abc import Callable
from typing import Any

import polars as pl

from . import Column, dates_column, spans_column

__all__ = ["DatafalaExpr"]

_REFERENCE = "__datafala_reference"


@functools.cache
def _spans_dtype() -> pl.DataType:
    # The spans' struct as Polars reads it from the exported Arrow type.
    return pl.Series(spans_column(pl.Series([], dtype=pl.String), datetime.date(2000, 1, 1))).dtype


def _expression(texts: pl.Expr, reference: datetime.date | pl.Expr | str,
                function: Callable[..., Column], dtype: pl.DataType, options: dict[str, Any]) -> pl.Expr:
    if isinstance(reference, datetime.date):
        return texts.map_batches(lambda s: pl.Series(s.name, function(s, reference, **options)),
                                 return_dtype=dtype, is_elementwise=True)
    if isinstance(reference, str):
        reference = pl.col(reference)
    if not isinstance(reference, pl.Expr):
        raise TypeError(f"reference must be a datetime.date, a polars expression or a column name, "
                        f"not {type(reference).__qualname__}")

    def batch(pair: pl.Series) -> pl.Series:
        columns = pair.struct.unnest()
        return pl.Series(columns.columns[0], function(columns.to_series(0), columns.to_series(1), **options))

    # One struct of the two, so that each batch brings the texts and their
    # references together; the result keeps the texts' name.
    return pl.struct(texts, reference.alias(_REFERENCE)).map_batches(batch, return_dtype=dtype,
                                                                      is_elementwise=True)


@pl.api.register_expr_namespace("datafala")
class DatafalaExpr:
    """pl.col("text").datafala: the day phrases of a column of texts."""

    def __init__(self, expr: pl.Expr) -> None:
        self._expr = expr

    def dates(self, reference: datetime.date | pl.Expr | str, **options: Any) -> pl.Expr:
        """list[date]: each row's days in text order, as dates_column gives them."""
        return _expression(self._expr, reference, dates_column, pl.List(pl.Date), options)

    def spans(self, reference: datetime.date | pl.Expr | str, **options: Any) -> pl.Expr:
        """list[struct]: each phrase's start, end, kind and date, as spans_column gives them."""
        return _expression(self._expr, reference, spans_column, _spans_dtype(), options)
