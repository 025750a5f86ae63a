"""Date phrases of a text with their positions, beside datafala.

The names are the extension module's (_datafala_spans), given here as the
package's own. The engine helpers are submodules imported only when asked
for, so that importing this package imports no engine:

    datafala_spans.polars   an expression namespace, pl.col("text").datafala
    datafala_spans.duckdb   register(con): SQL functions datafala_dates, datafala_spans
    datafala_spans.spark    dates(text, reference) -> Column, with_dates(df, ...)
    datafala_spans.dask     dates(series, reference), for map_partitions
"""

from . import _datafala_spans

# Every name of the extension but the module's own dunders: the functions,
# the classes, __all__, and a test build's hooks.
globals().update({name: value for name, value in vars(_datafala_spans).items()
                  if not (name.startswith("__") and name != "__all__")})
__doc__ = _datafala_spans.__doc__
del _datafala_spans
