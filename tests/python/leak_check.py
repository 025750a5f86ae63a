"""Leak check of the datafala module (a script, not a pytest test).

Runs every path of the module N times (default 1,000,000; first argument
overrides) and prints, per path, the resident set size before and after
(from /proc/self/statm) and sys.getrefcount of each argument object before
and after. A path leaks memory when its RSS keeps growing with N, and leaks
references when a count differs.

    python tests/python/leak_check.py [N]
"""

import os
import sys
import time
from datetime import date, datetime

import datafala

PAGE = os.sysconf("SC_PAGE_SIZE")


def rss_kib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * PAGE // 1024


def fresh(text):
    # A new, non-interned str, so that its count is ours alone.
    return "".join([text[:1], text[1:]])


PT = fresh("pt-BR")
PHRASE = fresh("próxima segunda-feira")
TEXT = fresh("hoje, amanhã e depois de amanhã; em 3 dias ou na próxima sexta")
BAD_LOCALE = fresh("pt-br")
REJECTED = fresh("ontem e hoje")
SURROGATE = fresh("hoje \ud800")
WRONG = 12345678901234567890  # a non-cached int
NOW = date(2024, 3, 15)
NOW_DT = datetime(2024, 3, 15, 23, 59)
LAST = date(9999, 12, 31)
EXPR = datafala.parse("amanhã", "pt-BR")
FIFTH = datafala.parse("quinta segunda-feira de março", "pt-BR")
HUGE = datafala.parse("em 2147483648 dias", "pt-BR")
CLASS = type(EXPR)


def expect(kind, function, *args, **kwargs):
    """A path that must raise exactly `kind`."""

    def run(n):
        for _ in range(n):
            try:
                function(*args, **kwargs)
            except kind:
                pass
            else:
                raise AssertionError(f"{function} did not raise {kind.__name__}")

    return run


def succeed(function, *args, **kwargs):
    def run(n):
        for _ in range(n):
            function(*args, **kwargs)

    return run


# name -> (runner, objects whose reference counts are watched)
PATHS = {
    "parse success": (succeed(datafala.parse, PHRASE, PT), (PHRASE, PT, CLASS)),
    "parse by keyword": (
        succeed(datafala.parse, input=PHRASE, locale_name=PT),
        (PHRASE, PT, CLASS),
    ),
    "extract_all": (succeed(datafala.extract_all, TEXT, PT), (TEXT, PT, CLASS)),
    "relative_to date": (succeed(EXPR.relative_to, NOW), (EXPR, NOW)),
    "relative_to datetime": (succeed(EXPR.relative_to, now=NOW_DT), (EXPR, NOW_DT)),
    "relative_to None": (succeed(FIFTH.relative_to, NOW), (FIFTH, NOW)),
    "compare": (succeed(EXPR.__eq__, FIFTH), (EXPR, FIFTH)),
    "too many positional": (expect(TypeError, datafala.parse, PHRASE, PT, NOW), (PHRASE, PT, NOW)),
    "unexpected keyword": (expect(TypeError, datafala.parse, PHRASE, text=PT), (PHRASE, PT)),
    "multiple values": (expect(TypeError, datafala.parse, PHRASE, input=PT), (PHRASE, PT)),
    "missing 1": (expect(TypeError, datafala.extract_all, PHRASE), (PHRASE,)),
    "missing 2": (expect(TypeError, datafala.parse), ()),
    "wrong type input": (expect(TypeError, datafala.parse, WRONG, PT), (WRONG, PT)),
    "wrong type locale": (expect(TypeError, datafala.parse, PHRASE, WRONG), (PHRASE, WRONG)),
    "wrong type now": (expect(TypeError, EXPR.relative_to, PHRASE), (EXPR, PHRASE)),
    "relative_to missing": (expect(TypeError, EXPR.relative_to), (EXPR,)),
    "no constructor": (expect(TypeError, CLASS, PHRASE), (CLASS, PHRASE)),
    "unknown locale": (expect(ValueError, datafala.parse, PHRASE, BAD_LOCALE), (PHRASE, BAD_LOCALE)),
    "rejected phrase": (expect(RuntimeError, datafala.parse, REJECTED, PT), (REJECTED, PT)),
    "overflow (add days)": (expect(OverflowError, HUGE.relative_to, NOW), (HUGE, NOW)),
    "overflow (after 9999)": (expect(OverflowError, EXPR.relative_to, LAST), (EXPR, LAST)),
    "unicode encode error": (
        expect(UnicodeEncodeError, datafala.parse, SURROGATE, PT),
        (SURROGATE, PT),
    ),
}


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    print(f"Python {sys.version.split()[0]}, N = {n:,} per path")
    print(f"{'path':<24} {'RSS before':>11} {'RSS after':>10} {'delta':>7} {'seconds':>8}  refcounts before -> after")
    leaks = 0
    for name, (run, watched) in PATHS.items():
        run(min(n, 10_000))  # warm-up: caches, free lists, first date conversion
        counts_before = [sys.getrefcount(o) for o in watched]
        rss_before = rss_kib()
        start = time.perf_counter()
        run(n)
        seconds = time.perf_counter() - start
        rss_after = rss_kib()
        counts_after = [sys.getrefcount(o) for o in watched]
        if counts_after != counts_before:
            leaks += 1
        counts = ", ".join(f"{b}->{a}" for b, a in zip(counts_before, counts_after)) or "-"
        print(
            f"{name:<24} {rss_before:>8} KiB {rss_after:>6} KiB {rss_after - rss_before:>+7} {seconds:>8.2f}  {counts}"
        )
    print("reference counts changed on", leaks, "path(s)")
    return 1 if leaks else 0


if __name__ == "__main__":
    sys.exit(main())
