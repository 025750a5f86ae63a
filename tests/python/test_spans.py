"""datafala_spans: positions, text, kinds and whole-word scanning.

The spans are checked against datafala itself: with whole_words=False their
expressions must be extract_all's, one for one, on any text; with whole
words every span must be a phrase of its own between non-word characters.
"""

import ctypes
import datetime
import gc
import os
import pathlib
import random
import re
import shutil
import subprocess
import sys
import unicodedata
import weakref

import pytest

import datafala
import datafala_spans
import expr_capi
from conftest import import_in_second_interpreter
from datafala_spans import Span

PT = "pt-BR"


def find_all(*args, **options):
    """The exact grammar's spans: what these tests hold find_all to. The
    everyday grammar, the default, has tests of its own."""
    options.setdefault("grammar", "exact")
    return datafala_spans.find_all(*args, **options)
FRIDAY = datetime.date(2024, 3, 15)
ROOT = pathlib.Path(__file__).resolve().parents[2]
# The extension module inside the package datafala_spans.
EXTENSION = sys.modules["datafala_spans._datafala_spans"]


def is_word(c: str) -> bool:
    return c.isalnum() or c == "_" or unicodedata.combining(c) != 0


def texts_of(text: str, **options) -> list[str]:
    return [s.text for s in find_all(text, PT, **options)]


# (text, phrases found with whole_words=False, phrases found with whole words)
WHOLE_WORD_CASES = [
    ("aqui", ["qui"], []),
    ("quando", ["qua"], []),
    ("consegue", ["seg"], []),
    ("arquivo", ["qui"], []),
    ("daqui a 3 dias", ["qui"], []),
    ("hoje.", ["hoje"], ["hoje"]),
    ("(amanhã)", ["amanhã"], ["amanhã"]),
    ("hojeamanhã", ["hoje", "amanhã"], []),
    ("até seg.", ["seg."], ["seg."]),
    ("sexta\u0301", ["sexta"], []),
    ("sexta\u0301 ou sexta", ["sexta", "sexta"], ["sexta"]),
    ("em 5 dias úteis", ["em 5 dias"], ["em 5 dias"]),
    ("internet e bateria", ["ter", "ter"], []),
    ("hoje_ 2hoje hoje2 ½hoje", ["hoje", "hoje", "hoje", "hoje"], []),
    ("Hoje não, amanhã sim", ["amanhã"], ["amanhã"]),
    ("vou ter que sair", ["ter"], ["ter"]),
    ("pela segunda vez", ["segunda"], ["segunda"]),
    ("primeira segunda-feira de março!", ["primeira segunda-feira de março"],
     ["primeira segunda-feira de março"]),
]


@pytest.mark.parametrize(("text", "every_position", "whole_words"), WHOLE_WORD_CASES)
def test_whole_words(text, every_position, whole_words):
    assert texts_of(text, whole_words=False) == every_position
    assert texts_of(text) == whole_words
    assert texts_of(text, whole_words=True) == whole_words


@pytest.mark.parametrize(
    "text",
    [
        "até amanhã",
        "😀 próxima sexta 😀 hoje",
        "ação em 3 dias, não hoje",
        "\U0001F1E7\U0001F1F7 terceira terça-feira de novembro \u00a0 dom.",
        "e\u0301 hoje",  # decomposed: the mark belongs to the "e" before the space
        "ж" * 100 + " amanhã",
    ],
)
def test_offsets_are_character_offsets(text):
    spans = find_all(text, PT, whole_words=False)
    assert spans
    for span in spans:
        assert text[span.start : span.end] == span.text
        assert type(span.text) is str
    assert [s.start for s in spans] == sorted(s.start for s in spans)


def test_span_fields_and_repr():
    text = "Nos vemos na próxima sexta, ou em 3 dias."
    spans = find_all(text, PT)
    assert [(s.text, s.start, s.end, s.kind) for s in spans] == [
        ("próxima sexta", 13, 26, "next_week_weekday"),
        ("em 3 dias", 31, 40, "in_n_days"),
    ]
    assert repr(spans[0]) == "Span('próxima sexta', 13, 26, 'next_week_weekday')"
    assert spans[0].expr == datafala.parse("próxima sexta", PT)
    assert type(spans[0].expr) is type(datafala.parse("hoje", PT))
    assert spans[0].expr is spans[0].expr
    assert spans[0].relative_to(FRIDAY) == datetime.date(2024, 3, 22)


@pytest.mark.parametrize(
    ("phrase", "kind"),
    [
        ("hoje", "named_day"),
        ("depois de amanhã", "named_day"),
        ("daqui dez dias", "in_n_days"),
        ("esta sexta", "this_week_weekday"),
        ("prox seg", "next_week_weekday"),
        ("quinta segunda-feira de março", "ordinal_weekday_of_month"),
    ],
)
def test_kind_expr_and_resolution_match_datafala(phrase, kind):
    (span,) = find_all(f"— {phrase} —", PT)
    expr = datafala.parse(phrase, PT)
    assert (span.text, span.kind) == (phrase, kind)
    assert span.expr == expr
    for now in [FRIDAY, datetime.date(2023, 3, 6), datetime.datetime(2026, 12, 16, 23, 59)]:
        assert span.relative_to(now) == expr.relative_to(now)
        assert span.relative_to(now=now) == expr.relative_to(now)


def test_relative_to_errors_are_those_of_human_date_expr():
    (far,) = find_all("em 99999999 dias", PT)
    with pytest.raises(OverflowError, match="^date value out of range$"):
        far.relative_to(FRIDAY)
    (span,) = find_all("hoje", PT)
    for args, kwargs, message in [
        ((), {}, "Span.relative_to() missing 1 required positional argument: 'now'"),
        ((FRIDAY, FRIDAY), {}, "Span.relative_to() takes 1 positional arguments but 2 were given"),
        ((), {"when": FRIDAY}, "Span.relative_to() got an unexpected keyword argument 'when'"),
        (("2024-03-15",), {}, "argument 'now': 'str' object cannot be converted to 'date'"),
    ]:
        with pytest.raises(TypeError) as info:
            span.relative_to(*args, **kwargs)
        assert type(info.value) is TypeError and info.value.args == (message,)


# Single days of both grammars, each against references that give a date,
# an occurrence the month lacks, and dates before year 1 or after 9999.
DAY_PHRASES = [
    ("hoje", "exact"),
    ("em 3 dias", "exact"),
    ("prox seg", "exact"),
    ("quinta segunda-feira de março", "exact"),
    ("ontem", "everyday"),
    ("daqui a 2 semanas", "everyday"),
    ("sexta que vem", "everyday"),
    ("segunda passada", "everyday"),
    ("dia 31", "everyday"),
    ("29/02", "everyday"),
    ("em 5 dias úteis", "everyday"),
    ("última sexta de março", "everyday"),
]
DAY_REFERENCES = [FRIDAY, datetime.date(2023, 3, 6), datetime.datetime(2026, 12, 16, 23, 59),
                  datetime.date(1, 1, 1), datetime.date(9999, 12, 25)]


def outcome(call):
    """What a call gives, or the type and message of what it raises."""
    try:
        return call()
    except Exception as error:  # noqa: BLE001 - compared whole by the callers
        return type(error), error.args


@pytest.mark.parametrize(("phrase", "grammar"), DAY_PHRASES)
def test_a_single_day_is_a_period_of_that_day(phrase, grammar):
    (span,) = datafala_spans.find_all(phrase, PT, grammar=grammar)
    assert span.grain == "day" and span.grain is datafala_spans.find_all("hoje", PT)[0].grain
    for now in DAY_REFERENCES:
        day = outcome(lambda: span.relative_to(now))
        period = outcome(lambda: span.period_relative_to(now=now))
        if isinstance(day, datetime.date) or day is None:
            assert period == (None if day is None else (day, day))
            assert period is None or type(period) is tuple and period[0] is period[1]
        else:
            assert period == day  # the same error


@pytest.mark.parametrize("phrase, grammar", [("hoje", "exact"), ("ontem", "everyday")])
def test_period_relative_to_errors_are_those_of_relative_to(phrase, grammar):
    (span,) = datafala_spans.find_all(phrase, PT, grammar=grammar)
    for args, kwargs in [((), {}), ((FRIDAY, FRIDAY), {}), ((), {"when": FRIDAY}), (("2024-03-15",), {}),
                         ((FRIDAY,), {"now": FRIDAY}), ((None,), {}), ((datetime.time(),), {})]:
        error, message = outcome(lambda: span.relative_to(*args, **kwargs))
        assert error is TypeError
        assert outcome(lambda: span.period_relative_to(*args, **kwargs)) == \
            (TypeError, tuple(m.replace("Span.relative_to()", "Span.period_relative_to()") for m in message))
    (far,) = datafala_spans.find_all("em 99999999 dias", PT, grammar=grammar)
    with pytest.raises(OverflowError, match="^date value out of range$"):
        far.period_relative_to(FRIDAY)


@pytest.mark.parametrize(
    ("args", "kwargs", "kind", "message"),
    [
        ((), {}, TypeError, "find_all() missing 2 required positional arguments: 'text' and 'locale_name'"),
        (("hoje",), {}, TypeError, "find_all() missing 1 required positional argument: 'locale_name'"),
        (("hoje", PT, True), {}, TypeError, "find_all() takes 2 positional arguments but 3 were given"),
        (("hoje", PT), {"whole_word": True}, TypeError,
         "find_all() got an unexpected keyword argument 'whole_word'"),
        (("hoje",), {"text": "x", "locale_name": PT}, TypeError,
         "find_all() got multiple values for argument 'text'"),
        ((b"hoje", PT), {}, TypeError, "argument 'text': 'bytes' object cannot be converted to 'str'"),
        (("hoje", None), {}, TypeError, "argument 'locale_name': 'NoneType' object cannot be converted to 'str'"),
        (("hoje", PT), {"whole_words": 1}, TypeError,
         "argument 'whole_words': 'int' object cannot be converted to 'bool'"),
        (("hoje", "pt-br"), {}, ValueError, "Unknown locale: pt-br"),
        ((1, "xx"), {}, TypeError, "argument 'text': 'int' object cannot be converted to 'str'"),
    ],
)
def test_argument_errors(args, kwargs, kind, message):
    with pytest.raises(kind) as info:
        find_all(*args, **kwargs)
    assert type(info.value) is kind and info.value.args == (message,)


def test_keywords_and_str_subclasses():
    class Text(str):
        pass

    spans = find_all(text=Text("até amanhã"), locale_name=Text(PT), whole_words=False)
    assert [(s.text, type(s.text)) for s in spans] == [("amanhã", str)]
    with pytest.raises(UnicodeEncodeError):
        find_all("hoje \ud800", PT)
    assert find_all("", PT) == []


def test_span_class():
    (span,) = find_all("hoje", PT)
    assert datafala_spans.__all__ == ["find_all", "Span", "dates_column", "spans_column", "Column"]
    assert type(span) is Span and Span.__module__ == "datafala_spans"
    with pytest.raises(TypeError, match="^No constructor defined$"):
        Span()
    with pytest.raises(TypeError):

        class Sub(Span):  # noqa: F841
            pass

    for name in ["start", "end", "text", "kind", "expr", "other"]:
        with pytest.raises(AttributeError):
            setattr(span, name, 1)
    with pytest.raises(TypeError):
        hash(span)
    with pytest.raises(TypeError):
        Span.start = 1
    (again,) = find_all("hoje", PT)
    (elsewhere,) = find_all(" hoje", PT)
    assert span == again and not span != again
    assert span != elsewhere and span != span.expr
    with pytest.raises(TypeError):
        span < again  # noqa: B015


def test_a_text_that_holds_its_spans_is_collected():
    # A span keeps its text alive; a str subclass that keeps its spans makes
    # a cycle, which the garbage collector must see and free, as it frees
    # one made with re.Match.
    class Text(str):
        pass

    text = Text("até amanhã " * 1000)
    text.found = find_all(text, PT)
    assert gc.is_tracked(text.found[0])
    assert any(referent is text for referent in gc.get_referents(text.found[0]))
    collected = weakref.ref(text)
    del text
    gc.collect()
    assert collected() is None

    # A span held from outside the cycle keeps it, and its text, whole.
    text = Text("até amanhã " * 10)
    text.found = find_all(text, PT)
    kept, alive = text.found[3], weakref.ref(text)
    del text
    gc.collect()
    assert alive() is not None and alive().found[3] is kept
    assert (kept.text, kept.start, kept.relative_to(FRIDAY)) == ("amanhã", 37, datetime.date(2024, 3, 16))
    del kept
    gc.collect()
    assert alive() is None


# Phrases with their kinds, and filler that holds no phrase, not even inside
# a word: accented letters, emoji and other astral characters (two UTF-16
# units, four UTF-8 bytes), flags, a combining accent on its own letter.
KNOWN_PHRASES = [
    ("hoje", "named_day"), ("amanhã", "named_day"), ("depois de amanhã", "named_day"),
    ("em 3 dias", "in_n_days"), ("daqui dez dias", "in_n_days"), ("esta sexta", "this_week_weekday"),
    ("sábado", "this_week_weekday"), ("terça-feira", "this_week_weekday"), ("seg.", "this_week_weekday"),
    ("próxima sexta", "next_week_weekday"), ("próx. dom.", "next_week_weekday"),
    ("primeira segunda-feira de março", "ordinal_weekday_of_month"),
]
FILLER_WORDS = ["ação", "coração", "pão", "café", "você", "über", "ñandú", "e\u0301", "日本", "ok", "x", "😀",
                "🇧🇷", "\U0001F469\u200D\U0001F4BB", "𝄞", "\U0001F600\U0001F600"]
SEPARATORS = [" ", ", ", " — ", " (", ") ", "! ", "\t", "😀", " 🇧🇷 ", "\u00a0", "\n"]


def text_with_known_phrases(rng: random.Random) -> tuple[str, list[tuple[int, int, str, str]]]:
    """A text and (start, end, phrase, kind) of each phrase put in it, the
    offsets counted as the text is built, from the lengths of its pieces."""
    pieces, expected, length = [], [], 0

    def put(piece):
        nonlocal length
        pieces.append(piece)
        length += len(piece)

    count = rng.randint(1, 8)
    for i in range(count):
        for _ in range(rng.randint(0, 4)):
            put(rng.choice(FILLER_WORDS))
            put(rng.choice(SEPARATORS))
        phrase, kind = rng.choice(KNOWN_PHRASES)
        expected.append((length, length + len(phrase), phrase, kind))
        put(phrase)
        if i + 1 < count or rng.random() < 0.5:  # else the text ends with the phrase
            put(rng.choice(SEPARATORS))
    return "".join(pieces), expected


def test_spans_made_where_freed_ones_were_start_afresh():
    # The memory of freed spans is reused for new ones: each must hold
    # nothing of the span before it (neither its cut text nor its
    # expression), be in the collector's lists exactly when its text is a
    # str subclass, and leave them when it is freed. The spans of a str
    # subclass, which can make cycles, must each count toward the next
    # collection, as allocated objects do: reused uncounted, they would let
    # cycles pile up between collections. More spans per round than are
    # kept, so that reused and newly allocated ones mix.
    class Text(str):
        pass

    def spans_in_the_collector():
        return sum(type(o) is Span for o in gc.get_objects())

    before = spans_in_the_collector()
    rounds = [("hoje e amanhã; ", str), ("em 3 dias, próxima sexta; ", Text),
              ("amanhã ou hoje; ", str), ("próxima sexta e em 5 dias; ", Text)]
    for phrases, kind in rounds * 2:
        text = kind(phrases * 300)
        collecting = gc.isenabled()
        gc.disable()  # no collection to reset the count in between
        try:
            count_before = gc.get_count()[0]
            spans = find_all(text, PT)
            counted = gc.get_count()[0] - count_before
        finally:
            if collecting:
                gc.enable()
        assert len(spans) == 600
        if kind is Text:
            assert counted >= len(spans)
        for span in spans:
            assert gc.is_tracked(span) == (kind is Text)
            assert span.text == text[span.start:span.end]
            assert span.expr == datafala.parse(span.text, PT)
        del spans, span
        assert spans_in_the_collector() == before


def test_offsets_match_positions_known_in_advance():
    rng = random.Random(20261216)
    for _ in range(3000):
        text, expected = text_with_known_phrases(rng)
        for whole_words in (True, False):
            got = [(s.start, s.end, s.text, s.kind) for s in find_all(text, PT, whole_words=whole_words)]
            assert got == expected, (text, whole_words)


def random_texts(count: int, seed: int) -> list[str]:
    words = [
        "hoje", "amanhã", "depois de amanhã", "em", "daqui", "3", "dez", "dia", "dias", "esta",
        "próxima", "prox.", "sexta", "seg.", "qui", "segunda-feira", "primeira", "de", "março",
        "aqui", "quando", "x", "_", "ç", "\u0301", "😀", ".", "(", "\t", "\n", "\u00a0", "½",
    ]
    rng = random.Random(seed)
    return [
        "".join(rng.choice(["", " ", " "]) + rng.choice(words) for _ in range(rng.randint(1, 25)))
        for _ in range(count)
    ]


def test_spans_agree_with_extract_all_on_any_text():
    for text in random_texts(3000, 20241216):
        plain = find_all(text, PT, whole_words=False)
        assert [s.expr for s in plain] == datafala.extract_all(text, PT), text
        for span in find_all(text, PT):
            assert text[span.start : span.end] == span.text
            assert span.start == 0 or not is_word(text[span.start - 1]), text
            assert span.end == len(text) or not is_word(text[span.end]), text
            assert datafala.parse(span.text, PT) == span.expr


def table_unicode_version() -> str:
    table = (ROOT / "src" / "lib" / "word_character_table.inc").read_text(encoding="utf-8")
    return re.search(r'kWordCharacterUnicodeVersion\[\] = "([0-9.]+)"', table).group(1)


def differences_file() -> pathlib.Path:
    return ROOT / "tests" / "fixtures" / f"word_character_differences_{unicodedata.unidata_version}.txt"


def known_differences() -> dict[int, bool]:
    """The code points on which the table and this Python's Unicode data
    are known to disagree, each with the table's answer: none when both are
    of one version, else those of the checked-in file for this Python's."""
    if table_unicode_version() == unicodedata.unidata_version:
        return {}
    if not differences_file().exists():
        pytest.skip(f"the table is of Unicode {table_unicode_version()}, this Python's data of "
                    f"{unicodedata.unidata_version}, and {differences_file().name} does not exist")
    known = {}
    for line in differences_file().read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            span, answer = line.split()
            first, last = (int(end, 16) for end in span.split(".."))
            known.update(dict.fromkeys(range(first, last + 1), answer == "word"))
    return known


def test_word_characters_agree_with_python_on_every_code_point():
    known = known_differences()
    assert all(word != is_word(chr(cp)) for cp, word in known.items())
    # "hoje" after each character, and before it: found exactly when the
    # character is no word character, by this Python's data or, where they
    # are known to differ, the table's.
    characters = [chr(cp) for cp in range(0x110000) if not 0xD800 <= cp <= 0xDFFF]
    for before in (True, False):
        pieces = [c + "hoje " if before else " hoje" + c for c in characters]
        text = "".join(pieces)
        found = {s.start for s in find_all(text, PT) if s.text == "hoje"}
        offset = 0
        for c, piece in zip(characters, pieces):
            word = known.get(ord(c), is_word(c))
            assert (offset + 1 in found) == (not word), f"U+{ord(c):04X}"
            offset += len(piece)


def test_word_character_table_is_generated_from_this_python():
    # The table on the Python of its Unicode version; the known differences
    # on any other Python that has them.
    same = table_unicode_version() == unicodedata.unidata_version
    if not same and not differences_file().exists():
        pytest.skip(f"no table or differences of Unicode {unicodedata.unidata_version} to check")
    done = subprocess.run(
        [sys.executable, str(ROOT / "tools" / "gen_word_characters.py"), "--check", *([] if same else ["--differences"])],
        capture_output=True, text=True, check=False,
    )
    assert done.returncode == 0, done.stderr
    if same:  # the fuzz targets' ranges too
        done = subprocess.run([sys.executable, str(ROOT / "tools" / "gen_word_characters.py"), "--check", "--ranges"],
                              capture_output=True, text=True, check=False)
        assert done.returncode == 0, done.stderr


def test_readme_names_the_tables_unicode_version_and_the_known_differences():
    readme = (ROOT / "README.md").read_text(encoding="utf-8")
    version = ".".join(table_unicode_version().split(".")[:2])
    assert f"say in Unicode {version}," in readme
    for path in sorted((ROOT / "tests" / "fixtures").glob("word_character_differences_*.txt")):
        count = re.search(r"# The (\d+) code points", path.read_text(encoding="utf-8")).group(1)
        assert f"differ on the {count} " in readme, path.name


def test_datafala_need_not_be_imported_first(run_python):
    out = run_python(
        "import sys, datetime, datafala_spans\n"
        "(s,) = datafala_spans.find_all('próxima sexta', 'pt-BR', grammar='exact')\n"
        "import datafala\n"
        "print(s.relative_to(datetime.date(2024, 3, 15)), type(s.expr) is type(datafala.parse('hoje', 'pt-BR')))\n"
    )
    assert out == "2024-03-22 True"


def test_capsule_hands_over_the_class():
    capsule = expr_capi.interpreter_dict()[expr_capi.KEY]
    capi = expr_capi.read(capsule)  # ValueError if the capsule had another name
    assert type(capsule).__name__ == "PyCapsule"
    assert (capi.version, capi.size) == (expr_capi.VERSION, ctypes.sizeof(expr_capi.ExprCApi))
    assert capi.expr_type() == id(type(datafala.parse("hoje", PT)))


# What datafala_spans says when datafala's capsule is not one it can use, as
# from a datafala of another build; then the real capsule is put back, and
# the import succeeds.
MISMATCH = "ImportError: datafala_spans does not match the installed datafala module: "
CAPSULE_CHILD = """\
import datetime, sys
sys.path.insert(0, {tests!r})
import datafala, expr_capi
shared = expr_capi.interpreter_dict()
real = shared[expr_capi.KEY]
right = expr_capi.read(real)
Expr = type(datafala.parse("hoje", "pt-BR"))
{tamper}
try:
    import datafala_spans
    print("imported")
except Exception as error:
    print(f"{{type(error).__name__}}: {{error}}")
shared[expr_capi.KEY] = real
import datafala_spans
print(type(datafala_spans.find_all("hoje", "pt-BR")[0].expr) is Expr)
"""
SIZE = ctypes.sizeof(expr_capi.ExprCApi)
V = expr_capi.VERSION
NOT_A_CAPSULE = "TypeError: the interpreter's datafala._C_API must be a capsule of that name, not "
CAPSULE_CASES = {
    "missing": ("del shared[expr_capi.KEY]", re.escape(MISMATCH + "datafala left no datafala._C_API capsule")),
    "no capsule": ("shared[expr_capi.KEY] = 5", re.escape(NOT_A_CAPSULE + "5")),
    "another capsule": ("shared[expr_capi.KEY] = datetime.datetime_CAPI",
                        re.escape(NOT_A_CAPSULE + '<capsule object "datetime.datetime_CAPI" at ')
                        + r"0x[0-9a-f]+>"),
    "another version": ("shared[expr_capi.KEY] = expr_capi.make(right.version + 1, right.size, Expr)",
                        re.escape(f"{MISMATCH}its capsule is version {V + 1} of {SIZE} bytes, "
                                  f"where version {V} of {SIZE} bytes is needed")),
    "another size": ("shared[expr_capi.KEY] = expr_capi.make(right.version, right.size + 8, Expr)",
                     re.escape(f"{MISMATCH}its capsule is version {V} of {SIZE + 8} bytes, "
                               f"where version {V} of {SIZE} bytes is needed")),
    # A class whose objects are smaller than a HumanDateExpr.
    "another layout": ("shared[expr_capi.KEY] = expr_capi.make(right.version, right.size, object)",
                       re.escape(f"{MISMATCH}its HumanDateExpr objects take {object.__basicsize__} bytes, "
                                 f"where {type(datafala.parse('hoje', PT)).__basicsize__} are needed")),
}


@pytest.mark.parametrize("name", CAPSULE_CASES)
def test_capsule_mismatch_is_refused_at_import(name, run_python):
    tamper, message = CAPSULE_CASES[name]
    out = run_python(CAPSULE_CHILD.format(tests=str(pathlib.Path(__file__).parent), tamper=tamper))
    refusal, after = out.splitlines()
    assert re.fullmatch(message, refusal), refusal
    assert after == "True"


def test_second_interpreter_is_refused(run_python):
    out = import_in_second_interpreter(run_python, "datafala_spans")
    assert out == "ImportError: datafala_spans does not support being imported in more than one interpreter"


def test_only_export_is_pyinit():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    done = subprocess.run(
        [nm, "-D", "--defined-only", EXTENSION.__file__], capture_output=True, text=True, check=True
    )
    assert [line.split()[-1] for line in done.stdout.splitlines() if line.strip()] == ["PyInit__datafala_spans"]


@pytest.mark.parametrize("mode", ["linked", "not linked"])
def test_link_check_covers_datafala_spans(tmp_path, mode):
    # tools/check-module-links.sh must judge datafala_spans as well as
    # datafala: here a stand-in for datafala_spans, an extension module of the
    # standard library found first on the path under that name, which links
    # a library that datafala does not (libz). "linked" asks for a library
    # datafala links, and the stand-in lacks; "not linked" forbids libz.
    import zlib

    def libraries(path):
        done = subprocess.run(["ldd", path], capture_output=True, text=True, check=True)
        return {line.split()[0] for line in done.stdout.splitlines() if line.strip()}

    ours, theirs = libraries(datafala.__file__), libraries(zlib.__file__)
    script = str(ROOT / "tools" / "check-module-links.sh")
    if mode == "linked":
        if not ours - theirs:
            pytest.skip(f"datafala links nothing that zlib does not ({sorted(ours)}): no library to ask for")
        (pattern, *_) = sorted(ours - theirs)
        args, error = [script, sys.executable, pattern, pattern], "is not linked with {}\n"
    else:
        (pattern, *_) = sorted(theirs - ours)
        args, error = [script, "--not", sys.executable, pattern, pattern], "is linked with {}:\n"
    done = subprocess.run(args, capture_output=True, text=True, check=False)
    assert (done.returncode, done.stdout.split()) == (0, [datafala.__file__, EXTENSION.__file__]), done.stderr
    (tmp_path / "datafala_spans").mkdir()
    (tmp_path / "datafala_spans" / "__init__.py").write_text("")
    stand_in = tmp_path / "datafala_spans" / ("_datafala_spans" + pathlib.Path(zlib.__file__).name.removeprefix("zlib"))
    shutil.copy(zlib.__file__, stand_in)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [str(tmp_path), os.environ.get("PYTHONPATH")])))
    done = subprocess.run(args, capture_output=True, text=True, env=env, check=False)
    assert (done.returncode, done.stderr.startswith(f"error: {stand_in} " + error.format(pattern))) == (1, True), \
        done.stderr


def test_chat_fixture_is_fresh_and_whole_words_remove_false_dates():
    done = subprocess.run([sys.executable, str(ROOT / "bench" / "chat_messages.py"), "--check"], check=False)
    assert done.returncode == 0, "tests/fixtures/chat_messages.jsonl is not what bench/chat_messages.py writes"
    sys.path.insert(0, str(ROOT / "bench"))
    try:
        import spans_bench
    finally:
        sys.path.pop(0)
    figures = spans_bench.chat_figures()
    plain = figures["datafala.extract_all"]
    assert figures['datafala_spans.find_all(whole_words=False, grammar="exact")'] == plain
    whole = figures['datafala_spans.find_all(grammar="exact")']
    assert whole.false_dates < plain.false_dates / 4
    assert whole.exact > plain.exact
