"""Finding and resolving day phrases in a Dask DataFrame on a distributed cluster.

datafala_spans.dask.dates(df["text"], df["reference"]) runs
datafala_spans.dates_column on each partition, in the workers: Dask keeps
texts as string[pyarrow], read in place, and the result is an Arrow-backed
column of list<date32> (a null element for an occurrence the month lacks,
such as the fifth Monday of March 2024; a null cell where the text or the
reference is missing). Only dates leave the workers.

    python examples/dask_dates.py

starts a distributed.LocalCluster of two worker processes (a scheduler and
workers on loopback, every port one the system picks) and prints
each document's dates as ISO strings.
"""

from __future__ import annotations

import dask.dataframe as dd
import pandas as pd
import pyarrow as pa
from distributed import Client, LocalCluster

import datafala_spans.dask


def local_cluster(workers: int = 2) -> LocalCluster:
    """Worker processes of one thread each. Every port, the dashboard's too
    (which dashboard_address=None would still put on 8787), is one the
    system picks, so that runs side by side on one machine do not collide."""
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                        scheduler_port=0, dashboard_address=":0", worker_dashboard_address=None)


def main() -> None:
    from sample_documents import DOCUMENTS, print_rows

    frame = pd.DataFrame({"text": pd.array([t for t, _ in DOCUMENTS], dtype="string[pyarrow]"),
                          "reference": pd.array([r for _, r in DOCUMENTS], dtype=pd.ArrowDtype(pa.date32()))})
    with local_cluster() as cluster, Client(cluster):
        df = dd.from_pandas(frame, npartitions=2)
        result = df.assign(dates=datafala_spans.dask.dates(df["text"], df["reference"])).compute()
    result = result.sort_index()
    print_rows(zip(result["reference"], result["text"], pa.array(result["dates"].array).to_pylist()))


if __name__ == "__main__":
    main()
