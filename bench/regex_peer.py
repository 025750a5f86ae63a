"""The peer a Python user would write by hand: one compiled `re` alternation
built from the grammar's word tables, driven with finditer.

The tables are copied from the pt-BR grammar, each in its matching order, and
the five families are alternated in the order in which the grammar tries its
rules, so at each position the first family that matches wins, as in
extract_all. Words are separated by runs of spaces and tabs, as in the
grammar. The harness checks that this peer finds as many phrases as
extract_all on every text it is timed on.
"""

from __future__ import annotations

import re

NAMED_DAYS = ["hoje", "amanhã", "depois de amanhã"]
IN_N_DAYS_OPENINGS = ["daqui", "em"]
NUMBER_WORDS = [
    "dezessete", "dezesseis", "dezenove", "quatorze", "catorze", "dezoito", "quinze", "vinte",
    "treze", "quatro", "três", "onze", "doze", "cinco", "sete", "seis", "oito", "nove", "dois",
    "dez", "um",
]
WEEKDAYS = [
    "segunda-feira", "segunda feira", "segunda", "seg.", "seg",
    "terça-feira", "terca-feira", "terça feira", "terca feira", "terça", "terca", "ter.", "ter",
    "quarta-feira", "quarta feira", "quarta", "qua.", "qua",
    "quinta-feira", "quinta feira", "quinta", "qui.", "qui",
    "sexta-feira", "sexta feira", "sexta", "sex.", "sex",
    "sábado", "sabado", "sáb.", "sab.", "sáb", "sab",
    "domingo", "dom.", "dom",
]
DEMONSTRATIVES = ["esta", "essa", "esse", "este"]
NEXT_WORDS = ["próxima", "proxima", "próximo", "proximo", "próx.", "prox.", "próx", "prox"]
ORDINALS = [
    "primeira", "primeiro", "segunda", "segundo", "terceira", "terceiro", "quarta", "quarto",
    "quinta", "quinto",
]
MONTHS = [
    "janeiro", "jan.", "jan", "fevereiro", "fev.", "fev", "março", "marco", "mar.", "mar",
    "abril", "abr.", "abr", "maio", "mai.", "mai", "junho", "jun.", "jun", "julho", "jul.", "jul",
    "agosto", "ago.", "ago", "setembro", "set.", "set", "outubro", "out.", "out", "novembro",
    "nov.", "nov", "dezembro", "dez.", "dez",
]


def _alt(words: list[str]) -> str:
    return "(?:" + "|".join(re.escape(w) for w in words) + ")"


def family_sources() -> list[tuple[str, str]]:
    """(name, regular expression) of each family, in the grammar's rule order.
    The syntax is common to Python's re, RE2 and Hyperscan."""
    sep = r"[ \t]+"
    weekday = _alt(WEEKDAYS)
    day_count = "(?:[0-9]+|" + "|".join(re.escape(w) for w in NUMBER_WORDS) + ")"
    return [
        ("named_day", _alt(NAMED_DAYS)),
        ("in_n_days", _alt(IN_N_DAYS_OPENINGS) + sep + day_count + sep + "dias?"),
        ("ordinal_weekday_of_month", _alt(ORDINALS) + sep + weekday + sep + "de" + sep + _alt(MONTHS)),
        ("this_week_weekday", "(?:" + _alt(DEMONSTRATIVES) + sep + ")?" + weekday),
        ("next_week_weekday", _alt(NEXT_WORDS) + sep + weekday),
    ]


def pattern_source() -> str:
    return "|".join(f"(?P<{name}>{body})" for name, body in family_sources())


def opening_words() -> list[str]:
    """The words a phrase can open with: the first word of every entry of the
    tables that open a rule, sorted."""
    tables = [NAMED_DAYS, IN_N_DAYS_OPENINGS, ORDINALS, DEMONSTRATIVES, WEEKDAYS, NEXT_WORDS]
    return sorted({entry.split()[0] for table in tables for entry in table})


PATTERN = re.compile(pattern_source())


def find_all(text: str) -> list[re.Match[str]]:
    return list(PATTERN.finditer(text))
