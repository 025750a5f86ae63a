"""The peers that extract_all is timed against on the same texts: regular
expression engines given the grammar as bench/regex_peer.py writes it, and a
multi-word automaton given only the words a phrase can open with.

Each peer says what it is handed (a str, or the UTF-8 bytes made once
outside the timed loop, as extract_all reads the str's cached UTF-8 form),
what one call returns, and how its count of matches relates to ours:
extract_all tries the rules in order at each position, the first that
matches wins, and the scan resumes after the phrase. A peer with other
semantics (every match of every pattern, or words instead of phrases) finds
another number of matches on the same text, and the table says so.
"""

from __future__ import annotations

import itertools
from dataclasses import dataclass
from typing import Callable

import regex_peer


@dataclass(frozen=True)
class Peer:
    key: str  # short label, for the chart
    label: str  # what it is, for the table
    semantics: str  # what its matches are, when they are not ours
    goal: float  # extract_all at least this many times faster
    prepare: Callable[[str], object]  # the text -> what the peer scans
    find_all: Callable[[object], list]

    @property
    def same_semantics(self) -> bool:
        return not self.semantics

    def loop(self, text: str):
        def loop(n, find_all=self.find_all, data=self.prepare(text), repeat=itertools.repeat):
            for _ in repeat(None, n):
                find_all(data)
        return loop


def _as_is(text: str) -> str:
    return text


def _utf8(text: str) -> bytes:
    return text.encode("utf-8")


def _stdlib_re() -> Peer:
    return Peer("re alternation, finditer",
                "stdlib `re` alternation of the word tables, `finditer`",
                "", 20, _as_is, regex_peer.find_all)


def _re2() -> Peer:
    import re2

    pattern = re2.compile(regex_peer.pattern_source())

    def find_all(text: str) -> list:
        return list(pattern.finditer(text))

    return Peer("google-re2, finditer",
                "google-re2 `finditer`, the same alternation, on the str",
                "", 1, _as_is, find_all)


def _collect(pattern_id: int, start: int, end: int, flags: int, found: list) -> None:
    found.append((pattern_id, start, end))


def _hyperscan(start_of_match: bool) -> Peer:
    import hyperscan

    families = regex_peer.family_sources()
    flags = hyperscan.HS_FLAG_UTF8 | (hyperscan.HS_FLAG_SOM_LEFTMOST if start_of_match else 0)
    db = hyperscan.Database(mode=hyperscan.HS_MODE_BLOCK)
    db.compile(expressions=[body.encode("utf-8") for _, body in families],
               ids=list(range(len(families))), elements=len(families), flags=flags)

    def find_all(data: bytes, scan=db.scan, collect=_collect) -> list:
        found: list = []
        scan(data, match_event_handler=collect, context=found)
        return found

    if start_of_match:
        return Peer("Hyperscan, start of match",
                    "Hyperscan, the 5 families as one pattern set over the UTF-8 bytes, start of "
                    "match on (HS_FLAG_SOM_LEFTMOST)",
                    "every match, one per end offset",
                    15, _utf8, find_all)
    return Peer("Hyperscan, end of match only",
                "Hyperscan, the same pattern set, start of match off",
                "every match, one per end offset",
                4, _utf8, find_all)


def _opening_words() -> Peer:
    import ahocorasick

    automaton = ahocorasick.Automaton()
    for word in regex_peer.opening_words():
        automaton.add_word(word, word)
    automaton.make_automaton()

    def find_all(text: str, iterate=automaton.iter) -> list:
        return list(iterate(text))

    return Peer("pyahocorasick, opening words",
                f"pyahocorasick `iter` over the {len(regex_peer.opening_words())} words a phrase "
                "opens with (no grammar), on the str",
                "every opening word, inside words too",
                1, _as_is, find_all)


def all_peers() -> list[Peer]:
    """Every peer, built (patterns compiled) once."""
    return [_stdlib_re(), _re2(), _hyperscan(True), _hyperscan(False), _opening_words()]


def versions() -> str:
    from importlib.metadata import version

    return ", ".join(f"{name} {version(name)}" for name in ("google-re2", "hyperscan", "pyahocorasick"))
