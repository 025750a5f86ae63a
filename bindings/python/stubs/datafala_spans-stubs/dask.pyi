# The engine's types are Any here, so that a type checker needs no Dask to
# read the package's stubs.
import datetime
from typing import Any

__all__ = ["DATES", "dates"]

DATES: Any

def dates(series: Any, reference: Any | datetime.date, **options: Any) -> Any: ...
