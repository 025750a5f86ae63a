"""Day phrases of a text with where each one lies, beside datafala.

find_all() gives each phrase as a Span: its character offsets, its text, its
kind and its datafala.HumanDateExpr. By default it takes whole words only, so
"aqui" or "quando" no longer yield weekdays:

    >>> import datetime, datafala_spans
    >>> [s.text for s in datafala_spans.find_all("aqui, até amanhã!", "pt-BR")]
    ['amanhã']
"""

import datetime
from typing import ClassVar, Literal, final

from datafala import HumanDateExpr

__all__ = ["find_all", "Span"]

_Kind = Literal[
    "named_day", "in_n_days", "this_week_weekday", "next_week_weekday", "ordinal_weekday_of_month"
]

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
        """Which of the five kinds of phrase this is."""
    @property
    def expr(self) -> HumanDateExpr:
        """The phrase's expression, equal to what datafala.extract_all gives for it."""
    def relative_to(self, now: datetime.date) -> datetime.date | None:
        """The date the phrase names counted from ``now``, exactly as
        HumanDateExpr.relative_to resolves it (None for an occurrence the
        month lacks; TypeError, OverflowError as there)."""
    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

def find_all(text: str, locale_name: str, *, whole_words: bool = True) -> list[Span]:
    """Every day phrase of ``text`` as a Span, in text order; [] when none.

    With ``whole_words`` (the default) a phrase counts only when neither the
    character before it nor the one after it is a letter, a digit, "_" or a
    combining mark. With ``whole_words=False`` the phrases are exactly those
    of datafala.extract_all, found inside words too.

    Raises:
        TypeError: an argument is missing, repeated or of the wrong type
            (``whole_words`` must be a bool).
        UnicodeEncodeError: the text holds a lone surrogate.
        ValueError: ``locale_name`` is not "pt-BR".
    """
