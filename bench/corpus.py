"""The benchmark texts: Debian's Brazilian Portuguese fortunes, as they are
and with date phrases of every family sprinkled in, and a guide to GNU/Linux
written in Brazilian Portuguese, another kind of prose (long technical
paragraphs, command names, section numbers, tables of contents).

The fortunes file is read whole, the '%' lines that separate the fortunes
kept: it is the text as a user would find it on disk. So is the guide: the
plain-text rendering that Debian's focalinux-text ships, its three volumes
one after the other, re-encoded from ISO-8859-1 to UTF-8; its light markup
(`command' quotes, _emphasis_) is part of that text and stays.
"""

from __future__ import annotations

import datetime
import gzip
import itertools
import re
from dataclasses import dataclass

FORTUNES_PATH = "/usr/share/games/fortunes/brasil"

# The Foca Linux guide, beginner, intermediate and advanced volumes.
GUIDE_DIR = "/usr/share/doc/focalinux/text"
GUIDE_VOLUMES = ("iniciante", "intermediario", "avancado")
GUIDE_ENCODING = "iso-8859-1"

# One phrase of each family in turn (named day, in N days, ordinal weekday of
# a month, this week's weekday, next week's weekday), the forms varying from
# one round to the next.
SPRINKLED_PHRASES = [
    "hoje",
    "em 3 dias",
    "primeira segunda-feira de março",
    "esta sexta",
    "próxima terça-feira",
    "amanhã",
    "daqui dez dias",
    "terceiro domingo de nov.",
    "sábado",
    "prox. sáb",
    "depois de amanhã",
    "em quatorze dias",
    "quinta sexta de dezembro",
    "essa quarta-feira",
    "próximo domingo",
]
FAMILIES = 5

# A phrase goes in at the first space or line break after every this many
# characters.
SPRINKLE_EVERY = 300


@dataclass(frozen=True)
class Sprinkled:
    text: str
    inserted: int


def read_fortunes(path: str = FORTUNES_PATH) -> str:
    with open(path, encoding="utf-8") as f:
        return f.read()


def guide_paths(directory: str = GUIDE_DIR) -> list[str]:
    return [f"{directory}/{volume}/index.txt.gz" for volume in GUIDE_VOLUMES]


def read_guide(directory: str = GUIDE_DIR) -> str:
    parts = []
    for path in guide_paths(directory):
        with gzip.open(path, "rt", encoding=GUIDE_ENCODING) as f:
            parts.append(f.read())
    return "".join(parts)


def sprinkle(text: str, every: int = SPRINKLE_EVERY) -> Sprinkled:
    """`text` with " <phrase> " put in at a space or line break about every
    `every` characters, the phrases taken in turn from SPRINKLED_PHRASES.
    Inserting only at whitespace splits no word of the text."""
    phrases = itertools.cycle(SPRINKLED_PHRASES)
    parts: list[str] = []
    inserted = 0
    pos = 0
    while True:
        target = pos + every
        if target >= len(text):
            break
        cut = min((i for i in (text.find(" ", target), text.find("\n", target)) if i >= 0), default=-1)
        if cut < 0:
            break
        parts.append(text[pos:cut])
        parts.append(" " + next(phrases) + " ")
        inserted += 1
        pos = cut
    parts.append(text[pos:])
    return Sprinkled("".join(parts), inserted)


def repeated_to_size(corpus: str, utf8_bytes: int) -> str:
    """A prefix of `corpus` repeated, about `utf8_bytes` bytes of UTF-8 long
    (never cut inside a character). Built with one allocation of the
    result: str.join sizes it first."""
    ratio = len(corpus) / len(corpus.encode("utf-8"))  # characters per byte
    chars = max(1, round(utf8_bytes * ratio))
    whole, rest = divmod(chars, len(corpus))
    return "".join([corpus] * whole + [corpus[:rest]])


# Documents for the engines (bench/engines.py, tests/engines): one fortune
# each, with reference dates over five years.
FIRST_REFERENCE = datetime.date(2022, 1, 1)
REFERENCE_DAYS = (datetime.date(2027, 1, 1) - FIRST_REFERENCE).days
# Coprime with REFERENCE_DAYS, so neighbouring documents get days far apart
# and every day of the span comes up once per REFERENCE_DAYS documents.
REFERENCE_STRIDE = 389


def documents(text: str) -> list[str]:
    """The fortunes of `text`, split at the '%' lines, without them, each with
    one phrase of SPRINKLED_PHRASES (in turn) put in at the end of its first
    line, so that every family and ordinals that months lack come up often."""
    phrases = itertools.cycle(SPRINKLED_PHRASES)
    docs = []
    for doc in re.split(r"^%\n", text, flags=re.MULTILINE):
        if doc.strip():
            cut = doc.find("\n")
            cut = len(doc) if cut < 0 else cut
            docs.append(doc[:cut] + " " + next(phrases) + doc[cut:])
    return docs


def reference_dates(count: int) -> list[datetime.date]:
    """`count` reference dates from 2022-01-01 to 2026-12-31, spread over the
    span by a fixed stride: March 2024, whose ordinals include occurrences that
    months lack, comes up among the first few hundred."""
    return [FIRST_REFERENCE + datetime.timedelta(days=(i * REFERENCE_STRIDE) % REFERENCE_DAYS)
            for i in range(count)]
