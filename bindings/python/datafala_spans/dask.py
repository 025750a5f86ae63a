"""The dates of a Dask (or pandas) Series of texts:

    from datafala_spans import dask as dfd
    df = df.assign(dates=dfd.dates(df["text"], df["sent_at"]))

dates(series, reference) runs dates_column on each partition, in the
workers: a string[pyarrow] column (Dask's default for texts) is read in
place, and the result is an Arrow-backed column (pd.ArrowDtype of
list<date32>) made without a copy. `reference` is a datetime.date or a
Series of dates or timestamps aligned with `series`. Given pandas Series,
it computes at once: that is the function map_partitions runs.
"""

from __future__ import annotations

import datetime
from typing import Any

import dask.dataframe as dd
import pandas as pd
import pyarrow as pa

from . import dates_column

__all__ = ["DATES", "dates"]

DATES = pd.ArrowDtype(pa.list_(pa.date32()))


def _arrow(column: Any) -> Any:
    """The Arrow data of a column: the array itself for string[pyarrow] and
    ArrowDtype columns, a conversion for NumPy ones (datetime64 references,
    object strings), where NaT and None become nulls."""
    if not isinstance(column, pd.Series):
        return column
    if isinstance(column.dtype, pd.ArrowDtype | pd.StringDtype) and hasattr(column.array, "__arrow_array__"):
        return pa.array(column.array)
    return pa.array(column, from_pandas=True)


def _partition(series: pd.Series, reference: pd.Series | datetime.date, options: dict[str, Any]) -> pd.Series:
    found = dates_column(_arrow(series), _arrow(reference), **options)
    return pd.Series(pd.arrays.ArrowExtensionArray(pa.array(found)), index=series.index, name=series.name)


def dates(series: dd.Series | pd.Series, reference: dd.Series | pd.Series | datetime.date,
          **options: Any) -> dd.Series | pd.Series:
    """Each row's days, in text order, against its reference. Keywords are
    those of dates_column (grammar, whole_words, errors)."""
    if isinstance(series, pd.Series):
        return _partition(series, reference, options)
    return dd.map_partitions(_partition, series, reference, options,
                             meta=pd.Series(dtype=DATES, name=series.name))
