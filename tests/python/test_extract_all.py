"""extract_all(): every phrase of a free text, in text order."""

import random
from datetime import date

import pytest

import datafala

PT = "pt-BR"
NOW = date(2024, 3, 15)


def parse(text):
    return datafala.parse(text, PT)


def extract(text):
    return datafala.extract_all(text, PT)


@pytest.mark.parametrize(
    ("text", "phrases"),
    [
        ("hoje e amanhã", ["hoje", "amanhã"]),
        ("amanhã e depois de amanhã", ["amanhã", "depois de amanhã"]),
        ("depois de amanhã", ["depois de amanhã"]),
        ("xhoje", ["hoje"]),
        ("hojex", ["hoje"]),
        ("hojeamanhã", ["hoje", "amanhã"]),
        ("ção hoje ção amanhã", ["hoje", "amanhã"]),
        ("hoje\0amanhã", ["hoje", "amanhã"]),
        ("nos vemos em 3 dias, ou na próxima sexta", ["em 3 dias", "próxima sexta"]),
        (
            "reunião na primeira segunda-feira de março e esta quinta",
            ["primeira segunda-feira de março", "esta quinta"],
        ),
        # The scan tries every position: "qui" inside "aqui" is Thursday.
        ("nada aqui", ["esta quinta"]),
    ],
)
def test_phrases_in_text_order(text, phrases):
    found = extract(text)
    assert type(found) is list
    assert found == [parse(p) for p in phrases]


@pytest.mark.parametrize("text", ["", "nenhum", "Hoje e HOJE", "ontem", " \t\n", "ção"])
def test_no_phrase_gives_an_empty_list(text):
    found = extract(text)
    assert type(found) is list
    assert found == []


def test_nada_aqui_is_this_weeks_thursday():
    (found,) = extract("nada aqui")
    assert found == parse("esta quinta")
    assert found.relative_to(NOW) == date(2024, 3, 21)


def test_results_are_new_objects_of_the_class():
    first = extract("hoje hoje")
    second = extract("hoje hoje")
    assert first is not second
    assert first[0] is not first[1]
    assert first[0] == first[1] == second[0]
    assert all(type(e) is type(parse("hoje")) for e in first)


def test_keyword_arguments():
    assert datafala.extract_all(input="hoje", locale_name=PT) == [parse("hoje")]


def test_str_subclass_accepted():
    class Text(str):
        pass

    assert datafala.extract_all(Text("hoje"), Text(PT)) == [parse("hoje")]


def test_never_raises_for_any_text():
    rng = random.Random(1234)
    alphabet = "hojeamnãdpsxtqurçéó \t\n0123456789-.\0\u20ac\U0001f600"
    for _ in range(300):
        text = "".join(rng.choice(alphabet) for _ in range(rng.randrange(0, 40)))
        found = extract(text)
        assert type(found) is list
    long_text = "lorem ipsum dolor sit " * 2000 + "hoje"
    assert extract(long_text)[-1] == parse("hoje")
