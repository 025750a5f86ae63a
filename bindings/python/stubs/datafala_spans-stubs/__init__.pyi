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
from typing import ClassVar, Literal, final

from datafala import HumanDateExpr

__all__ = ["find_all", "Span"]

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
]
_Grammar = Literal["everyday", "exact"]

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
        only the everyday grammar reads."""
    @property
    def expr(self) -> HumanDateExpr | None:
        """The phrase's expression for datafala's five kinds, equal to what
        datafala.extract_all gives for it; None for the everyday kinds."""
    def relative_to(self, now: datetime.date) -> datetime.date | None:
        """The date the phrase names counted from ``now``; for datafala's
        kinds exactly as HumanDateExpr.relative_to resolves it (None for an
        occurrence the month lacks; TypeError, OverflowError as there)."""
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
