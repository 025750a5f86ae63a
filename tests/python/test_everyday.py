"""datafala_spans.find_all with the everyday grammar: the readings of its
tables beside the grammar, what it must not find, and how it keeps every
reading of the exact grammar."""

from __future__ import annotations

import datetime
import itertools
import pathlib
import random

import pytest

import datafala
import datafala_spans

PT = "pt-BR"
ROOT = pathlib.Path(__file__).resolve().parents[2]
EXAMPLES = ROOT / "src" / "locales" / "pt_br" / "examples"


def unescape(text: str) -> str:
    return text.replace("\\n", "\n").replace("\\u00a0", "\u00a0")


def read_examples():
    rows = []
    for number, line in enumerate((EXAMPLES / "everyday.tsv").read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        family, reference, text, *found = line.split("\t")
        expected = []
        for item in found[0].split(" | ") if found and found[0] else []:
            span, kind, date = (part.strip() for part in item.split(" = "))
            expected.append((unescape(span), kind, date))
        rows.append(pytest.param(datetime.date.fromisoformat(reference), unescape(text), expected,
                                 id=f"{number}-{family}-{text[:40]}"))
    return rows


def read_negatives():
    lines = (EXAMPLES / "everyday_negatives.txt").read_text(encoding="utf-8").splitlines()
    return [unescape(line) for line in lines if line.strip() and not line.startswith("#")]


def reading(span, reference: datetime.date):
    """(text, kind, date) as the tables write them; a period is
    (text, "kind/grain", "first..last"), and its day is its first."""
    try:
        date = span.relative_to(reference)
        period = span.period_relative_to(reference)
    except OverflowError:
        return (span.text, span.kind, "out of range")
    if span.grain == "day":
        assert period == (None if date is None else (date, date))
        return (span.text, span.kind, "none" if date is None else date.isoformat())
    assert date == (None if period is None else period[0])
    when = "none" if period is None else f"{period[0].isoformat()}..{period[1].isoformat()}"
    return (span.text, f"{span.kind}/{span.grain}", when)


def readings(text: str, reference: datetime.date, **options):
    return [reading(span, reference) for span in datafala_spans.find_all(text, PT, **options)]


@pytest.mark.parametrize(("reference", "text", "expected"), read_examples())
def test_examples_table(reference, text, expected):
    assert readings(text, reference) == expected


@pytest.mark.parametrize("text", read_negatives())
def test_negatives_table(text):
    assert datafala_spans.find_all(text, PT) == []


def test_span_offsets_and_expr():
    text = "Até AMANHÃ 🙂 e ontem"
    tomorrow, yesterday = datafala_spans.find_all(text, PT)
    assert (tomorrow.start, tomorrow.end, text[tomorrow.start:tomorrow.end]) == (4, 10, "AMANHÃ")
    assert (yesterday.start, yesterday.end) == (15, 20)
    assert tomorrow.expr == datafala.parse("amanhã", PT)
    assert yesterday.expr is None
    assert repr(yesterday) == "Span('ontem', 15, 20, 'past_named_day')"


def test_grammar_argument():
    assert datafala_spans.find_all("Ontem", PT, grammar="exact") == []
    assert len(datafala_spans.find_all("Ontem", PT, grammar="everyday")) == 1
    with pytest.raises(ValueError, match=r"^Unknown grammar: 'Exact' \(expected 'everyday' or 'exact'\)$"):
        datafala_spans.find_all("hoje", PT, grammar="Exact")
    with pytest.raises(TypeError, match="argument 'grammar'"):
        datafala_spans.find_all("hoje", PT, grammar=1)
    with pytest.raises(TypeError, match="takes 2 positional arguments"):
        datafala_spans.find_all("hoje", PT, True, "exact")
    with pytest.raises(ValueError, match="^Unknown locale: pt-br$"):
        datafala_spans.find_all("hoje", "pt-br", grammar="everyday")


def test_unreadable_text_and_out_of_range_dates():
    with pytest.raises(UnicodeEncodeError):
        datafala_spans.find_all("ontem \ud800", PT)
    (far_back,) = datafala_spans.find_all("há 5000 anos", PT)
    with pytest.raises(OverflowError):
        far_back.relative_to(datetime.date(2024, 3, 13))
    (far_ahead,) = datafala_spans.find_all("em 99999999 semanas", PT)
    with pytest.raises(OverflowError):
        far_ahead.relative_to(datetime.date(2024, 3, 13))
    (late,) = datafala_spans.find_all("dia 30", PT)
    assert late.relative_to(datetime.date(9999, 12, 30)) == datetime.date(9999, 12, 30)
    with pytest.raises(OverflowError):
        late.relative_to(datetime.date(9999, 12, 31))


# The exact grammar's phrases, alone and in plain sentences: the everyday
# scan finds each with the same date.
WEEKDAY_FORMS = [
    "segunda-feira", "segunda feira", "segunda", "seg.", "seg", "terça-feira", "terca-feira", "terça feira",
    "terca feira", "terça", "terca", "ter.", "ter", "quarta-feira", "quarta feira", "quarta", "qua.", "qua",
    "quinta-feira", "quinta feira", "quinta", "qui.", "qui", "sexta-feira", "sexta feira", "sexta", "sex.",
    "sex", "sábado", "sabado", "sáb.", "sab.", "sáb", "sab", "domingo", "dom.", "dom",
]
EXACT_PHRASES = (
    ["hoje", "amanhã", "depois de amanhã", "em 3 dias", "daqui dez dias", "em 1 dia", "daqui vinte dias",
     "em 0 dias", "primeira segunda-feira de março", "segundo domingo de mai.", "quinta sexta de dezembro",
     "segunda segunda-feira de março", "terceira terça-feira de novembro",
     # Counts up to 2^64 - 1, and with leading zeros past 20 digits.
     "em 10000000000000000000 dias", "em 18446744073709551615 dias", "daqui 0000000000000000000000003 dias"]
    + WEEKDAY_FORMS
    + [f"esta {w}" for w in WEEKDAY_FORMS]
    + [f"próxima {w}" for w in WEEKDAY_FORMS]
    + [f"prox {w}" for w in WEEKDAY_FORMS[:5]]
)
CONTEXTS = ["{}", "Até {}.", "Nos vemos {}, ok?", "({})", "{}\nabraço"]
REFERENCES = [datetime.date(2024, 3, 11) + datetime.timedelta(days=k) for k in range(7)] + [
    datetime.date(2024, 2, 29), datetime.date(2024, 12, 31)]


# The bare abbreviations are common words too ("ter", "dom"): they are held
# to the contexts that make them days, not to a line that goes on.
COMMON_WORD_FORMS = {"seg", "ter", "qua", "qui", "sex", "sáb", "sab", "dom"}


@pytest.mark.parametrize("phrase", EXACT_PHRASES)
def test_keeps_every_exact_reading(phrase):
    contexts = [c for c in CONTEXTS if "\n" not in c] if phrase in COMMON_WORD_FORMS else CONTEXTS
    for context, reference in itertools.product(contexts, REFERENCES):
        text = context.format(phrase)
        exact = readings(text, reference, grammar="exact")
        assert readings(text, reference) == exact, text


# Where a longer everyday phrase begins at the same place, it reads more:
# (text, what the exact scan finds, what the everyday scan finds), against
# Wednesday 2024-03-13.
LONGER_PHRASES = [
    ("sexta que vem", ("sexta", "2024-03-15"), ("sexta que vem", "2024-03-22")),
    ("terça da semana que vem", ("terça", "2024-03-19"), ("terça da semana que vem", "2024-03-19")),
    ("segunda passada", ("segunda", "2024-03-18"), ("segunda passada", "2024-03-11")),
    ("segunda, 18 de fevereiro", ("segunda", "2024-03-18"), ("segunda, 18 de fevereiro", "2025-02-18")),
    ("sexta-feira 13", ("sexta-feira", "2024-03-15"), ("sexta-feira 13", "2024-09-13")),
    ("quinta da semana passada", ("quinta", "2024-03-14"), ("quinta da semana passada", "2024-03-07")),
]


@pytest.mark.parametrize(("text", "exact", "everyday"), LONGER_PHRASES)
def test_longer_everyday_phrases_at_the_same_place(text, exact, everyday):
    reference = datetime.date(2024, 3, 13)
    assert [(t, d) for t, _, d in readings(text, reference, grammar="exact")] == [exact]
    assert [(t, d) for t, _, d in readings(text, reference)] == [everyday]


# The common words and ordinals that the exact scan takes for weekdays and
# the everyday one does not, beside the same words where context makes
# them days: (text, the weekday spans the everyday scan finds).
AMBIGUOUS = [
    ("pela segunda vez", []),
    ("a quarta parte", []),
    ("vou ter que", []),
    ("quinta série", []),
    ("de segunda mão", []),
    ("a segunda linha", []),
    ("o dom de cantar", []),
    ("na segunda", ["segunda"]),
    ("segunda eu começo", ["segunda"]),
    ("até sexta", ["sexta"]),
    ("ter.", ["ter."]),
    ("quinta, às 10h", ["quinta"]),
    ("de segunda a sexta", []),
    ("quinta-essência", []),
    ("de segunda a sexta e na quinta", ["quinta"]),
]


@pytest.mark.parametrize(("text", "found"), AMBIGUOUS)
def test_ambiguous_words(text, found):
    assert [s.text for s in datafala_spans.find_all(text, PT)] == found


def test_everyday_scan_agrees_with_its_parts_on_random_texts():
    """Each span's text, scanned alone, gives the same reading; and the
    scan inside words finds every span that the whole-word scan finds."""
    rng = random.Random(20261217)
    pieces = [text for _, text, _ in (p.values for p in read_examples())] + read_negatives() + [
        "é", "🙂", " ", "\n", ", ", "xx", "ção"]
    reference = datetime.date(2024, 3, 13)
    for _ in range(600):
        text = "".join(rng.choice(pieces) + rng.choice([" ", "\n", ". ", "", "á"]) for _ in range(rng.randrange(1, 6)))
        spans = datafala_spans.find_all(text, PT)
        for a, b in zip(spans, spans[1:]):
            assert a.end <= b.start
        in_text = readings(text, reference)
        for s, read in zip(spans, in_text):
            assert readings(s.text, reference) == [read], text


def test_everyday_fixture_is_fresh_and_read_almost_whole():
    """The fixture of chat-like messages is what its generator writes, and
    the everyday scan reads nearly all of its messages that name days or
    periods exactly, each day and each period (first..last), and gives
    nothing where none is named (the figures of the README)."""
    import subprocess
    import sys

    done = subprocess.run([sys.executable, str(ROOT / "bench" / "everyday_messages.py"), "--check"], check=False)
    assert done.returncode == 0, "tests/fixtures/everyday_messages.jsonl is stale"
    sys.path.insert(0, str(ROOT / "bench"))
    try:
        import spans_bench
    finally:
        sys.path.pop(0)
    messages = spans_bench.read_fixture(ROOT / "tests" / "fixtures" / "everyday_messages.jsonl")
    a = spans_bench.accuracy(lambda t: datafala_spans.find_all(t, PT), messages)
    assert a.exact >= 0.97 * a.messages_with_day and a.false_dates <= 0.01 * a.messages_without_day, a
