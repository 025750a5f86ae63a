"""Argument handling of parse, extract_all and HumanDateExpr.relative_to.

Every message is checked to the letter, and every exception must be exactly
TypeError with the message as its only argument.
"""

from datetime import date

import pytest

import datafala

PT = "pt-BR"
NOW = date(2024, 3, 15)


class Holder:
    class Nested:
        pass


def raises_exactly(kind, message, call, *args, **kwargs):
    with pytest.raises(kind) as info:
        call(*args, **kwargs)
    assert type(info.value) is kind
    assert info.value.args == (message,)


@pytest.fixture(params=["parse", "extract_all"])
def text_function(request):
    return request.param, getattr(datafala, request.param)


# --- parse and extract_all: the argument-count and keyword steps -------------

# (positional arguments, keyword arguments, message with {name} for the
# function's name). Each step comes before the later ones and before the
# conversions: too many positional arguments, then each keyword in the
# caller's order, then the missing ones.
COUNT_AND_KEYWORD_CASES = [
    (("hoje", PT, 1), {}, "{name}() takes 2 positional arguments but 3 were given"),
    ((1, 2, 3), {"text": 4}, "{name}() takes 2 positional arguments but 3 were given"),
    (("hoje", PT, 1, 2), {}, "{name}() takes 2 positional arguments but 4 were given"),
    (("hoje", PT), {"text": 1}, "{name}() got an unexpected keyword argument 'text'"),
    ((), {"text": 1}, "{name}() got an unexpected keyword argument 'text'"),
    ((5,), {"text": 1}, "{name}() got an unexpected keyword argument 'text'"),
    # The keyword as the caller passed it, non-ASCII included.
    (("hoje",), {"locale_nameção": PT}, "{name}() got an unexpected keyword argument 'locale_nameção'"),
    ((), {"Input": "hoje", "locale_name": PT}, "{name}() got an unexpected keyword argument 'Input'"),
    (("hoje",), {"input": "hoje"}, "{name}() got multiple values for argument 'input'"),
    (("hoje", PT), {"locale_name": PT}, "{name}() got multiple values for argument 'locale_name'"),
    (("hoje",), {"input": "x", "text": 1}, "{name}() got multiple values for argument 'input'"),
    (("hoje",), {"text": 1, "input": "x"}, "{name}() got an unexpected keyword argument 'text'"),
    ((), {}, "{name}() missing 2 required positional arguments: 'input' and 'locale_name'"),
    (("hoje",), {}, "{name}() missing 1 required positional argument: 'locale_name'"),
    ((), {"input": "hoje"}, "{name}() missing 1 required positional argument: 'locale_name'"),
    ((), {"locale_name": PT}, "{name}() missing 1 required positional argument: 'input'"),
    ((5,), {}, "{name}() missing 1 required positional argument: 'locale_name'"),
]


@pytest.mark.parametrize(("args", "kwargs", "message"), COUNT_AND_KEYWORD_CASES)
def test_argument_count_and_keywords(text_function, args, kwargs, message):
    name, function = text_function
    raises_exactly(TypeError, message.format(name=name), function, *args, **kwargs)


def test_keywords_accepted_in_any_order(text_function):
    _, function = text_function
    assert function(input="hoje", locale_name=PT) == function("hoje", PT)
    assert function(locale_name=PT, input="hoje") == function("hoje", PT)
    assert function("hoje", locale_name=PT) == function("hoje", PT)


# --- parse and extract_all: conversions ---------------------------------------


@pytest.mark.parametrize(
    ("value", "type_name"),
    [
        (5, "int"),
        (b"hoje", "bytes"),
        (bytearray(b"hoje"), "bytearray"),
        (None, "NoneType"),
        (["hoje"], "list"),
        (NOW, "date"),
        (Holder.Nested(), "Holder.Nested"),
    ],
)
def test_wrong_type(text_function, value, type_name):
    _, function = text_function
    raises_exactly(
        TypeError,
        f"argument 'input': '{type_name}' object cannot be converted to 'str'",
        function,
        value,
        PT,
    )
    raises_exactly(
        TypeError,
        f"argument 'locale_name': '{type_name}' object cannot be converted to 'str'",
        function,
        "hoje",
        value,
    )
    raises_exactly(
        TypeError,
        f"argument 'locale_name': '{type_name}' object cannot be converted to 'str'",
        function,
        locale_name=value,
        input="hoje",
    )


def test_input_is_converted_before_locale_name(text_function):
    _, function = text_function
    raises_exactly(
        TypeError, "argument 'input': 'int' object cannot be converted to 'str'", function, 5, 6
    )
    # The wrong type of input wins over an unknown locale.
    raises_exactly(
        TypeError, "argument 'input': 'int' object cannot be converted to 'str'", function, 5, "xx"
    )
    # Both conversions come before the locale lookup.
    raises_exactly(
        TypeError,
        "argument 'locale_name': 'bytes' object cannot be converted to 'str'",
        function,
        "hoje",
        b"xx",
    )


def test_lone_surrogate_raises_unicode_encode_error_unchanged(text_function):
    _, function = text_function
    with pytest.raises(UnicodeEncodeError) as expected:
        "a\ud800".encode("utf-8")
    for args in (("a\ud800", PT), ("hoje", "a\ud800"), ("a\ud800", "xx")):
        with pytest.raises(UnicodeEncodeError) as info:
            function(*args)
        assert type(info.value) is UnicodeEncodeError
        assert info.value.args == expected.value.args
        assert not str(info.value).startswith("argument")


def test_surrogate_in_input_wins_over_locale_type_error(text_function):
    _, function = text_function
    with pytest.raises(UnicodeEncodeError):
        function("\udc80", 5)


# --- relative_to ---------------------------------------------------------------


@pytest.fixture
def expr():
    return datafala.parse("hoje", PT)


def test_relative_to_argument_count_and_keywords(expr):
    unbound = type(expr).relative_to
    cases = [
        (expr.relative_to, (NOW, NOW), {}, "takes 1 positional arguments but 2 were given"),
        (expr.relative_to, (1, 2, 3), {"when": 4}, "takes 1 positional arguments but 3 were given"),
        (expr.relative_to, (), {"when": NOW}, "got an unexpected keyword argument 'when'"),
        (expr.relative_to, (NOW,), {"self": expr}, "got an unexpected keyword argument 'self'"),
        (expr.relative_to, (NOW,), {"now": NOW}, "got multiple values for argument 'now'"),
        (expr.relative_to, (), {}, "missing 1 required positional argument: 'now'"),
        (unbound, (expr,), {}, "missing 1 required positional argument: 'now'"),
    ]
    for function, args, kwargs, message in cases:
        raises_exactly(TypeError, "HumanDateExpr.relative_to() " + message, function, *args, **kwargs)


@pytest.mark.parametrize(
    ("value", "type_name"),
    [
        ("2024-03-15", "str"),
        (20240315, "int"),
        (None, "NoneType"),
        ((2024, 3, 15), "tuple"),
        (Holder.Nested(), "Holder.Nested"),
    ],
)
def test_relative_to_wrong_type(expr, value, type_name):
    message = f"argument 'now': '{type_name}' object cannot be converted to 'date'"
    raises_exactly(TypeError, message, expr.relative_to, value)
    raises_exactly(TypeError, message, expr.relative_to, now=value)


def test_relative_to_rejects_time_objects(expr):
    from datetime import time, timedelta

    raises_exactly(
        TypeError,
        "argument 'now': 'time' object cannot be converted to 'date'",
        expr.relative_to,
        time(12, 0),
    )
    raises_exactly(
        TypeError,
        "argument 'now': 'timedelta' object cannot be converted to 'date'",
        expr.relative_to,
        timedelta(days=1),
    )


def test_relative_to_keyword_and_unbound_call(expr):
    assert expr.relative_to(now=NOW) == NOW
    assert type(expr).relative_to(expr, NOW) == NOW
    assert type(expr).relative_to(expr, now=NOW) == NOW
