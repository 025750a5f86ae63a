"""Hostile input and hostile callers: huge texts, every Unicode plane, lying
subclasses, threads, re-import while objects are alive.

The 100 MB texts are built once per module and shared; each test that uses
one keeps at most a few copies alive.
"""

import importlib
import sys
import threading
from datetime import date, datetime

import pytest

import datafala

PT = "pt-BR"
MB = 1_000_000


def parse(text):
    return datafala.parse(text, PT)


def extract(text):
    return datafala.extract_all(text, PT)


def report(text):
    with pytest.raises(RuntimeError) as info:
        parse(text)
    assert len(info.value.args) == 1
    return info.value.args[0]


TODAY = parse("hoje")
TOMORROW = parse("amanhã")
IN_3 = parse("em 3 dias")
FIRST_MONDAY = parse("primeira segunda-feira de março")
FRIDAY = parse("sexta")
NEXT_FRIDAY = parse("próxima sexta")

# No phrase starts anywhere in it, multi-byte characters of every length
# included; each line ends with a line feed.
FILLER = "Lorem ipsum dolor sit amet, ação € 😀 xyz\n"
# Twenty filler words and one phrase of each family.
UNIT = "ação e nada mais " * 20 + "hoje, em 3 dias, primeira segunda-feira de março, sexta e próxima sexta; "
UNIT_FOUND = [TODAY, IN_3, FIRST_MONDAY, FRIDAY, NEXT_FRIDAY]


def repeated(piece, size_bytes):
    return piece * (size_bytes // len(piece.encode()))


@pytest.fixture(scope="module")
def filler_100mb():
    return repeated(FILLER, 100 * MB)


# --- 100 MB texts ---------------------------------------------------------------


def test_100mb_without_phrases(filler_100mb):
    assert extract(filler_100mb) == []


def test_100mb_with_phrases_finds_every_one():
    n = 100 * MB // len(UNIT.encode())
    found = extract("amanhã" + UNIT * n + "amanhã")
    assert len(found) == 5 * n + 2
    assert found[0] == found[-1] == TOMORROW
    assert found[1:6] == UNIT_FOUND
    assert found[-6:-1] == UNIT_FOUND
    assert found[1:-1] == UNIT_FOUND * n


def test_100mb_parse_reports_the_whole_single_line():
    # Rejected at offset 0: the report is the input, a line feed and "^\n".
    text = "x" * (100 * MB)
    message = report(text)
    assert len(message) == len(text) + 3
    assert message.startswith("xxxx")
    assert message.endswith("x\n^\n")


def test_100mb_parse_of_many_lines_shows_only_the_first(filler_100mb):
    # The phrase ends at byte 4, on the first line, so the report is short.
    assert report("hoje\n" + filler_100mb) == ("parse error at line 1, column 5\n  |\n1 | hoje\n  |     ^\n")


@pytest.mark.parametrize(
    "text, found",
    [
        # Any number of leading zeros in a count.
        ("em " + "0" * (10 * MB) + "42 dias", [parse("em 42 dias")]),
        # A count that overflows is not a number, however long.
        ("em " + "9" * (10 * MB) + " dias", []),
        # A separator of any length.
        ("em" + " \t" * (5 * MB) + "3" + "\t" * MB + "dias", [IN_3]),
        # Openings that never complete, over and over.
        ("próxima " * MB, []),
        ("depois de " * MB, []),
        ("em em em " * MB, []),
        # The ordinal reading fails each time, at the month or at "de"; the
        # weekday inside is found instead.
        ("primeira segunda de " * (MB // 2), [parse("segunda")] * (MB // 2)),
        ("segunda " * MB, [parse("segunda")] * MB),
    ],
    ids=["zeros", "overflow", "separator", "next", "depois", "em", "ordinal", "segunda"],
)
def test_long_pathological_texts(text, found):
    assert extract(text) == found


# --- characters ------------------------------------------------------------------

# A character of every plane (0 to 16), of every UTF-8 length, and the
# last code point.
PLANE_CHARS = ["\u00e9", "\u20ac", "\uffff"] + [chr(plane * 0x10000 + 0x1234) for plane in range(1, 17)]
PLANE_CHARS.append("\U0010ffff")


@pytest.mark.parametrize("c", PLANE_CHARS, ids=lambda c: "U+%04X" % ord(c))
def test_every_plane_around_phrases(c):
    assert extract(f"{c}hoje{c}em 3 dias{c}{c}sexta{c}") == [TODAY, IN_3, FRIDAY]
    assert extract(f"ho{c}je em{c}3 dias") == []
    # Single line: one caret space per byte before the offset.
    assert report(f"hoje{c}") == f"hoje{c}\n    ^\n"
    assert report(f"{c}hoje") == f"{c}hoje\n^\n"
    assert report(f"próxima{c}") == f"próxima{c}\n        ^\n"
    # Several lines: at a multi-byte character the column counts bytes.
    width = len(c.encode())
    assert width >= 2
    assert report(f"{c}\nhoje") == f"parse error at line 1, column 1\n  |\n1 | {c}\n  | ^\n"
    assert report(f"próxima{c}\nx") == (
        f"parse error at line 1, column 9\n  |\n1 | próxima{c}\n  |         ^\n"
    )
    assert report(f"hoje{c}x\ny") == (
        f"parse error at line 1, column 5\n  |\n1 | hoje{c}x\n  |     ^\n"
    )
    assert report(f"{c}{c}hoje\n") == (
        f"parse error at line 1, column 1\n  |\n1 | {c}{c}hoje\n  | ^\n"
    )


def test_nul_characters_between_and_inside_phrases():
    assert extract("\0hoje\0amanhã\0") == [TODAY, TOMORROW]
    assert extract("ho\0je em\x003 dias") == []
    assert report("hoje\0\nx") == "parse error at line 1, column 5\n  |\n1 | hoje\0\n  |     ^\n"


# --- lying subclasses -----------------------------------------------------------


def _must_not_be_called(*args, **kwargs):
    raise AssertionError("the module called a Python-level method of its argument")


class LyingStr(str):
    """A str whose Python-level methods lie or raise: only its characters count."""

    __str__ = __repr__ = __format__ = _must_not_be_called
    encode = __len__ = __iter__ = __getitem__ = __contains__ = _must_not_be_called
    __eq__ = __ne__ = __hash__ = __bool__ = _must_not_be_called
    startswith = find = __add__ = __getattr__ = _must_not_be_called


def test_str_subclass_methods_are_never_called():
    assert datafala.parse(LyingStr("hoje"), LyingStr(PT)) == TODAY
    assert datafala.extract_all(LyingStr("hoje e amanhã"), LyingStr(PT)) == [TODAY, TOMORROW]
    with pytest.raises(RuntimeError) as info:
        datafala.parse(LyingStr("ontem"), LyingStr(PT))
    assert info.value.args == ("ontem\n^\n",)
    with pytest.raises(ValueError) as info:
        datafala.parse(LyingStr("hoje"), LyingStr("pt-br"))
    assert info.value.args == ("Unknown locale: pt-br",)


class LyingName(str):
    """A keyword name equal to nothing, with one hash for every name."""

    def __eq__(self, other):
        return False

    def __hash__(self):
        return 1


def test_keyword_names_are_matched_by_their_characters():
    kwargs = {LyingName("input"): "hoje", LyingName("locale_name"): PT}
    assert datafala.parse(**kwargs) == TODAY
    assert datafala.extract_all(**kwargs) == [TODAY]
    assert TODAY.relative_to(**{LyingName("now"): date(2024, 3, 15)}) == date(2024, 3, 15)


def _lying_date_class(base):
    class LyingDate(base):
        year = month = day = property(_must_not_be_called)
        weekday = isoweekday = toordinal = timetuple = replace = _must_not_be_called
        __getattribute__ = _must_not_be_called

    return LyingDate


@pytest.mark.parametrize(
    "base, args", [(date, (2024, 3, 15)), (datetime, (2024, 3, 15, 23, 59))], ids=["date", "datetime"]
)
def test_date_subclass_methods_are_never_called(base, args):
    now = _lying_date_class(base)(*args)
    assert NEXT_FRIDAY.relative_to(now) == date(2024, 3, 22)
    assert FIRST_MONDAY.relative_to(now) == date(2024, 3, 4)
    assert parse("quinta segunda-feira de março").relative_to(now) is None


# --- threads ---------------------------------------------------------------------

THREADS = 8
ROUNDS = 300
THREAD_TEXT = "hoje e amanhã; em 3 dias, primeira segunda-feira de março ou próxima sexta"
THREAD_DATES = [date(2024, 3, 15), date(2023, 6, 1), date(1, 1, 1), datetime(2024, 2, 29, 12)]


def _thread_work(shared_exprs):
    results = []
    for expr in shared_exprs:
        results.append(tuple(expr.relative_to(d) for d in THREAD_DATES))
    found = extract(THREAD_TEXT)
    results.append(tuple(a == b for a, b in zip(found, shared_exprs)))
    results.append(parse("próxima sexta") == NEXT_FRIDAY)
    with pytest.raises(RuntimeError):
        parse("ontem")
    return results


def test_threads_share_functions_and_expressions():
    shared = extract(THREAD_TEXT)
    expected = _thread_work(shared)
    barrier = threading.Barrier(THREADS)
    outcomes = [None] * THREADS

    def run(index):
        try:
            barrier.wait()
            outcomes[index] = [_thread_work(shared) for _ in range(ROUNDS)]
        except BaseException as error:  # reported below, on the main thread
            outcomes[index] = error

    old_interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)  # switch threads as often as the interpreter can
    try:
        threads = [threading.Thread(target=run, args=(i,)) for i in range(THREADS)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(old_interval)
    for outcome in outcomes:
        assert not isinstance(outcome, BaseException), outcome
        assert outcome == [expected] * ROUNDS


def test_threads_racing_on_first_use_get_one_class(run_python):
    # The date interface is imported at the first conversion: threads that
    # all make their first call at once still share one class and resolve alike.
    out = run_python(
        "import sys, threading\n"
        "from datetime import date\n"
        "import datafala\n"
        "sys.setswitchinterval(1e-6)\n"
        "barrier = threading.Barrier(8)\n"
        "results = []\n"
        "def run():\n"
        "    barrier.wait()\n"
        "    e = datafala.parse('próxima sexta', 'pt-BR')\n"
        "    results.append((type(e), e.relative_to(date(2024, 3, 15))))\n"
        "threads = [threading.Thread(target=run) for _ in range(8)]\n"
        "for t in threads: t.start()\n"
        "for t in threads: t.join()\n"
        "print(len(results), len({id(t) for t, _ in results}), {d for _, d in results})\n"
    )
    assert out == "8 1 {datetime.date(2024, 3, 22)}"


# --- re-import while in use ------------------------------------------------------


def test_reimport_while_objects_are_alive():
    original = sys.modules["datafala"]
    old_parse = datafala.parse
    alive = extract("hoje e amanhã")
    try:
        for _ in range(50):
            del sys.modules["datafala"]
            again = importlib.import_module("datafala")
            assert again is original
            fresh = again.extract_all("hoje e amanhã", PT)
            assert fresh == alive
            assert type(fresh[0]) is type(alive[0])
            assert old_parse("amanhã", PT) == alive[1]
            assert alive[1].relative_to(date(2024, 12, 31)) == date(2025, 1, 1)
        assert importlib.reload(original) is original
        assert original.__all__ == ["parse", "extract_all"]
        assert original.parse("hoje", PT) == alive[0]
    finally:
        sys.modules["datafala"] = original


def test_reimport_while_other_threads_call():
    shared = extract(THREAD_TEXT)
    expected = _thread_work(shared)
    original = sys.modules["datafala"]
    stop = threading.Event()
    outcomes = []

    def work():
        try:
            while not stop.is_set():
                assert _thread_work(shared) == expected
            outcomes.append("ok")
        except BaseException as error:  # reported below, on the main thread
            outcomes.append(error)

    old_interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    threads = [threading.Thread(target=work) for _ in range(4)]
    try:
        for t in threads:
            t.start()
        for _ in range(200):
            del sys.modules["datafala"]
            assert importlib.import_module("datafala") is original
    finally:
        stop.set()
        for t in threads:
            t.join()
        sys.setswitchinterval(old_interval)
        sys.modules["datafala"] = original
    assert outcomes == ["ok"] * 4
