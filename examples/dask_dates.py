"""Finding and resolving day phrases in a Dask DataFrame on a distributed cluster.

One row per document: a text column and a reference-date column. The recipe
adds a column of the dates each text names, each row resolved against its own
reference date, as a list of datetime.date (None for an occurrence that the
month lacks, such as the fifth Monday of March 2024).

Expressions cannot be pickled and so never leave the worker process that
parsed them: each partition goes to a worker as (text, reference date) rows,
is parsed and resolved there, and only the dates come back.

    python examples/dask_dates.py

starts a distributed.LocalCluster of two worker processes (a scheduler and
workers talking over loopback) and prints each document's dates as ISO
strings.
"""

from __future__ import annotations

import datetime

import dask.dataframe as dd
import pandas as pd
from distributed import Client, LocalCluster

import datafala

LOCALE = "pt-BR"


def dates_in(text: str | None, now: datetime.date | None) -> list[datetime.date | None] | None:
    """Runs in a worker: every phrase of `text`, resolved against `now`.

    A missing text (None, or pandas' NA of a string column) or reference date
    gives a missing cell, not an empty list, so that "no date named" stays
    apart from "nothing to read".
    """
    if now is None or text is None or text is pd.NA:
        return None
    return [expr.relative_to(now) for expr in datafala.extract_all(text, LOCALE)]


def reference_days(column: pd.Series) -> list[datetime.date | None]:
    """The day of each reference (a time of day dropped), None where missing.
    NumPy makes the date objects in one go; pandas Timestamps would cost more
    to make than the phrases take to resolve."""
    return column.to_numpy(dtype="datetime64[D]").tolist()


def partition_dates(frame: pd.DataFrame, text: str, reference: str) -> pd.Series:
    nows = reference_days(frame[reference])
    return pd.Series([dates_in(t, n) for t, n in zip(frame[text].tolist(), nows)],
                     index=frame.index, dtype=object)


def with_dates(df: dd.DataFrame, text: str = "text", reference: str = "reference",
               out: str = "dates") -> dd.DataFrame:
    """`df` with a column `out` of the dates in `text`, each row against its `reference`."""
    return df.assign(**{out: df.map_partitions(partition_dates, text, reference,
                                               meta=pd.Series(dtype=object, name=out))})


def local_cluster(workers: int = 2) -> LocalCluster:
    """Worker processes of one thread each: one document at a time per process,
    the interpreter lock never shared."""
    return LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                        host="127.0.0.1", dashboard_address=None)


DOCUMENTS = [
    ("Podemos conversar amanhã?", datetime.date(2024, 3, 15)),
    ("Entrego em 3 dias, no máximo na próxima sexta.", datetime.date(2024, 3, 15)),
    ("A reunião é na primeira segunda-feira de março.", datetime.date(2025, 1, 10)),
    ("Só na quinta segunda-feira de março.", datetime.date(2024, 3, 15)),  # four Mondays: None
    ("Nada marcado ainda.", datetime.date(2023, 7, 1)),
    ("Te espero aqui.", datetime.date(2026, 12, 16)),  # "qui" in "aqui" is Thursday
]


def show(dates: list[datetime.date | None] | None) -> str:
    if dates is None:
        return "null"
    return "[" + ", ".join("None" if d is None else d.isoformat() for d in dates) + "]"


def main() -> None:
    frame = pd.DataFrame({"text": [t for t, _ in DOCUMENTS],
                          "reference": pd.to_datetime([r for _, r in DOCUMENTS])})
    with local_cluster() as cluster, Client(cluster):
        result = with_dates(dd.from_pandas(frame, npartitions=2)).compute()
    for row in result.sort_index().itertuples():
        print(f"{row.reference.date().isoformat()}  {row.text:<50} {show(row.dates)}")


if __name__ == "__main__":
    main()
