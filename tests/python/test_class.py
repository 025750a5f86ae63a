"""The HumanDateExpr class: identity, construction, comparison, hashing."""

import copy
import gc
import inspect
import operator
import pickle
import re
import weakref
from datetime import date

import pytest

import datafala

PT = "pt-BR"


def parse(text):
    return datafala.parse(text, PT)


@pytest.fixture
def cls():
    return type(parse("hoje"))


def test_names(cls):
    assert cls.__name__ == "HumanDateExpr"
    assert cls.__qualname__ == "HumanDateExpr"
    assert cls.__module__ == "builtins"
    assert cls.__bases__ == (object,)
    assert cls.__doc__ is None


def test_one_class_for_every_result(cls):
    assert type(parse("em 3 dias")) is cls
    assert all(type(e) is cls for e in datafala.extract_all("hoje e próxima sexta", PT))


def test_no_constructor(cls):
    for call in (lambda: cls(), lambda: cls("hoje", PT), lambda: cls(input="hoje"), lambda: cls.__new__(cls)):
        with pytest.raises(TypeError) as info:
            call()
        assert type(info.value) is TypeError
        assert info.value.args == ("No constructor defined",)
    with pytest.raises(TypeError):
        object.__new__(cls)


def test_not_subclassable(cls):
    with pytest.raises(TypeError):
        type("Sub", (cls,), {})
    with pytest.raises(TypeError):

        class Sub(cls):  # noqa: F841
            pass


def test_unhashable(cls):
    expr = parse("hoje")
    assert cls.__hash__ is None
    with pytest.raises(TypeError):
        hash(expr)
    with pytest.raises(TypeError):
        {expr}
    with pytest.raises(TypeError):
        {expr: 1}


def test_no_dict_no_weakref_no_gc(cls):
    expr = parse("hoje")
    assert not hasattr(expr, "__dict__")
    with pytest.raises(AttributeError):
        expr.anything = 1
    with pytest.raises(TypeError):
        weakref.ref(expr)
    assert not gc.is_tracked(expr)
    assert cls.__weakrefoffset__ == 0
    assert cls.__dictoffset__ == 0


def test_members(cls):
    # __slotnames__ is a cache that copyreg may add.
    own = set(vars(cls)) - {"__doc__", "__module__", "__hash__", "__new__", "__slotnames__"}
    comparisons = {"__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__"}
    assert own == comparisons | {"relative_to"}


def test_default_repr(cls):
    expr = parse("hoje")
    assert re.fullmatch(r"<builtins\.HumanDateExpr object at 0x[0-9a-f]+>", repr(expr))
    assert str(expr) == repr(expr)
    assert hex(id(expr)) in repr(expr)


def test_relative_to_signature(cls):
    method = cls.relative_to
    assert method.__text_signature__ == "($self, now)"
    assert method.__doc__ is None
    assert method.__qualname__ == "HumanDateExpr.relative_to"
    assert str(inspect.signature(method)) == "(self, /, now)"
    assert str(inspect.signature(parse("hoje").relative_to)) == "(now)"


def test_equality_between_expressions():
    a, b = parse("hoje"), parse("hoje")
    assert a == b and b == a
    assert not (a != b)
    assert a != parse("amanhã")
    assert not (a == parse("amanhã"))
    assert a.__eq__(b) is True
    assert a.__ne__(b) is False
    assert a == a


@pytest.mark.parametrize("other", [1, "hoje", None, date(2024, 3, 15), object()])
def test_comparison_with_other_types(other):
    expr = parse("hoje")
    assert (expr == other) is False
    assert (other == expr) is False
    assert (expr != other) is True
    assert (other != expr) is True
    assert expr.__eq__(other) is NotImplemented
    assert expr.__ne__(other) is NotImplemented


def test_other_object_may_decide():
    class Anything:
        def __eq__(self, other):
            return True

    assert parse("hoje") == Anything()
    assert Anything() == parse("hoje")


@pytest.mark.parametrize("op", [operator.lt, operator.le, operator.gt, operator.ge])
def test_no_ordering(op):
    a, b = parse("hoje"), parse("amanhã")
    with pytest.raises(TypeError):
        op(a, b)
    with pytest.raises(TypeError):
        op(a, a)
    with pytest.raises(TypeError):
        op(a, 1)
    name = {operator.lt: "__lt__", operator.le: "__le__", operator.gt: "__gt__", operator.ge: "__ge__"}[op]
    assert getattr(a, name)(b) is NotImplemented


def test_list_membership_uses_equality():
    found = datafala.extract_all("hoje e amanhã", PT)
    assert parse("amanhã") in found
    assert parse("depois de amanhã") not in found
    assert found.index(parse("amanhã")) == 1


def test_cannot_be_copied_or_pickled():
    expr = parse("hoje")
    with pytest.raises(TypeError):
        copy.copy(expr)
    with pytest.raises(TypeError):
        pickle.dumps(expr)
