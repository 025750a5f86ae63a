"""Day phrases of a text with where each one lies, beside datafala.

find_all() gives each phrase as a Span: its character offsets, its text, its
kind and, for datafala's own kinds, its datafala.HumanDateExpr. By default it
reads the everyday grammar (any case, with or without accents, and the days
of chat: "ontem", "sexta que vem", "dia 20/12") and takes whole words only:

    >>> import datetime, datafala_spans
    >>> [s.text for s in datafala_spans.find_all("Aqui, até Amanhã!", "pt-BR")]
    ['Amanhã']
"""

import datetime
from collections.abc import Iterator
from typing import Any, ClassVar, Literal, Protocol, TypedDict, final, overload, type_check_only

from datafala import HumanDateExpr

__all__ = ["find_all", "Span", "dates_column", "spans_column", "Column"]

_ExactKind = Literal[
    "named_day", "in_n_days", "this_week_weekday", "next_week_weekday", "ordinal_weekday_of_month"
]
_Kind = Literal[
    "named_day",
    "in_n_days",
    "this_week_weekday",
    "next_week_weekday",
    "ordinal_weekday_of_month",
    "past_named_day",
    "relative_offset",
    "weekday_of_next_week",
    "last_weekday",
    "weekday_of_last_week",
    "last_weekday_of_month",
    "ordinal_weekday_of_relative_month",
    "calendar_day",
    "in_n_business_days",
    "weekday_of_this_week",
    "relative_period",
    "named_period",
    "part_of_month",
    "weekend_of_month",
    "rolling_period",
    "date_range",
    "month_range",
    "holiday",
]
_Grain = Literal["day", "week", "weekend", "month", "quarter", "semester", "year", "range"]
_Grammar = Literal["everyday", "exact"]
_Errors = Literal["raise", "null"]

@final
class Span:
    """One day phrase found in a text. Read-only; compares with == and !=
    (every field), unhashable; made only by find_all(). Like a regular
    expression's match, a span keeps the text it was found in alive."""

    __hash__: ClassVar[None]  # type: ignore[assignment]

    @property
    def start(self) -> int:
        """Character offset of the phrase's first character: ``text[start:end] == span.text``."""
    @property
    def end(self) -> int:
        """Character offset just after the phrase's last character."""
    @property
    def text(self) -> str:
        """The phrase as it stands in the text."""
    @property
    def kind(self) -> _Kind:
        """Which kind of phrase this is: one of datafala's five, or one that
        only the everyday grammar reads (periods and named days among them)."""
    @property
    def grain(self) -> _Grain:
        """How much of the calendar the phrase names: "day" for a single
        day; "week", "weekend", "month", "quarter", "semester" or "year" for
        one such unit; "range" for any other run of days."""
    @property
    def expr(self) -> HumanDateExpr | None:
        """The phrase's expression for datafala's five kinds, equal to what
        datafala.extract_all gives for it; None for the everyday kinds."""
    def relative_to(self, now: datetime.date) -> datetime.date | None:
        """The date the phrase names counted from ``now``; for datafala's
        kinds exactly as HumanDateExpr.relative_to resolves it (None for an
        occurrence the month lacks; TypeError, OverflowError as there). A
        period gives its first day, as Duckling gives a week's value at its
        start; period_relative_to gives both ends."""
    def period_relative_to(self, now: datetime.date) -> tuple[datetime.date, datetime.date] | None:
        """The first and last days, both included, of what the phrase names
        counted from ``now``: ``(d, d)`` for a single day, where ``d`` is
        relative_to's date; a period's first day is relative_to's date too.
        None where relative_to gives None; TypeError and OverflowError as
        there (OverflowError also for a period that ends after 9999-12-31)."""
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

def find_all(
    text: str, locale_name: str, *, whole_words: bool = True, grammar: _Grammar = "everyday"
) -> list[Span]:
    """Every day phrase of ``text`` as a Span, in text order; [] when none.

    With ``whole_words`` (the default) a phrase counts only when neither the
    character before it nor the one after it is a letter, a digit, "_" or a
    combining mark. ``grammar="everyday"`` reads text as people write it;
    ``grammar="exact"`` is datafala's grammar, and with ``whole_words=False``
    its phrases are exactly those of datafala.extract_all, found inside
    words too.

    Raises:
        TypeError: an argument is missing, repeated or of the wrong type
            (``whole_words`` must be a bool).
        UnicodeEncodeError: the text holds a lone surrogate.
        ValueError: ``locale_name`` is not "pt-BR", or ``grammar`` is
            neither "everyday" nor "exact".
    """

@type_check_only
class _ArrowArrayExporter(Protocol):
    def __arrow_c_array__(self, requested_schema: object = None, /) -> tuple[object, object]: ...

@type_check_only
class _ArrowStreamExporter(Protocol):
    def __arrow_c_stream__(self, requested_schema: object = None, /) -> object: ...

@type_check_only
class _ArrowLegacyExporter(Protocol):
    def __arrow_array__(self) -> Any: ...

_ArrowColumn = _ArrowArrayExporter | _ArrowStreamExporter | _ArrowLegacyExporter

@type_check_only
class _SpanRow(TypedDict):
    start: int
    end: int
    kind: _Kind
    date: datetime.date | None
    last: datetime.date | None
    grain: _Grain

# A row of a Column: None for a null row, else a list of its dates (from
# dates_column) or of its spans' fields (from spans_column).
_Row = list[datetime.date | None] | list[_SpanRow] | None

@final
class Column:
    """Days found in a column of texts, as Arrow data: pass it to
    pyarrow.array(), polars.Series() or any reader of the Arrow PyCapsule
    interface, which take its buffers without a copy. Made only by
    dates_column() and spans_column().

    It is also a read-only sequence of its rows as Python objects, with no
    Arrow library: ``col[i]``, ``col[-1]``, ``col[2:5]`` (a list), ``for row
    in col`` and ``col.to_pylist()`` give None for a null row, else a list
    of the row's datetime.date (None for a null date) or, from
    spans_column, of dicts with the keys start, end, kind, date, last and
    grain. ``repr`` shows the Arrow type as pyarrow prints it."""

    @property
    def null_count(self) -> int:
        """The number of null rows, invalid rows made null included."""
    @property
    def invalid_rows(self) -> list[int]:
        """The indices of the rows that ``errors="null"`` made null, in
        order; [] when none."""
    def __len__(self) -> int: ...
    @overload
    def __getitem__(self, index: int, /) -> _Row: ...
    @overload
    def __getitem__(self, index: slice, /) -> list[_Row]: ...
    def __iter__(self) -> Iterator[_Row]: ...
    def to_pylist(self) -> list[_Row]:
        """The rows as Python objects, as pyarrow's ``to_pylist()`` gives
        them; OverflowError for a date after 9999-12-31."""
    def to_pyarrow(self) -> Any:
        """``pyarrow.array(self)``, sharing its buffers; imports pyarrow
        (ImportError when it cannot)."""
    def to_polars(self) -> Any:
        """``polars.Series(values=self)``; imports polars (ImportError when
        it cannot)."""
    def __arrow_c_schema__(self) -> object: ...
    def __arrow_c_array__(self, requested_schema: object = None) -> tuple[object, object]: ...
    def __arrow_c_stream__(self, requested_schema: object = None) -> object: ...

def dates_column(
    texts: _ArrowColumn,
    references: datetime.date | _ArrowColumn,
    *,
    grammar: _Grammar = "everyday",
    whole_words: bool = True,
    errors: _Errors = "raise",
) -> Column:
    """The days that each text of an Arrow string column names, in one call.

    ``texts`` is any Arrow ``string``, ``large_string`` or ``string_view``
    column (pyarrow, Polars, pandas' Arrow-backed columns, a DuckDB result
    of one column), read in place. ``references`` is one datetime.date for
    every row, or a ``date32``, ``date64`` or ``timestamp`` column of the
    same length (a timestamp counts as its date in its own zone: naive, UTC
    or a fixed offset). The result's type is ``list<date32>``: each row's
    days in text order, as ``find_all(text, "pt-BR", ...)`` and
    ``Span.relative_to`` give them, one date per phrase (a period's first
    day), with a null element for an occurrence the month lacks and a null
    row where the text or the reference is null.

    ``errors="raise"`` (the default) fails the whole column for one invalid
    row: a text that is not valid UTF-8, or a reference the calendar cannot
    hold. ``errors="null"`` makes such a row a null row, keeps every other
    one, and lists the rows it made null in ``Column.invalid_rows``.

    Raises:
        TypeError: an argument is not an Arrow column of the right type,
            or ``errors`` is not a str.
        ValueError: the lengths differ, a row is invalid with
            ``errors="raise"`` (the message names the row), a column is
            malformed, or ``grammar`` or ``errors`` is unknown.
    """

def spans_column(
    texts: _ArrowColumn,
    references: datetime.date | _ArrowColumn,
    *,
    grammar: _Grammar = "everyday",
    whole_words: bool = True,
    errors: _Errors = "raise",
) -> Column:
    """As dates_column, with each phrase's place and kind: the type is
    ``list<struct<start: int64, end: int64, kind: dictionary<int8, string>,
    date: date32, last: date32, grain: dictionary<int8, string>>>``, with
    ``start`` and ``end`` in characters, as Span counts them, ``date`` and
    ``last`` the first and last days as ``Span.period_relative_to`` gives
    them (``last`` equals ``date`` for a single day and is null where it
    is), and ``grain`` as ``Span.grain``."""

@overload
def _find_records(
    text: str, own_start: int, own_end: int, head: bytes, first_line: int, first_column: int,
    reference: datetime.date, grammar: _Grammar, whole_words: bool, csv: str | None,
) -> tuple[bytes, list[tuple[int, str]]]:
    """datafala-find's records of one chunk, and its phrases whose days fall
    outside the years 1 to 9999 (line, text); None for bytes that are not
    UTF-8. Private: the command's own."""
@overload
def _find_records(
    text: bytes, own_start: int, own_end: int, head: bytes, first_line: int, first_column: int,
    reference: datetime.date, grammar: _Grammar, whole_words: bool, csv: str | None,
) -> tuple[bytes, list[tuple[int, str]]] | None: ...

def _line_breaks(data: bytes) -> int:
    """data.count(b"\\n"), faster. Private: the command's own."""
