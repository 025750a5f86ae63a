"""The type stubs, as a user's type checker sees them once datafala is installed.

mypy --strict runs over small user scripts against the installed module and
its stub package (datafala-stubs in site-packages): a correct script passes
(and also runs), and each wrong use is reported on its line. stubtest then
holds the stubs against the runtime module, HumanDateExpr included. The
installed module of the datafala-find command, plain Python, passes mypy
--strict against the stubs it uses.
"""

import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig
import textwrap

import pytest

import datafala

SITE_DIRS = {pathlib.Path(sysconfig.get_path(key)).resolve() for key in ("purelib", "platlib")}
MODULE_DIR = pathlib.Path(datafala.__file__).resolve().parent
STUBS = MODULE_DIR / "datafala-stubs" / "__init__.pyi"

pytestmark = pytest.mark.skipif(
    MODULE_DIR not in SITE_DIRS,
    reason=f"datafala is imported from {MODULE_DIR}, not installed in this interpreter's site-packages",
)

# A user script that uses every part of the surface; mypy --strict must
# accept it, and it must run.
GOOD = '''
import datetime
from typing import TYPE_CHECKING, Literal, assert_type

import datafala
from datafala import *

if TYPE_CHECKING:
    from datafala import HumanDateExpr

REFERENCE = datetime.date(2024, 3, 15)


def dates_in(text: str) -> list[datetime.date]:
    dates = []
    for expr in extract_all(text, "pt-BR"):
        date = expr.relative_to(REFERENCE)
        if date is not None:
            dates.append(date)
    return dates


def resolve(phrase: str, now: datetime.date) -> datetime.date | None:
    expr: HumanDateExpr = parse(input=phrase, locale_name="pt-BR")
    return expr.relative_to(now=now)


expr = datafala.parse("próxima sexta", "pt-BR")
assert_type(expr, "HumanDateExpr")
assert_type(datafala.extract_all("hoje e amanhã", "pt-BR"), "list[HumanDateExpr]")
assert_type(expr.relative_to(datetime.datetime(2024, 3, 15, 23, 59)), datetime.date | None)
assert_type(expr == datafala.parse("sexta", "pt-BR"), bool)
assert_type(datafala.__all__, list[str])
message = ""
try:
    datafala.parse("ontem", "pt-BR")
except RuntimeError as error:
    message = str(error)

assert dates_in("amanhã ou na próxima sexta") == [datetime.date(2024, 3, 16), datetime.date(2024, 3, 22)]
assert resolve("quinta segunda-feira de março", REFERENCE) is None
assert message == "ontem\\n^\\n"

import datafala_spans
from datafala_spans import Span, find_all

spans: list[Span] = find_all("até amanhã", "pt-BR", whole_words=False)
first = spans[0]
assert_type(first.start, int)
assert_type(first.text, str)
assert_type(first.expr, "HumanDateExpr | None")
assert_type(first.relative_to(REFERENCE), datetime.date | None)
kind: Literal["named_day", "in_n_days", "this_week_weekday", "next_week_weekday",
              "ordinal_weekday_of_month", "past_named_day", "relative_offset", "weekday_of_next_week",
              "last_weekday", "weekday_of_last_week", "last_weekday_of_month",
              "ordinal_weekday_of_relative_month", "calendar_day", "in_n_business_days",
              "weekday_of_this_week", "relative_period", "named_period", "part_of_month", "weekend_of_month",
              "rolling_period", "date_range", "month_range", "holiday"] = first.kind
grain: Literal["day", "week", "weekend", "month", "quarter", "semester", "year", "range"] = first.grain
assert_type(first.period_relative_to(now=REFERENCE), tuple[datetime.date, datetime.date] | None)
assert first.period_relative_to(REFERENCE) == (datetime.date(2024, 3, 16),) * 2 and grain == "day"
(yesterday,) = find_all("Ontem", "pt-BR", grammar="everyday")
assert yesterday.expr is None and yesterday.kind == "past_named_day"
assert (first.text, first.end, kind) == ("amanhã", 10, "named_day")
assert first.expr == datafala.parse("amanhã", "pt-BR") and first == datafala_spans.find_all("até amanhã", "pt-BR")[0]
print("ran")
'''

# (name, script, error code and words of the message expected on the
# script's last line; mypy's exact wording varies between its versions)
WRONG = [
    ("int_input", 'import datafala\ndatafala.parse(5, "pt-BR")',
     "arg-type", ['Argument 1 to "parse"', '"int"', 'expected "str"']),
    ("bytes_locale", 'import datafala\ndatafala.extract_all("hoje", b"pt-BR")',
     "arg-type", ['Argument 2 to "extract_all"', '"bytes"', 'expected "str"']),
    ("missing_locale", 'import datafala\ndatafala.parse("hoje")',
     "call-arg", ['"locale_name"', '"parse"']),
    ("unknown_keyword", 'import datafala\ndatafala.parse(text="hoje", locale_name="pt-BR")',
     "call-arg", ['keyword argument "text"', '"parse"']),
    ("string_as_date", 'import datafala\ndatafala.parse("hoje", "pt-BR").relative_to("2024-03-15")',
     "arg-type", ['"relative_to" of "HumanDateExpr"', '"str"', 'expected "date"']),
    ("none_not_handled",
     'import datetime, datafala\n'
     'datafala.parse("hoje", "pt-BR").relative_to(datetime.date(2024, 3, 15)).isoformat()',
     "union-attr", ['"None" of "date | None"', '"isoformat"']),
    ("ordering", 'import datafala\ndatafala.parse("hoje", "pt-BR") < datafala.parse("amanhã", "pt-BR")',
     "operator", ['for <', '"HumanDateExpr"']),
    ("star_import_has_no_class", "from datafala import *\nHumanDateExpr",
     "name-defined", ['"HumanDateExpr" is not defined']),
    ("final_class",
     "from typing import TYPE_CHECKING\n"
     "if TYPE_CHECKING:\n"
     "    from datafala import HumanDateExpr\n"
     "    class Mine(HumanDateExpr): ...",
     "misc", ['final class "HumanDateExpr"']),
    ("spans_whole_words_positional", 'import datafala_spans\ndatafala_spans.find_all("hoje", "pt-BR", False)',
     "call-arg", ['Too many positional arguments', '"find_all"']),
    ("span_kind_is_not_any_str",
     'import datafala_spans\nk: int = datafala_spans.find_all("hoje", "pt-BR")[0].kind',
     "assignment", ['Incompatible types in assignment', '"int"']),
    ("span_period_none_not_handled",
     'import datetime, datafala_spans\n'
     'first, last = datafala_spans.find_all("hoje", "pt-BR")[0].period_relative_to(datetime.date(2024, 3, 15))',
     "misc", ['"None"', 'not iterable']),
    ("span_read_only", 'import datafala_spans\ndatafala_spans.find_all("hoje", "pt-BR")[0].start = 3',
     "misc", ['"start"']),
]

ERROR_LINE = re.compile(
    r"^(?P<file>[^:\s]+\.py):(?P<line>\d+): error: (?P<message>.*?)  \[(?P<code>[a-z-]+)\]$")


def child_env(**extra):
    env = {k: v for k, v in os.environ.items() if k not in ("MYPYPATH", "MYPY_CACHE_DIR")}
    env.update(extra)
    return env


@pytest.fixture(scope="module")
def mypy_errors(tmp_path_factory):
    """One mypy --strict run over every script: {file name: [(line, code, message)]}."""
    root = tmp_path_factory.mktemp("typing")
    files = {"good.py": GOOD}
    files.update({f"wrong_{name}.py": script + "\n" for name, script, *_ in WRONG})
    for name, text in files.items():
        (root / name).write_text(text, encoding="utf-8")
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--no-pretty",
         "--cache-dir", str(root / ".mypy_cache"), "--python-executable", sys.executable,
         *sorted(files)],
        cwd=root, capture_output=True, text=True, env=child_env(), timeout=300, check=False,
    )
    errors = {name: [] for name in files}
    for line in done.stdout.splitlines():
        match = ERROR_LINE.match(line)
        if match:
            errors[match["file"]].append((int(match["line"]), match["code"], match["message"]))
        elif ": note: " not in line:
            pytest.fail(f"unexpected mypy output: {line}\n{done.stdout}{done.stderr}")
    assert done.returncode in (0, 1), done.stdout + done.stderr
    return root, errors


def test_stubs_are_installed_beside_the_module():
    assert STUBS.is_file(), f"no {STUBS}"


def test_correct_script_passes_strict_mypy_and_runs(mypy_errors):
    root, errors = mypy_errors
    assert errors["good.py"] == []
    done = subprocess.run([sys.executable, "good.py"], cwd=root, capture_output=True, text=True,
                          timeout=60, check=False)
    assert (done.returncode, done.stdout, done.stderr) == (0, "ran\n", "")


@pytest.mark.parametrize(("name", "script", "code", "words"), WRONG, ids=[case[0] for case in WRONG])
def test_wrong_use_is_reported(mypy_errors, name, script, code, words):
    _, errors = mypy_errors
    reported = errors[f"wrong_{name}.py"]
    assert [(line, error_code) for line, error_code, _ in reported] == [(script.count("\n") + 1, code)]
    message = reported[0][2]
    assert all(word in message for word in words), message


def test_stubs_match_the_runtime_module(tmp_path):
    # The class is no module attribute, so stubtest checks it through a module
    # that is datafala plus the class, typed by a copy of the stubs.
    (tmp_path / "datafala_with_class.pyi").write_text(STUBS.read_text(encoding="utf-8"), encoding="utf-8")
    (tmp_path / "datafala_with_class.py").write_text(textwrap.dedent("""\
        from datafala import *
        from datafala import __all__, parse
        HumanDateExpr = type(parse("hoje", "pt-BR"))
        """), encoding="utf-8")
    # An allowlist entry that no longer matches fails the run, so this also
    # notices the class becoming a module attribute.
    (tmp_path / "allowlist.txt").write_text("datafala.HumanDateExpr\n", encoding="utf-8")
    python_path = os.pathsep.join(filter(None, [str(tmp_path), os.environ.get("PYTHONPATH")]))
    done = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "datafala", "datafala_with_class",
         "--allowlist", "allowlist.txt", "--mypy-config-file", os.devnull],
        cwd=tmp_path, capture_output=True, text=True, timeout=300, check=False,
        env=child_env(MYPYPATH=str(tmp_path), PYTHONPATH=python_path),
    )
    assert done.returncode == 0, done.stdout + done.stderr


def test_span_stubs_match_the_runtime_module(tmp_path):
    # The engine helpers whose engine this venv lacks cannot be imported
    # to be compared (the engines' venv has them all).
    engines = {"polars": "polars", "duckdb": "duckdb", "spark": "pyspark", "dask": "dask"}
    missing = [f"datafala_spans.{helper}" for helper, engine in engines.items()
               if importlib.util.find_spec(engine) is None]
    (tmp_path / "allowlist.txt").write_text("".join(f"{name}\n" for name in missing), encoding="utf-8")
    done = subprocess.run(
        [sys.executable, "-m", "mypy.stubtest", "datafala_spans", "--allowlist", str(tmp_path / "allowlist.txt"),
         "--mypy-config-file", os.devnull],
        capture_output=True, text=True, timeout=300, check=False, env=child_env(),
    )
    assert done.returncode == 0, done.stdout + done.stderr


def test_command_module_passes_strict_mypy(tmp_path):
    # A copy outside site-packages: mypy checks a file there as the root of
    # a tree, which the other modules of site-packages then shadow.
    shutil.copy(MODULE_DIR / "datafala_find.py", tmp_path)
    done = subprocess.run(
        [sys.executable, "-m", "mypy", "--strict", "--no-error-summary", "--cache-dir", str(tmp_path / ".mypy_cache"),
         "--python-executable", sys.executable, "datafala_find.py"],
        cwd=tmp_path, capture_output=True, text=True, timeout=300, check=False, env=child_env(),
    )
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")
