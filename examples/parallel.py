"""Finding and resolving day phrases in worker processes.

An expression object lives in the process that parsed it: HumanDateExpr
cannot be pickled (pickle.dumps raises TypeError "cannot pickle
'builtins.HumanDateExpr' object"), so it can be neither an argument nor a
result of a worker. Send the text and the reference date to the worker,
parse and resolve there, and send back the dates, which pickle as any
datetime.date does. This works the same with every start method.

    python examples/parallel.py [fork|spawn|forkserver]    (default: spawn)
"""

import concurrent.futures
import datetime
import multiprocessing
import pickle
import sys

import datafala

LOCALE = "pt-BR"
REFERENCE = datetime.date(2024, 3, 15)  # a Friday

MESSAGES = [
    "Podemos conversar amanhã?",
    "Entrego em 3 dias, no máximo na próxima sexta.",
    "A reunião é na primeira segunda-feira de março.",
    "Só na quinta segunda-feira de março.",  # March 2024 has four Mondays: None
    "Nada marcado ainda.",
    "Te espero aqui.",  # phrases are found inside words: "qui" in "aqui" is Thursday
]


def dates_in(text: str, now: datetime.date) -> list[datetime.date | None]:
    """Runs in a worker: every phrase of `text`, resolved against `now`.

    Parsing and resolving happen here, so only the text goes in and only
    dates (or None, for an occurrence the month lacks) come out.
    """
    return [expr.relative_to(now) for expr in datafala.extract_all(text, LOCALE)]


def resolve_all(texts: list[str], now: datetime.date, start_method: str) -> list[list[datetime.date | None]]:
    """The dates of every text, worked out in a pool of two processes."""
    context = multiprocessing.get_context(start_method)
    with concurrent.futures.ProcessPoolExecutor(max_workers=2, mp_context=context) as pool:
        return list(pool.map(dates_in, texts, [now] * len(texts)))


def main() -> None:
    start_method = sys.argv[1] if len(sys.argv) > 1 else "spawn"
    print(f"start method {start_method}, reference {REFERENCE.isoformat()}")
    for text, dates in zip(MESSAGES, resolve_all(MESSAGES, REFERENCE, start_method)):
        shown = ", ".join("None" if d is None else d.isoformat() for d in dates)
        print(f"  {text:<50} [{shown}]")

    try:
        pickle.dumps(datafala.parse("amanhã", LOCALE))
    except TypeError as error:
        print(f"an expression does not leave its process: {error}")


if __name__ == "__main__":
    main()
