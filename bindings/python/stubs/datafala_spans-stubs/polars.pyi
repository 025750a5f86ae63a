import datetime
from typing import Any

import polars as pl

__all__ = ["DatafalaExpr"]

class DatafalaExpr:
    """pl.col("text").datafala: the day phrases of a column of texts."""

    def __init__(self, expr: pl.Expr) -> None: ...
    def dates(self, reference: datetime.date | pl.Expr | str, **options: Any) -> pl.Expr: ...
    def spans(self, reference: datetime.date | pl.Expr | str, **options: Any) -> pl.Expr: ...
