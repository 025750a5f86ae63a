"""Reference counts of argument objects are unchanged by every path."""

import sys
from datetime import date

import pytest

import datafala
from conftest import fresh


PHRASE = fresh("próxima sexta")
INPUT = fresh("hoje e amanhã")
LOCALE = fresh("pt-BR")
BAD_LOCALE = fresh("pt-br")
REJECTED = fresh("ontem")
SURROGATE = fresh("a\ud800")
NOW = date(2024, 3, 15)
MAX = date(9999, 12, 31)
EXPR = datafala.parse("amanhã", "pt-BR")
MISSING = datafala.parse("quinta segunda-feira de março", "pt-BR")


def call(function, *args, **kwargs):
    try:
        function(*args, **kwargs)
    except (TypeError, ValueError, RuntimeError, OverflowError):
        pass


PATHS = {
    "parse": lambda: call(datafala.parse, PHRASE, LOCALE),
    "parse keywords": lambda: call(datafala.parse, input=PHRASE, locale_name=LOCALE),
    "extract_all": lambda: call(datafala.extract_all, INPUT, LOCALE),
    "relative_to": lambda: call(EXPR.relative_to, NOW),
    "relative_to None": lambda: call(MISSING.relative_to, now=NOW),
    "too many": lambda: call(datafala.parse, INPUT, LOCALE, NOW),
    "unexpected keyword": lambda: call(datafala.parse, INPUT, text=LOCALE),
    "multiple values": lambda: call(datafala.parse, INPUT, input=LOCALE),
    "missing": lambda: call(datafala.extract_all, INPUT),
    "wrong type": lambda: call(datafala.parse, NOW, LOCALE),
    "wrong type now": lambda: call(EXPR.relative_to, INPUT),
    "unknown locale": lambda: call(datafala.parse, INPUT, BAD_LOCALE),
    "rejected": lambda: call(datafala.parse, REJECTED, LOCALE),
    "overflow": lambda: call(EXPR.relative_to, MAX),
    "surrogate": lambda: call(datafala.parse, SURROGATE, LOCALE),
}
# The class too: every instance holds a reference to it while it lives.
WATCHED = (PHRASE, INPUT, LOCALE, BAD_LOCALE, REJECTED, SURROGATE, NOW, MAX, EXPR, MISSING, type(EXPR))


@pytest.mark.parametrize("path", sorted(PATHS))
def test_argument_reference_counts_are_unchanged(path):
    run = PATHS[path]
    run()  # warm up (first date conversion, cached UTF-8 forms)
    before = [sys.getrefcount(o) for o in WATCHED]
    for _ in range(500):
        run()
    after = [sys.getrefcount(o) for o in WATCHED]
    assert after == before
