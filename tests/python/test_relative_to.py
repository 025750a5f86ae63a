"""HumanDateExpr.relative_to(): date conversion both ways and range errors."""

from datetime import date, datetime, timedelta, timezone

import pytest

import datafala

PT = "pt-BR"
NOW = date(2024, 3, 15)


def parse(text):
    return datafala.parse(text, PT)


def test_one_expression_resolves_against_any_date():
    tomorrow = parse("amanhã")
    assert tomorrow.relative_to(NOW) == date(2024, 3, 16)
    assert tomorrow.relative_to(date(2024, 12, 31)) == date(2025, 1, 1)
    assert tomorrow.relative_to(date(2024, 2, 28)) == date(2024, 2, 29)
    assert parse("depois de amanhã").relative_to(date(2024, 2, 28)) == date(2024, 3, 1)
    assert tomorrow.relative_to(NOW) == date(2024, 3, 16)


def test_every_reference_weekday():
    for offset in range(7):
        now = NOW + timedelta(days=offset)
        this = parse("esta segunda").relative_to(now)
        following = parse("próxima segunda").relative_to(now)
        assert this.weekday() == 0
        assert 0 <= (this - now).days <= 6
        assert following - this == timedelta(days=7)


def test_datetime_is_accepted_and_its_time_ignored():
    expr = parse("próxima sexta")
    moment = datetime(2024, 3, 15, 23, 59)
    aware = datetime(2024, 3, 15, 23, 59, tzinfo=timezone(timedelta(hours=-3)))
    assert expr.relative_to(moment) == expr.relative_to(NOW) == date(2024, 3, 22)
    assert expr.relative_to(aware) == date(2024, 3, 22)
    assert type(expr.relative_to(moment)) is date
    assert type(parse("hoje").relative_to(moment)) is date


def test_result_is_exactly_date_for_a_date_subclass():
    class MyDate(date):
        pass

    result = parse("hoje").relative_to(MyDate(2024, 3, 15))
    assert type(result) is date
    assert result == NOW


def test_fields_come_from_the_object_not_from_overridden_attributes():
    class Liar(date):
        @property
        def year(self):
            return 1999

        @property
        def month(self):
            return 1

        @property
        def day(self):
            return 1

    assert parse("amanhã").relative_to(Liar(2024, 3, 15)) == date(2024, 3, 16)


def test_missing_occurrence_is_none():
    assert parse("quinta segunda-feira de março").relative_to(NOW) is None
    assert parse("quinta quinta-feira de fevereiro").relative_to(NOW) == date(2024, 2, 29)
    assert parse("quinta quinta-feira de fevereiro").relative_to(date(2023, 6, 1)) is None


def test_limits_of_the_date_range():
    assert parse("hoje").relative_to(date.max) == date.max
    assert parse("hoje").relative_to(date.min) == date.min
    assert parse("amanhã").relative_to(date.min) == date(1, 1, 2)
    assert parse("em 2 dias").relative_to(date(9999, 12, 29)) == date.max
    assert parse("primeira segunda-feira de dezembro").relative_to(date.max) == date(9999, 12, 6)


@pytest.mark.parametrize(
    ("phrase", "now"),
    [
        ("amanhã", date(9999, 12, 31)),
        ("depois de amanhã", date(9999, 12, 30)),
        ("próxima sexta", date(9999, 12, 31)),
        ("este sábado", date(9999, 12, 31)),  # 9999-12-31 is a Friday
        ("em 1 dia", date(9999, 12, 31)),
        ("em 95006439 dias", NOW),  # 262142-12-31: a CalendarDate, not a Python date
        ("em 95006440 dias", NOW),  # beyond CalendarDate
        ("em 2147483647 dias", NOW),
        ("em 2147483648 dias", NOW),  # beyond the largest addition
        ("em 18446744073709551615 dias", NOW),
    ],
)
def test_out_of_range_raises_overflow_error(phrase, now):
    with pytest.raises(OverflowError) as info:
        parse(phrase).relative_to(now)
    assert type(info.value) is OverflowError
    assert info.value.args == ("date value out of range",)


def test_last_friday_is_still_in_range():
    assert date.max.weekday() == 4
    assert parse("esta sexta").relative_to(date.max) == date.max


def test_overflow_leaves_the_object_usable():
    expr = parse("amanhã")
    with pytest.raises(OverflowError):
        expr.relative_to(date.max)
    assert expr.relative_to(NOW) == date(2024, 3, 16)
    assert expr == parse("amanhã")
