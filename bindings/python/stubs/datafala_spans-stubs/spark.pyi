# The engine's types are Any here, so that a type checker needs no PySpark
# to read the package's stubs.
from typing import Any, Literal

__all__ = ["DATES", "dates", "with_dates"]

DATES: Any
HAS_ARROW_UDF: bool

def dates(text: Any, reference: Any, **options: Any) -> Any: ...
def with_dates(df: Any, text: str = "text", reference: str = "reference", out: str = "dates", *,
               via: Literal["arrow_udf", "mapInArrow"] | None = None, **options: Any) -> Any: ...
