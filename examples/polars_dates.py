"""Finding and resolving day phrases in a Polars DataFrame.

One row per document: a text column and a reference-date column. Importing
datafala_spans.polars registers the expression namespace `datafala`, and
pl.col("text").datafala.dates(pl.col("reference")) is a list[date] column:
each row's days in text order against its own reference (a null element for
an occurrence the month lacks, such as the fifth Monday of March 2024; a
null row where the text or the reference is null). Each batch goes to
datafala_spans.dates_column whole, read in place through the Arrow
PyCapsule interface: eager, lazy and streaming frames alike.

    python examples/polars_dates.py

prints each document's dates as ISO strings.
"""

from __future__ import annotations

import polars as pl

import datafala_spans.polars  # noqa: F401  (registers pl.Expr.datafala)


def with_dates(frame: pl.LazyFrame | pl.DataFrame, text: str = "text", reference: str = "reference",
               out: str = "dates"):
    """`frame` with a column `out` of the dates in `text`, each row against its `reference`."""
    return frame.with_columns(pl.col(text).datafala.dates(pl.col(reference)).alias(out))


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    lf = pl.LazyFrame({"text": [t for t, _ in DOCUMENTS], "reference": [r for _, r in DOCUMENTS]})
    print_rows(with_dates(lf).select("reference", "text", "dates").collect().iter_rows())


if __name__ == "__main__":
    main()
