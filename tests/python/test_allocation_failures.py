"""Every entry point under a failed allocation.

_testcapi.set_nomemory(k, k + 1) makes the k-th allocation from then on fail,
and that one only. For each entry point and each k, the call must give its
normal result or error, or raise MemoryError: never SystemError (a null
result without an exception), an ImportError, or a crash. The first call in
a process is swept too, each k in a fresh interpreter, since it does more:
it creates the class, imports the date interface, or cuts a span's text or
makes its expr for the first time; and so is each import (datafala_spans'
makes its class and, through datafala's capsule, datafala's).
"""

import ast
import os
import pathlib
import re
import subprocess
import sys
import textwrap

import pytest

import datafala_spans

ROOT = pathlib.Path(__file__).resolve().parents[2]

# CPython versions that crash on their own when an allocation fails while an
# import stores a single-phase extension in the interpreter's cache, whatever
# the module does. 3.13.0's import_run_extension does not pass on a failure
# of update_global_state_for_extension and goes on to read the m_index of the
# null cache entry (a segmentation fault at Python/import.c:2119, found by
# this sweep at a few k of each import). 3.12.1 does not have the fault;
# every version not named here runs the import cases.
IMPORT_CACHE_FAULT = {(3, 13, 0)}

# Calls go straight from the child's try block into C (a functools.partial
# rather than a lambda): a failed allocation in a Python frame's own
# bookkeeping is the interpreter's to report, not ours.
#
# The child prints one outcome per k, as a repr on a line of its own: "ok",
# or the exception's type and message.
CHILD = textwrap.dedent("""\
    import sys, datetime, functools, _testcapi
    FRIDAY = datetime.date(2024, 3, 15)

    def outcome(function, *args):
        # The call straight in the try block: nothing else of ours allocates
        # while the hook is on, and the hook is off before anything else runs.
        _testcapi.set_nomemory(K, K + 1)
        try:
            function(*args)
        except BaseException as error:
            _testcapi.remove_mem_hooks()
            frame, where = error.__traceback__, ""
            while frame is not None and frame.tb_next is not None:
                frame = frame.tb_next
            if frame is not None and frame.tb_frame.f_code.co_filename.startswith("<frozen importlib"):
                where = f" [in {frame.tb_frame.f_code.co_name}]"
            return f"{type(error).__name__}: {error}{where}"
        _testcapi.remove_mem_hooks()
        return "ok"

    {setup}
    for K in map(int, sys.argv[1:]):
        print(repr(outcome({call})), flush=True)
""")

# name -> (setup, the call as "function, args...", the normal outcome)
IMPORTS = "import datafala, datafala_spans"
STEADY = IMPORTS + """
E = datafala.parse("primeira segunda-feira de março", "pt-BR")
S = datafala_spans.find_all("até amanhã", "pt-BR")[0]
E.relative_to(FRIDAY); S.expr; S.relative_to(FRIDAY)
"""
COLUMNS = """
import pyarrow as pa
TEXTS = pa.chunked_array([["até amanhã", None], ["ou sexta que vem, dia 20/12"]])
REFERENCES = pa.array([FRIDAY, FRIDAY, None])
INVALID = pa.array([b"hoje", b"\\xff"]).cast(pa.string(), safe=False)
datafala_spans.dates_column(TEXTS, REFERENCES)
"""
CASES = {
    # The first call of a process.
    # After datafala alone: importing datafala_spans can make the class and
    # leave a freed instance, which the next parse reuses with nothing to
    # allocate.
    "first parse": ("import datafala", 'datafala.parse, "hoje", "pt-BR"', "ok"),
    "first extract_all": (IMPORTS, 'datafala.extract_all, "hoje e amanhã", "pt-BR"', "ok"),
    "first relative_to": (IMPORTS + '\nE = datafala.parse("hoje", "pt-BR")', "E.relative_to, FRIDAY", "ok"),
    "first relative_to, wrong type": (
        IMPORTS + '\nE = datafala.parse("hoje", "pt-BR")', "E.relative_to, 5",
        "TypeError: argument 'now': 'int' object cannot be converted to 'date'"),
    "first find_all": ("import datafala_spans", 'datafala_spans.find_all, "até amanhã", "pt-BR"', "ok"),
    "first Span.expr": ('import datafala_spans\nS = datafala_spans.find_all("hoje", "pt-BR")[0]',
                        'getattr, S, "expr"', "ok"),
    # A part of the text, so that it is cut (the whole of a str would be the str itself).
    "first Span.text": ('import datafala_spans\nS = datafala_spans.find_all("até amanhã", "pt-BR")[0]',
                        'getattr, S, "text"', "ok"),
    "first Span.relative_to": ('import datafala_spans\nS = datafala_spans.find_all("hoje", "pt-BR")[0]',
                               "S.relative_to, FRIDAY", "ok"),
    "import datafala": ("import importlib", 'importlib.import_module, "datafala"', "ok"),
    "import datafala_spans": ("import importlib, datafala", 'importlib.import_module, "datafala_spans"', "ok"),
    # On its own, it imports datafala itself.
    "import datafala_spans alone": ("import importlib", 'importlib.import_module, "datafala_spans"', "ok"),
    # Once everything exists.
    "parse": (STEADY, 'datafala.parse, "próxima sexta", "pt-BR"', "ok"),
    "parse, rejected": (STEADY, 'datafala.parse, "ontem", "pt-BR"', "RuntimeError: ontem\n^\n"),
    "parse, unknown locale": (STEADY, 'datafala.parse, "hoje", "xx"', "ValueError: Unknown locale: xx"),
    "parse, keyword": (STEADY, 'functools.partial(datafala.parse, input="hoje", locale="pt-BR")',
                       "TypeError: parse() got an unexpected keyword argument 'locale'"),
    "parse, non-ASCII": (STEADY, 'datafala.parse, "amanhã", "pt-BR"', "ok"),
    "extract_all": (STEADY, 'datafala.extract_all, "hoje, amanhã e em 3 dias" * 20, "pt-BR"', "ok"),
    "relative_to": (STEADY, "E.relative_to, FRIDAY", "ok"),
    "relative_to, overflow": (STEADY + '\nF = datafala.parse("em 9999999 dias", "pt-BR")',
                              "F.relative_to, FRIDAY", "OverflowError: date value out of range"),
    "find_all": (STEADY, 'datafala_spans.find_all, "até amanhã, ou próxima sexta" * 20, "pt-BR"', "ok"),
    "find_all, every position": (
        STEADY, 'functools.partial(datafala_spans.find_all, "aqui é hoje", "pt-BR", whole_words=False)', "ok"),
    "find_all, unknown locale": (STEADY, 'datafala_spans.find_all, "hoje", "xx"', "ValueError: Unknown locale: xx"),
    "find_all, unknown grammar": (
        STEADY, 'functools.partial(datafala_spans.find_all, "hoje", "pt-BR", grammar="formal")',
        "ValueError: Unknown grammar: 'formal' (expected 'everyday' or 'exact')"),
    "find_all, wrong flag": (
        STEADY, 'functools.partial(datafala_spans.find_all, "hoje", "pt-BR", whole_words=1)',
        "TypeError: argument 'whole_words': 'int' object cannot be converted to 'bool'"),
    "Span.text": (STEADY + '\nT = datafala_spans.find_all("até amanhã", "pt-BR")[0]',
                  'getattr, T, "text"', "ok"),
    "Span repr": (STEADY + '\nT = datafala_spans.find_all("até amanhã", "pt-BR")[0]', "repr, T", "ok"),
    # Equal in every field but found in two strings: both texts are cut to be compared.
    "Span ==": (STEADY + '\nT = datafala_spans.find_all("até amanhã", "pt-BR")[0]'
                         '\nU = datafala_spans.find_all("".join(["até ", "amanhã"]), "pt-BR")[0]',
                "T.__eq__, U", "ok"),
    "Span.relative_to": (STEADY, "S.relative_to, FRIDAY", "ok"),
    # The batch functions over pyarrow columns, whose own allocations are
    # not Python's: what fails here is the module's, and the exports'.
    "dates_column": (STEADY + COLUMNS, "datafala_spans.dates_column, TEXTS, REFERENCES", "ok"),
    "spans_column": (STEADY + COLUMNS, "datafala_spans.spans_column, TEXTS, FRIDAY", "ok"),
    "dates_column, invalid UTF-8": (
        STEADY + COLUMNS, "datafala_spans.dates_column, INVALID, FRIDAY",
        "ValueError: texts[1] is not valid UTF-8: byte 0 of the row"),
    "dates_column, wrong type": (
        STEADY + COLUMNS, "datafala_spans.dates_column, REFERENCES, FRIDAY",
        "TypeError: argument 'texts': expected an Arrow string or large_string array, got date32"),
    "Column export": (STEADY + COLUMNS + "\nC = datafala_spans.spans_column(TEXTS, FRIDAY)",
                      "C.__arrow_c_array__", "ok"),
    "dates_column, errors null": (
        STEADY + COLUMNS, 'functools.partial(datafala_spans.dates_column, INVALID, FRIDAY, errors="null")', "ok"),
    # datafala-find's records: the writer's buffer, the bytes, the list of
    # days past the calendar and its texts. (Bytes that do not decode give
    # None before anything is allocated: nothing to sweep.)
    "_find_records": (STEADY, 'datafala_spans._find_records, "até amanhã, ou hoje\\nna sexta" * 20, 3, 200, '
                              'b"{\\"line\\": ", 1, 0, datetime.date(9999, 12, 31), "everyday", True, None', "ok"),
    "_find_records, bytes, CSV": (
        STEADY, 'datafala_spans._find_records, "até amanhã, ou\\nsexta".encode() * 20, 0, 500, b"f,", 1, 0, '
                'FRIDAY, "exact", False, ",\\"\\n"', "ok"),
    # The rows as Python objects: dicts, their keys and names, and dates.
    "Column.to_pylist, spans": (STEADY + COLUMNS + "\nC = datafala_spans.spans_column(TEXTS, FRIDAY)",
                                "C.to_pylist", "ok"),
    "Column[slice], dates": (STEADY + COLUMNS + "\nC = datafala_spans.dates_column(TEXTS, REFERENCES)",
                             "C.__getitem__, slice(None, None, -1)", "ok"),
    "Column.invalid_rows": (
        STEADY + COLUMNS + '\nC = datafala_spans.dates_column(INVALID, FRIDAY, errors="null")',
        'getattr, C, "invalid_rows"', "ok"),
    "Column repr, invalid rows": (
        STEADY + COLUMNS + '\nC = datafala_spans.dates_column(INVALID, FRIDAY, errors="null")', "repr, C", "ok"),
}
FRESH = [name for name in CASES if name.startswith(("first ", "import "))]
STEADY_STATE = [name for name in CASES if name not in FRESH]
BAD = ("SystemError", "ImportError")


def child(name):
    setup, call, _ = CASES[name]
    return CHILD.replace("{setup}", setup).replace("{call}", call)


def run(code, ks):
    done = subprocess.run([sys.executable, "-c", code, *map(str, ks)], capture_output=True, text=True,
                          env=dict(os.environ), timeout=300, check=False)
    assert done.returncode == 0, f"the child crashed ({done.returncode}):\n{done.stderr}"
    return [ast.literal_eval(line) for line in done.stdout.splitlines()]


# The import system's own way of saying that it ran out of memory, before
# it reaches the module's initialisation.
IMPORT_LOCK = "RuntimeError: can't allocate lock"


# And what the import system's own code (its finders, the reading of a
# package's __init__ source) raises where an allocation of the interpreter
# fails: a SystemError or RuntimeError in a frame of importlib other than
# the one that calls a module's initialisation or runs its code.
IMPORT_MACHINERY = re.compile(r"(SystemError|RuntimeError): .* \[in (?!_call_with_frames_removed\]).*\]",
                              re.DOTALL)


def check(name, k, out, normal):
    allowed = out == normal or out.startswith("MemoryError") or (
        name.startswith("import ") and (out == IMPORT_LOCK or IMPORT_MACHINERY.fullmatch(out)))
    assert allowed, f"{name}, allocation {k} failed: {out!r}"


def check_reached(name, outcomes, normal):
    """Some k must have failed an allocation of the call: a case whose every
    outcome is the normal one swept nothing, a fault of the test."""
    assert any(out != normal for out in outcomes), f"{name}: no failed allocation was reached"


@pytest.mark.parametrize("name", STEADY_STATE)
def test_steady_state(name, testcapi):
    normal = CASES[name][2]
    ks = range(200)
    outcomes = run(child(name), ks)
    assert len(outcomes) == len(ks)
    for k, out in zip(ks, outcomes):
        check(name, k, out, normal)
    check_reached(name, outcomes, normal)
    assert outcomes[-1] == normal, "200 allocations were not enough for the call"


@pytest.mark.parametrize("name", FRESH)
def test_first_call(name, testcapi):
    version = sys.version_info[:3]
    if name.startswith("import ") and version in IMPORT_CACHE_FAULT:
        pytest.skip(f"CPython {'.'.join(map(str, version))} itself crashes when an allocation fails while it "
                    "caches a single-phase extension (import_run_extension reads a null cache entry)")
    normal = CASES[name][2]
    code = child(name)
    k, normal_in_a_row, outcomes = 0, 0, []
    while normal_in_a_row < 8:
        (out, *_) = run(code, [k])
        check(name, k, out, normal)
        outcomes.append(out)
        normal_in_a_row = normal_in_a_row + 1 if out == normal else 0
        k += 1
        assert k < 2000, f"{name}: no end to its allocations"
    check_reached(name, outcomes, normal)


def test_missing_testcapi_fails_under_ci(tmp_path):
    # An interpreter without _testcapi, made by a plugin that blocks it: the
    # checks that need it are skipped, unless CI is set.
    (tmp_path / "no_testcapi.py").write_text('import sys\nsys.modules["_testcapi"] = None\n')
    tests = ["tests/python/test_allocation_failures.py::test_steady_state[relative_to]",
             "tests/python/test_spans.py::test_second_interpreter_is_refused"]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [str(tmp_path), os.environ.get("PYTHONPATH")])))
    env.pop("CI", None)
    outcomes = {}
    for ci in ("", "true"):
        if ci:
            env["CI"] = ci
        done = subprocess.run([sys.executable, "-m", "pytest", "-p", "no_testcapi", "-q", *tests], cwd=ROOT, env=env,
                              capture_output=True, text=True, timeout=120, check=False)
        counts = re.findall(r"(\d+) (passed|skipped|failed|errors?)", done.stdout.strip().splitlines()[-1])
        outcomes[ci] = (done.returncode, {word.rstrip("s"): int(n) for n, word in counts})
    assert outcomes[""] == (0, {"skipped": 2}), outcomes
    # The sweep needs it through a fixture (an error), the other check in its body (a failure).
    assert outcomes["true"] == (1, {"failed": 1, "error": 1}), outcomes


# The C++ side: in a build with DATAFALA_FAILING_NEW (the sanitizer run's),
# each module has _fail_new_at(k), which makes the k-th operator new call
# from then on throw std::bad_alloc. The call must then raise MemoryError
# or give its normal outcome, as above; the entry guard maps bad_alloc.
FAILING_NEW = hasattr(datafala_spans, "_fail_new_at")
CXX_CHILD = textwrap.dedent("""\
    import sys, datetime, functools
    import datafala, datafala_spans
    FRIDAY = datetime.date(2024, 3, 15)

    def outcome(module, function, *args):
        module._fail_new_at(K)
        try:
            function(*args)
        except BaseException as error:
            module._fail_new_at(-1)
            return f"{type(error).__name__}: {error}"
        module._fail_new_at(-1)
        return "ok"

    {setup}
    for K in map(int, sys.argv[1:]):
        print(repr(outcome({call})), flush=True)
""")
LONG_TEXT = 'T = "até amanhã, ou sexta que vem; dia 20/12 " * 40'
CXX_CASES = {
    "find_all": (LONG_TEXT, 'datafala_spans, datafala_spans.find_all, T, "pt-BR"', "ok"),
    "find_all, exact grammar": (
        LONG_TEXT, 'datafala_spans, functools.partial(datafala_spans.find_all, T, "pt-BR", grammar="exact")', "ok"),
    "extract_all": (LONG_TEXT, 'datafala, datafala.extract_all, T, "pt-BR"', "ok"),
    # A report longer than a short string's inline room.
    "parse, rejected": ("", 'datafala, datafala.parse, "próxima sexta-feira de manhã bem cedo", "pt-BR"',
                        "RuntimeError: próxima sexta-feira de manhã bem cedo\n                    ^\n"),
    "dates_column": (LONG_TEXT + COLUMNS, "datafala_spans, datafala_spans.dates_column, TEXTS, REFERENCES", "ok"),
    "spans_column": (LONG_TEXT + COLUMNS, "datafala_spans, datafala_spans.spans_column, TEXTS, FRIDAY", "ok"),
    "dates_column, invalid UTF-8": (
        COLUMNS, "datafala_spans, datafala_spans.dates_column, INVALID, FRIDAY",
        "ValueError: texts[1] is not valid UTF-8: byte 0 of the row"),
    "Column export": (COLUMNS + "\nC = datafala_spans.spans_column(TEXTS, FRIDAY)",
                      "datafala_spans, C.__arrow_c_array__", "ok"),
    "spans_column, errors null": (
        COLUMNS, 'datafala_spans, functools.partial(datafala_spans.spans_column, INVALID, FRIDAY, errors="null")',
        "ok"),
}


@pytest.mark.skipif(not FAILING_NEW and not os.environ.get("DATAFALA_FAILING_NEW_EXPECTED"),
                    reason="the modules are not built with DATAFALA_FAILING_NEW (make sanitize builds them so)")
@pytest.mark.parametrize("name", CXX_CASES)
def test_cxx_allocation_failures(name):
    assert FAILING_NEW, "DATAFALA_FAILING_NEW_EXPECTED is set, but the modules have no _fail_new_at"
    setup, call, normal = CXX_CASES[name]
    ks = range(120)
    outcomes = run(CXX_CHILD.replace("{setup}", setup).replace("{call}", call), ks)
    assert len(outcomes) == len(ks)
    for k, out in zip(ks, outcomes):
        assert out == normal or out == "MemoryError: ", f"{name}, operator new call {k} failed: {out!r}"
    check_reached(name, outcomes, normal)
    assert outcomes[-1] == normal, f"{len(ks)} operator new calls were not enough for the call"
