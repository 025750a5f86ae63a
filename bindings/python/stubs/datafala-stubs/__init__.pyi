"""Brazilian Portuguese day phrases ("hoje", "em 3 dias", "próxima sexta") as dates.

parse() reads one phrase, extract_all() finds every phrase in a text, and
HumanDateExpr.relative_to() resolves an expression against a reference date.
The only locale is "pt-BR". Matching is exact: case-sensitive, accents as
written, words separated by spaces or tabs.

    >>> import datetime, datafala
    >>> datafala.parse("próxima sexta", "pt-BR").relative_to(datetime.date(2024, 3, 15))
    datetime.date(2024, 3, 22)
"""

import datetime
from typing import ClassVar, final

__all__ = ["parse", "extract_all"]

@final
class HumanDateExpr:
    """A parsed day phrase. It holds no date: "amanhã" stays "the day after
    the reference date" until relative_to() is given one, and one expression
    can be resolved against any number of reference dates.

    Not an attribute of the module at runtime: ``from datafala import
    HumanDateExpr`` fails. The class is reachable only as ``type(e)`` of an
    object that parse() or extract_all() returned. Type checkers know it, so
    import it for annotations only::

        from typing import TYPE_CHECKING
        if TYPE_CHECKING:
            from datafala import HumanDateExpr

    Instances compare with == and != (same kind of phrase, same payload);
    ordering raises TypeError. They are unhashable, immutable, cannot be
    created by calling the class (TypeError "No constructor defined") or
    subclassed, and cannot be pickled or copied (TypeError): to use them in
    another process, parse there, or send the resolved dates.
    """

    __hash__: ClassVar[None]  # type: ignore[assignment]

    def relative_to(self, now: datetime.date) -> datetime.date | None:
        """The date this expression names, counted from ``now``.

        ``now`` is a datetime.date or a subclass (a datetime.datetime is
        read as its date; time and zone are ignored). The result is a plain
        datetime.date, or None when the phrase names an occurrence the month
        lacks ("quinta segunda-feira de março" in a year whose March has four
        Mondays). An n-th weekday of a month always lies in the year of
        ``now``, before or after it.

        Raises:
            TypeError: ``now`` is not a date, or the arguments are wrong.
            OverflowError: the resolved date lies after 9999-12-31, the last
                date a datetime.date holds (say "em 99999999 dias").
        """

    def __eq__(self, value: object, /) -> bool: ...
    def __ne__(self, value: object, /) -> bool: ...

def parse(input: str, locale_name: str) -> HumanDateExpr:
    """Parses the whole of ``input`` as exactly one day phrase.

    Nothing is skipped: a space before or after the phrase, or any other
    text around it, is rejected.

    Raises:
        TypeError: an argument is missing, repeated or not a str.
        UnicodeEncodeError: a text holds a lone surrogate.
        ValueError: ``locale_name`` is not "pt-BR" (message
            "Unknown locale: " and the name); checked before parsing.
        RuntimeError: no phrase fills ``input``. The message repeats the
            input and puts a caret under the byte where parsing stopped,
            for example "ontem\\n^\\n"; for input with a line feed it names
            the line and column.
    """

def extract_all(input: str, locale_name: str) -> list[HumanDateExpr]:
    """Every day phrase found in ``input``, in text order; [] when none.

    The phrases are tried at every character, so they are found inside
    longer words too ("aqui" yields Thursday through "qui"). At each
    position the first rule that matches wins; phrases never overlap.

    Raises:
        TypeError: an argument is missing, repeated or not a str.
        UnicodeEncodeError: a text holds a lone surrogate.
        ValueError: ``locale_name`` is not "pt-BR". Any text is accepted:
            a text without phrases gives an empty list, not an error.
    """
