"""parse(): the five phrase families, locales, text handling and error reports."""

from datetime import date

import pytest

import datafala
import datafala_spans

PT = "pt-BR"
NOW = date(2024, 3, 15)  # a Friday


def parse(text):
    return datafala.parse(text, PT)


# Every phrase family, resolved against 2024-03-15.
FAMILIES = [
    ("hoje", date(2024, 3, 15)),
    ("amanhã", date(2024, 3, 16)),
    ("depois de amanhã", date(2024, 3, 17)),
    ("em 0 dias", date(2024, 3, 15)),
    ("em 1 dia", date(2024, 3, 16)),
    ("em 3 dias", date(2024, 3, 18)),
    ("daqui dez dias", date(2024, 3, 25)),
    ("em 007 dias", date(2024, 3, 22)),
    ("esta sexta", date(2024, 3, 15)),
    ("esta quinta", date(2024, 3, 21)),
    ("esta segunda-feira", date(2024, 3, 18)),
    ("próxima sexta", date(2024, 3, 22)),
    ("próxima segunda-feira", date(2024, 3, 25)),
    ("próxima quinta", date(2024, 3, 28)),
    ("primeira segunda-feira de março", date(2024, 3, 4)),
    ("primeira segunda-feira de janeiro", date(2024, 1, 1)),
    ("quinta sexta-feira de março", date(2024, 3, 29)),
    ("quinta segunda-feira de março", None),
]


@pytest.mark.parametrize(("phrase", "expected"), FAMILIES)
def test_phrase_families(phrase, expected):
    result = parse(phrase).relative_to(NOW)
    assert result == expected
    if expected is not None:
        assert type(result) is date


def test_positional_and_keyword_calls_give_equal_new_objects():
    a = datafala.parse("hoje", PT)
    b = datafala.parse(input="hoje", locale_name=PT)
    assert a == b
    assert not (a != b)
    assert a is not b
    assert type(a) is type(b)


def test_equality_is_by_variant_and_payload_not_by_resolved_date():
    # Same date against NOW, different variants.
    assert parse("hoje").relative_to(NOW) == parse("em 0 dias").relative_to(NOW)
    assert parse("hoje") != parse("em 0 dias")
    assert parse("hoje") != parse("esta sexta")
    assert parse("esta sexta") != parse("próxima sexta")
    # Same variant and payload from different words.
    assert parse("em 3 dias") == parse("daqui três dias")
    assert parse("em 3 dias") == parse("em 003 dias")
    assert parse("em 3 dias") != parse("em 4 dias")
    assert parse("esta sexta") == parse("essa sexta-feira")
    assert parse("próxima segunda") == parse("próxima seg.")
    # OrdinalWeekdayOfMonth compares all three fields.
    base = parse("primeira segunda-feira de março")
    assert base == parse("primeira segunda de março")
    assert base != parse("segunda segunda-feira de março")
    assert base != parse("primeira terça-feira de março")
    assert base != parse("primeira segunda-feira de abril")


def test_str_subclasses_are_accepted():
    class Text(str):
        def __str__(self):
            return "ontem"

    assert datafala.parse(Text("hoje"), Text(PT)) == parse("hoje")


def test_nul_characters_are_ordinary_bytes():
    with pytest.raises(RuntimeError) as info:
        parse("hoje\0")
    assert info.value.args == ("hoje\0\n    ^\n",)
    with pytest.raises(RuntimeError) as info:
        parse("\0hoje")
    assert info.value.args == ("\0hoje\n^\n",)


# --- locales -------------------------------------------------------------------


@pytest.mark.parametrize(
    "name", ["pt-br", "pt_BR", " pt-BR", "pt-BR ", "PT-BR", "pt", "", "pt-BR\0", "xx", "pt-BRã"]
)
@pytest.mark.parametrize("function", [datafala.parse, datafala.extract_all, datafala_spans.find_all])
def test_unknown_locale(function, name):
    with pytest.raises(ValueError) as info:
        function("hoje", name)
    assert type(info.value) is ValueError
    assert info.value.args == ("Unknown locale: " + name,)


def test_unknown_locale_comes_before_parsing():
    with pytest.raises(ValueError) as info:
        datafala.parse("ontem", "xx")
    assert info.value.args == ("Unknown locale: xx",)


def test_unknown_locale_message_uses_the_string_not_its_str():
    class Name(str):
        def __str__(self):
            return "something else"

    for function in [datafala.parse, datafala_spans.find_all]:
        with pytest.raises(ValueError) as info:
            function("hoje", Name("pt-br"))
        assert info.value.args == ("Unknown locale: pt-br",)
        assert type(info.value.args[0]) is str


def test_empty_locale_message_keeps_its_trailing_space():
    with pytest.raises(ValueError) as info:
        datafala.parse("hoje", "")
    assert str(info.value) == "Unknown locale: "


# --- rejected phrases -----------------------------------------------------------

REPORTS = [
    ("ontem", "ontem\n^\n"),
    ("", "\n^\n"),
    ("xyz", "xyz\n^\n"),
    (" hoje", " hoje\n^\n"),
    ("hoje ", "hoje \n    ^\n"),
    ("hoje!", "hoje!\n    ^\n"),
    ("amanhã!", "amanhã!\n       ^\n"),
    ("hoje x", "hoje x\n    ^\n"),
    ("Hoje", "Hoje\n^\n"),
    ("próxima", "próxima\n        ^\n"),
    ("próxima xyz", "próxima xyz\n         ^\n"),
    ("hoje\tx", "hoje\tx\n    ^\n"),
    ("em 18446744073709551616 dias", "em 18446744073709551616 dias\n^\n"),
    ("ontem\nhoje", "parse error at line 1, column 1\n  |\n1 | ontem\n  | ^\n"),
    ("próxima\nx", "parse error at line 1, column 8\n  |\n1 | próxima\n  |        ^\n"),
    ("hoje\r\nx", "parse error at line 1, column 5\n  |\n1 | hoje\r\n  |     ^\n"),
    ("\n", "parse error at line 1, column 1\n  |\n1 | \n  | ^\n"),
]


@pytest.mark.parametrize(("text", "report"), REPORTS)
def test_rejected_phrase_raises_runtime_error_with_the_report(text, report):
    with pytest.raises(RuntimeError) as info:
        parse(text)
    assert type(info.value) is RuntimeError
    assert info.value.args == (report,)
    assert info.value.args[0].endswith("\n")


def test_rejected_phrase_is_not_a_value_error():
    with pytest.raises(RuntimeError) as info:
        parse("ontem")
    assert not isinstance(info.value, ValueError)
