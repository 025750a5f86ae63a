"""The rows that the DataFrame recipes (spark_dates.py, dask_dates.py,
polars_dates.py, duckdb_dates.py) print when run as scripts, and how they
print a row's dates; tests/engines checks that all four print the same."""

from __future__ import annotations

import datetime

DOCUMENTS = [
    ("Podemos conversar amanhã?", datetime.date(2024, 3, 15)),
    ("Entrego em 3 dias, no máximo na próxima sexta.", datetime.date(2024, 3, 15)),
    ("A reunião é na primeira segunda-feira de março.", datetime.date(2025, 1, 10)),
    ("Só na quinta segunda-feira de março.", datetime.date(2024, 3, 15)),  # four Mondays: None
    ("Nada marcado ainda.", datetime.date(2023, 7, 1)),
    ("Te espero aqui.", datetime.date(2026, 12, 16)),  # whole words: no "qui" inside "aqui"
]


def show(dates: list[datetime.date | None] | None) -> str:
    if dates is None:
        return "null"
    return "[" + ", ".join("None" if d is None else d.isoformat() for d in dates) + "]"


def print_rows(rows) -> None:
    """(reference, text, dates) rows, one line each."""
    for reference, text, dates in rows:
        print(f"{reference.isoformat()}  {text:<50} {show(dates)}")
