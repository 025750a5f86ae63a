from typing import Any

import duckdb

__all__ = ["register"]

def register(con: duckdb.DuckDBPyConnection, *, dates: str = "datafala_dates", spans: str = "datafala_spans",
             **options: Any) -> None: ...
