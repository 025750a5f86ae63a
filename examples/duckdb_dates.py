"""Finding and resolving day phrases in a DuckDB query.

One row per document: a text column and a reference-date column. The recipe
adds a column of the dates each text names, each row resolved against its own
reference date, as DATE[] (a NULL element for an occurrence that the month
lacks, such as the fifth Monday of March 2024; a NULL row where the text or
the reference is NULL).

datafala_spans.dates_column becomes a SQL function, datafala_dates(text,
day), registered as a DuckDB Python function of type 'arrow': DuckDB hands it
each chunk of rows (2,048 at a time) as Arrow arrays, dates_column scans the
chunk in one call with the interpreter lock released, and DuckDB reads the
list<date32> result back as DATE[]. No Python object is made per row, and
the function stays inside the query, so its result can be filtered,
unnested or aggregated in SQL like any column. Reading the query's record
batches into Python (relation.fetch_record_batch) and calling dates_column
on each also avoids per-row objects and is about as fast, but ends the query
there: what follows has to be Python again.

The recipe computes what datafala.extract_all gives (grammar="exact",
whole_words=False: datafala's grammar, phrases found inside words too), as
the Spark, Dask and Polars recipes do; drop the two keywords for the everyday
grammar on whole words.

    python examples/duckdb_dates.py

prints each document's dates as ISO strings.
"""

from __future__ import annotations

import duckdb
import pyarrow as pa

import datafala_spans

FUNCTION = "datafala_dates"
# What datafala.extract_all finds; see the module docstring.
OPTIONS = {"grammar": "exact", "whole_words": False}


def dates_of(texts: pa.Array, days: pa.Array) -> pa.Array:
    """Runs once per chunk: the dates of each text against the day of its row."""
    return pa.array(datafala_spans.dates_column(texts, days, **OPTIONS))


def register(con: duckdb.DuckDBPyConnection) -> None:
    """Makes datafala_dates(VARCHAR, DATE) -> DATE[] callable in `con`'s queries."""
    con.create_function(FUNCTION, dates_of, ["VARCHAR", "DATE"], "DATE[]", type="arrow")


def with_dates(relation: duckdb.DuckDBPyRelation, text: str = "text", reference: str = "reference",
               out: str = "dates") -> duckdb.DuckDBPyRelation:
    """`relation` with a column `out` of the dates in `text`, each row against
    its `reference` (a DATE, or a TIMESTAMP cast to its day); the relation's
    connection must have had register() called on it."""
    return relation.select(f'*, {FUNCTION}("{text}", CAST("{reference}" AS DATE)) AS "{out}"')


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    con = duckdb.connect()
    register(con)
    documents = pa.table({"id": range(len(DOCUMENTS)), "text": [t for t, _ in DOCUMENTS],
                          "reference": pa.array([r for _, r in DOCUMENTS], pa.date32())})
    result = with_dates(con.from_arrow(documents)).order("id").select("reference, text, dates")
    print_rows(result.fetchall())


if __name__ == "__main__":
    main()
