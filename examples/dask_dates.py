"""Finding and resolving day phrases in a Dask DataFrame on a distributed cluster.

One row per document: a text column and a reference-date column. The recipe
adds a column of the dates each text names, each row resolved against its own
reference date, as an Arrow-backed list of dates (pd.ArrowDtype of
list<date32>: a null element for an occurrence that the month lacks, such as
the fifth Monday of March 2024; a null cell where the text or the reference
is missing).

Dask keeps text columns as pyarrow strings (string[pyarrow], its default
since 2023.7), so each partition already holds an Arrow column:
datafala_spans.dates_column reads it in place and scans the whole partition
in one call, with the interpreter lock released, and the Arrow result becomes
the new column without a copy. No Python object is made per row, and
expressions, which cannot be pickled, never exist: only dates leave the
worker.

The recipe computes what datafala.extract_all gives (grammar="exact",
whole_words=False: datafala's grammar, phrases found inside words too), as
the plain loop of tests/engines does; drop the two keywords for the everyday
grammar on whole words.

    python examples/dask_dates.py

starts a distributed.LocalCluster of two worker processes (a scheduler and
workers talking over loopback) and prints each document's dates as ISO
strings.
"""

from __future__ import annotations

import dask.dataframe as dd
import pandas as pd
import pyarrow as pa
from distributed import Client, LocalCluster

import datafala_spans

DATES = pd.ArrowDtype(pa.list_(pa.date32()))
# What datafala.extract_all finds; see the module docstring.
OPTIONS = {"grammar": "exact", "whole_words": False}


def arrow_column(column: pd.Series) -> pa.Array | pa.ChunkedArray:
    """The Arrow data of a column: the array itself for string[pyarrow] and
    ArrowDtype columns, a conversion for NumPy ones (datetime64 references,
    object strings), where a NaT or None becomes a null."""
    return pa.array(column.array) if isinstance(column.dtype, pd.ArrowDtype | pd.StringDtype) \
        else pa.array(column, from_pandas=True)


def partition_dates(frame: pd.DataFrame, text: str, reference: str) -> pd.Series:
    dates = datafala_spans.dates_column(arrow_column(frame[text]), arrow_column(frame[reference]), **OPTIONS)
    return pd.Series(pd.arrays.ArrowExtensionArray(pa.array(dates)), index=frame.index)


def with_dates(df: dd.DataFrame, text: str = "text", reference: str = "reference",
               out: str = "dates") -> dd.DataFrame:
    """`df` with a column `out` of the dates in `text`, each row against its
    `reference` (a date or timestamp column; a timestamp counts as its day)."""
    return df.assign(**{out: df.map_partitions(partition_dates, text, reference,
                                               meta=pd.Series(dtype=DATES, name=out))})


def local_cluster(workers: int = 2) -> LocalCluster:
    """Worker processes of one thread each: one partition at a time per process."""
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        host="127.0.0.1", dashboard_address=None)


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    frame = pd.DataFrame({"text": pd.array([t for t, _ in DOCUMENTS], dtype="string[pyarrow]"),
                          "reference": pd.array([r for _, r in DOCUMENTS], dtype=pd.ArrowDtype(pa.date32()))})
    with local_cluster() as cluster, Client(cluster):
        result = with_dates(dd.from_pandas(frame, npartitions=2)).compute()
    result = result.sort_index()
    print_rows(zip(result["reference"], result["text"], pa.array(result["dates"].array).to_pylist()))


if __name__ == "__main__":
    main()
