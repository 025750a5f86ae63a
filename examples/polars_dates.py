"""Finding and resolving day phrases in a Polars DataFrame.

One row per document: a text column and a reference-date column. The recipe
adds a column of the dates each text names, each row resolved against its own
reference date, as list[date] (a null element for an occurrence that the
month lacks, such as the fifth Monday of March 2024; a null row where the text
or the reference is null).

datafala_spans.dates_column reads the two columns through the Arrow
PyCapsule interface, in place, and scans every text in one call with the
interpreter lock released; polars.Series takes its list<date32> result the
same way. No Python object is made per row, so the recipe runs at the batch
function's own speed. A datetime reference column counts as its date.

The recipe computes what datafala.extract_all gives (grammar="exact",
whole_words=False: datafala's grammar, phrases found inside words too), as
the Spark, Dask and DuckDB recipes do; drop the two keywords for the
everyday grammar on whole words.

    python examples/polars_dates.py

prints each document's dates as ISO strings.
"""

from __future__ import annotations

import polars as pl

import datafala_spans

# What datafala.extract_all finds; see the module docstring.
OPTIONS = {"grammar": "exact", "whole_words": False}


def dates_of(texts: pl.Series, references: pl.Series) -> pl.Series:
    """The dates in each of `texts`, each against the reference of its row."""
    return pl.Series(datafala_spans.dates_column(texts, references, **OPTIONS))


def with_dates(df: pl.DataFrame, text: str = "text", reference: str = "reference",
               out: str = "dates") -> pl.DataFrame:
    """`df` with a column `out` of the dates in `text`, each row against its `reference`."""
    return df.with_columns(dates_of(df[text], df[reference]).alias(out))


def dates_expr(text: str = "text", reference: str = "reference") -> pl.Expr:
    """The same as an expression, for lazy frames and select(): the two columns
    go to dates_column as one struct column per batch."""
    return pl.struct(text, reference).map_batches(
        lambda s: dates_of(s.struct.field(text), s.struct.field(reference)),
        return_dtype=pl.List(pl.Date))


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    df = pl.DataFrame({"text": [t for t, _ in DOCUMENTS], "reference": [r for _, r in DOCUMENTS]})
    print_rows(with_dates(df).select("reference", "text", "dates").iter_rows())


if __name__ == "__main__":
    main()
