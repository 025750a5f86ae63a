"""The module object: attributes, functions, re-import, lazy datetime, exports."""

import importlib
import inspect
import shutil
import subprocess
import sys
import types

import pytest

import datafala
from conftest import import_in_second_interpreter

FUNCTIONS = ("parse", "extract_all")


def test_all_lists_the_two_functions_in_order():
    assert type(datafala.__all__) is list
    assert datafala.__all__ == ["parse", "extract_all"]


def test_doc_is_the_empty_string():
    assert datafala.__doc__ == ""


def test_name():
    assert datafala.__name__ == "datafala"
    assert isinstance(datafala, types.ModuleType)


def test_star_import_gives_the_two_functions_alone():
    namespace: dict = {}
    exec("from datafala import *", namespace)
    del namespace["__builtins__"]
    assert sorted(namespace) == ["extract_all", "parse"]
    assert namespace["parse"] is datafala.parse


def test_class_is_not_a_module_attribute():
    assert not hasattr(datafala, "HumanDateExpr")
    public = sorted(name for name in vars(datafala) if not name.startswith("_"))
    assert public == ["extract_all", "parse"]


def test_no_private_attributes():
    # datafala_spans gets the class from the interpreter's dictionary, not from
    # the module; _fail_new_at is the sanitizer build's hook.
    private = {name for name in vars(datafala) if name.startswith("_") and not name.startswith("__")}
    assert private - {"_fail_new_at"} == set()


@pytest.mark.parametrize("name", FUNCTIONS)
def test_functions_are_builtins_bound_to_the_module(name):
    function = getattr(datafala, name)
    assert type(function) is types.BuiltinFunctionType
    assert function.__name__ == name
    assert function.__qualname__ == name
    assert function.__module__ == "datafala"
    assert function.__self__ is datafala


@pytest.mark.parametrize("name", FUNCTIONS)
def test_function_signatures(name):
    function = getattr(datafala, name)
    assert function.__text_signature__ == "(input, locale_name)"
    assert function.__doc__ is None
    assert str(inspect.signature(function)) == "(input, locale_name)"
    kinds = [p.kind for p in inspect.signature(function).parameters.values()]
    assert kinds == [inspect.Parameter.POSITIONAL_OR_KEYWORD] * 2


def test_reimport_gives_the_same_module_with_its_current_attributes():
    original = sys.modules["datafala"]
    all_list = original.__all__
    original._reimport_marker = 1
    try:
        del sys.modules["datafala"]
        again = importlib.import_module("datafala")
        assert again is original
        assert sys.modules["datafala"] is original
        assert again._reimport_marker == 1
        # Not built again: the same list, not extended.
        assert again.__all__ is all_list
        assert again.__all__ == ["parse", "extract_all"]
    finally:
        sys.modules["datafala"] = original
        del original._reimport_marker


def test_import_alone_does_not_import_datetime(run_python):
    out = run_python(
        "import sys\n"
        "before = 'datetime' in sys.modules\n"
        "import datafala\n"
        "e = datafala.parse('amanhã', 'pt-BR')\n"
        "datafala.extract_all('hoje e amanhã', 'pt-BR')\n"
        "e == e\n"
        "after_calls = 'datetime' in sys.modules\n"
        "try:\n"
        "    e.relative_to(1)\n"
        "except TypeError:\n"
        "    pass\n"
        "after_conversion = 'datetime' in sys.modules\n"
        "print(before, after_calls, after_conversion)\n"
    )
    if out.startswith("True"):
        pytest.skip("this interpreter imports datetime at start-up")
    assert out == "False False True"


def test_second_interpreter_is_refused(run_python):
    out = import_in_second_interpreter(run_python, "datafala")
    assert out.startswith("ImportError: ")
    assert "more than one interpreter" in out


def test_only_export_is_pyinit():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    done = subprocess.run(
        [nm, "-D", "--defined-only", datafala.__file__],
        capture_output=True,
        text=True,
        check=True,
    )
    symbols = [line.split()[-1] for line in done.stdout.splitlines() if line.strip()]
    assert symbols == ["PyInit_datafala"]
