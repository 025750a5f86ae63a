"""Inputs built to be slow: the time a scan takes per byte must not grow with
the text, for both grammars, with and without whole words.

Each input is a piece repeated to 10 kB, 100 kB and 1 MB; the best of a few
runs at each size is compared, in this one process, with a generous
constant. A scan that walks a run again from every position (quadratic)
grows a hundredfold per byte from 10 kB to 1 MB, which no machine's noise
hides. The 100 kB size comes first so that such a scan fails in a second or
two rather than minutes.
"""

import datetime
import time

import pyarrow as pa
import pytest

from datafala_spans import dates_column, find_all

PT = "pt-BR"
REF = datetime.date(2024, 3, 15)
SMALL, MIDDLE, LARGE = 10_000, 100_000, 1_000_000
# How much more a byte of the 1 MB input may cost than one of the 10 kB
# input (a quadratic scan: a hundred times), and of the 100 kB input (ten
# times); an allowance (seconds a byte) for a timer's grain on fast scans.
GROWTH = {MIDDLE: 5, LARGE: 10}
SLACK = 1e-9

# Each piece is repeated to the size; a callable builds the text itself.
INPUTS = {
    "digit run": "1",
    "digits then a word": "1" * 25 + " dias ",
    "em em em": "em ",
    "daqui daqui": "daqui ",
    "em and a count": "em 1",
    "segunda segunda": "segunda ",
    "próxima próxima": "próxima ",
    "primeira primeira": "primeira ",
    "depois de depois de": "depois de ",
    "spaces": " ",
    "tabs and spaces": "\t ",
    "an opening, then separators": lambda size: "em" + " " * (size - 2),
    "an opening, a count, then separators": lambda size: "em 3" + " \t" * ((size - 4) // 2),
    "counts past the calendar": "em 99999999 dias úteis ",
    "counts past 2^64": "em 99999999999999999999 dias ",
}


def text_of(piece, size):
    if callable(piece):
        return piece(size)
    return piece * (size // len(piece.encode()))


def scan(text, grammar, whole_words):
    find_all(text, PT, grammar=grammar, whole_words=whole_words)


def dates_of_column(text, grammar, whole_words):
    dates_column(pa.array([text]), REF, grammar=grammar, whole_words=whole_words)


def resolve_each(text, grammar, whole_words):
    for span in find_all(text, PT, grammar=grammar, whole_words=whole_words):
        try:
            span.relative_to(REF)
        except OverflowError:
            pass


def per_byte(work, text, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        work(text)
        best = min(best, time.perf_counter() - start)
    return best / len(text.encode())


def assert_linear(work, piece):
    small = per_byte(work, text_of(piece, SMALL), repeats=5)
    for size in (MIDDLE, LARGE):
        larger = per_byte(work, text_of(piece, size))
        assert larger <= GROWTH[size] * small + SLACK, (
            f"{larger * 1e9:.2f} ns a byte at {size} bytes against {small * 1e9:.2f} at {SMALL}")


GRAMMARS = [pytest.param(g, w, id=f"{g}{'' if w else ', no whole words'}")
            for g in ("everyday", "exact") for w in (True, False)]


@pytest.mark.parametrize("grammar, whole_words", GRAMMARS)
@pytest.mark.parametrize("name", INPUTS)
def test_a_scan_costs_the_same_per_byte_at_every_size(name, grammar, whole_words):
    assert_linear(lambda text: scan(text, grammar, whole_words), INPUTS[name])


# Resolution of every phrase found: a count past the calendar is refused
# without walking it, by Span.relative_to and in a column.
@pytest.mark.parametrize("grammar, whole_words", GRAMMARS)
@pytest.mark.parametrize("name", ["counts past the calendar", "counts past 2^64", "em and a count"])
@pytest.mark.parametrize("work", [resolve_each, dates_of_column], ids=["relative_to", "dates_column"])
def test_resolving_costs_the_same_per_byte_at_every_size(work, name, grammar, whole_words):
    assert_linear(lambda text: work(text, grammar, whole_words), INPUTS[name])


# A count past the calendar is refused as fast as a count inside it is
# resolved (not after walking to the calendar's end): a phrase of each,
# forty times, compared in this process.
@pytest.mark.parametrize("grammar, whole_words", GRAMMARS)
@pytest.mark.parametrize("work", [resolve_each, dates_of_column], ids=["relative_to", "dates_column"])
def test_a_count_past_the_calendar_costs_what_one_inside_it_costs(work, grammar, whole_words):
    phrases = 40
    far, near = ("em 99999999 dias úteis. " * phrases, "em 3 dias úteis. " * phrases)
    times = [per_byte(lambda text: work(text, grammar, whole_words), t, repeats=5) * len(t.encode())
             for t in (far, near)]
    assert times[0] <= GROWTH[LARGE] * times[1] + phrases * 50e-6, f"{times[0]:.6f} s against {times[1]:.6f} s"
