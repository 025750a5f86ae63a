"""Finding and resolving day phrases in a DuckDB query.

datafala_spans.duckdb.register(con) makes two SQL functions of `con`:
datafala_dates(text, day), DATE[] (a NULL element for an occurrence the
month lacks, such as the fifth Monday of March 2024; a NULL row where the
text or the day is NULL), and datafala_spans(text, day), each phrase's
place, kind and date. Both are Arrow functions: DuckDB hands each chunk of
rows over as Arrow arrays, which datafala_spans.dates_column reads in place,
so the function stays inside the query and its result can be filtered,
unnested or aggregated in SQL like any column.

    python examples/duckdb_dates.py

prints each document's dates as ISO strings.
"""

from __future__ import annotations

import duckdb
import pyarrow as pa

import datafala_spans.duckdb


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    con = duckdb.connect()
    datafala_spans.duckdb.register(con)
    documents = pa.table({"id": range(len(DOCUMENTS)), "text": [t for t, _ in DOCUMENTS],
                          "reference": pa.array([r for _, r in DOCUMENTS], pa.date32())})
    con.register("documents", documents)
    print_rows(con.sql("SELECT reference, text, datafala_dates(text, reference::DATE) FROM documents "
                       "ORDER BY id").fetchall())


if __name__ == "__main__":
    main()
