"""datafala in worker processes: parse and resolve in the worker, send dates back.

Covers the pattern of examples/parallel.py with each start method: forked
workers inherit a module that the parent has already used, spawned and
forkserver workers import it afresh. Expression objects cannot be pickled, so
they cannot cross into or out of a worker; the error is a TypeError.
"""

import concurrent.futures
import copy
import datetime
import multiprocessing
import pathlib
import pickle
import subprocess
import sys

import pytest

import datafala

EXAMPLE = pathlib.Path(__file__).resolve().parents[2] / "examples" / "parallel.py"
FRIDAY = datetime.date(2024, 3, 15)
START_METHODS = [m for m in ("fork", "spawn", "forkserver") if m in multiprocessing.get_all_start_methods()]

# (text, dates of its phrases against FRIDAY)
TEXTS = [
    ("hoje e amanhã", [FRIDAY, datetime.date(2024, 3, 16)]),
    ("em 3 dias ou na próxima sexta", [datetime.date(2024, 3, 18), datetime.date(2024, 3, 22)]),
    ("primeira segunda-feira de março", [datetime.date(2024, 3, 4)]),
    ("quinta segunda-feira de março", [None]),
    ("nada marcado", []),
]


def dates_in(text, now):
    return [expr.relative_to(now) for expr in datafala.extract_all(text, "pt-BR")]


def parse_in_worker(text):
    return datafala.parse(text, "pt-BR")


def resolve_in_worker(expr):
    return expr.relative_to(FRIDAY)


@pytest.fixture(scope="module", params=START_METHODS)
def pool(request):
    # The parent uses the module before forking, so forked workers inherit its
    # class object and date interface already set up.
    assert datafala.parse("hoje", "pt-BR").relative_to(FRIDAY) == FRIDAY
    context = multiprocessing.get_context(request.param)
    with concurrent.futures.ProcessPoolExecutor(max_workers=2, mp_context=context) as executor:
        yield executor


def test_workers_extract_and_resolve(pool):
    texts = [text for text, _ in TEXTS]
    assert list(pool.map(dates_in, texts, [FRIDAY] * len(texts))) == [dates for _, dates in TEXTS]
    # Many small tasks spread over both workers give the same as in-process calls.
    many = texts * 20
    assert list(pool.map(dates_in, many, [FRIDAY] * len(many), chunksize=3)) == [dates_in(t, FRIDAY) for t in many]


def test_worker_results_are_plain_dates(pool):
    (date,) = pool.submit(dates_in, "amanhã", datetime.datetime(2024, 3, 15, 23, 59)).result()
    assert type(date) is datetime.date and date == datetime.date(2024, 3, 16)


def test_an_expression_cannot_come_back_from_a_worker(pool):
    with pytest.raises(TypeError, match="cannot pickle 'builtins.HumanDateExpr' object"):
        pool.submit(parse_in_worker, "hoje").result()
    # The pool is still usable afterwards.
    assert pool.submit(dates_in, "hoje", FRIDAY).result() == [FRIDAY]


def test_an_expression_cannot_be_sent_to_a_worker(pool):
    with pytest.raises(TypeError, match="cannot pickle 'builtins.HumanDateExpr' object"):
        pool.submit(resolve_in_worker, datafala.parse("hoje", "pt-BR")).result()
    assert pool.submit(dates_in, "hoje", FRIDAY).result() == [FRIDAY]


@pytest.mark.parametrize("protocol", range(pickle.HIGHEST_PROTOCOL + 1))
def test_expressions_do_not_pickle(protocol):
    # Protocols 0 and 1 name the class without its module.
    with pytest.raises(TypeError, match=r"cannot pickle '(builtins\.)?HumanDateExpr' object"):
        pickle.dumps(datafala.parse("próxima sexta", "pt-BR"), protocol=protocol)


@pytest.mark.parametrize("copier", [copy.copy, copy.deepcopy])
def test_expressions_do_not_copy(copier):
    with pytest.raises(TypeError):
        copier(datafala.parse("próxima sexta", "pt-BR"))


@pytest.mark.parametrize("start_method", START_METHODS)
def test_parallel_example(start_method, tmp_path):
    done = subprocess.run([sys.executable, str(EXAMPLE), start_method], cwd=tmp_path,
                          capture_output=True, text=True, timeout=120, check=False)
    assert done.returncode == 0, done.stderr
    assert done.stderr == ""
    lines = [" ".join(line.split()) for line in done.stdout.splitlines()]
    assert lines == [
        f"start method {start_method}, reference 2024-03-15",
        "Podemos conversar amanhã? [2024-03-16]",
        "Entrego em 3 dias, no máximo na próxima sexta. [2024-03-18, 2024-03-22]",
        "A reunião é na primeira segunda-feira de março. [2024-03-04]",
        "Só na quinta segunda-feira de março. [None]",
        "Nada marcado ainda. []",
        "Te espero aqui. [2024-03-21]",
        "an expression does not leave its process: cannot pickle 'builtins.HumanDateExpr' object",
    ]
