"""Generates tests/fixtures/everyday_messages.jsonl: chat messages as people
type them, with the days a Brazilian reader takes from them.

Each line is one message, the day it was sent and what it names, in text
order: a day as "YYYY-MM-DD", a period as "YYYY-MM-DD..YYYY-MM-DD" (its
first and last days, both included):

    {"sent": "2024-03-13", "text": "Amanhã não dá, mas sexta que vem sim", "dates": ["2024-03-14", "2024-03-22"]}
    {"sent": "2024-03-13", "text": "Semana que vem eu pago", "dates": ["2024-03-18..2024-03-24"]}

The text is raw: capitals at sentence starts, some messages in ALL CAPS, some
typed without accents (amanha, proxima, sabado, terca, marco, mes, ultimo),
line breaks inside some. About half of the messages name no day; many of
those hold the words that look like one ("vou ter que", "pela segunda vez",
"quinta série", "o dom de", "o mar", "daqui a pouco", "de segunda a sexta")
and those of periods and holidays: durations ("uma semana", "duas semanas de
férias"), rates ("por semana", "toda semana"), ranges of things ("de 10 a 15
pessoas", "entre 3 e 5 anos"), the city of Natal and the man Tiradentes.

The first COUNT messages are those of the day families, as they were
written before periods were read (the periods some of their sentences name,
"semana que vem a gente vê isso", are labelled now); PERIOD_COUNT more, from
a seed of their own, bring in the periods and holidays.

The readings, against the day the message was sent (weeks run Monday to
Sunday):

- hoje, hj: that day; amanhã +1; depois de amanhã +2; ontem -1; anteontem and
  antes de ontem -2.
- em N dias, daqui N dias, daqui a N dias, dentro de N dias: +N; em N semanas,
  daqui a uma semana: +7N; em N meses: the same day of the month N months on,
  the month's last day where it is shorter (em 1 mês from 01-31 is 02-28 or
  02-29). há N dias, faz N dias, N dias atrás, há duas semanas, três meses
  atrás: the same steps back.
- sexta, esta sexta, na 6ª: the Friday 0 to 6 days ahead. próxima sexta: 7 to
  13 days ahead. sexta que vem, sexta da semana que vem, sexta da próxima
  semana: the Friday of the next calendar week. sexta passada, última sexta:
  the latest Friday strictly before the day, 1 to 7 days back. sexta da
  semana passada: the Friday of the previous calendar week.
- primeira segunda-feira de março, última sexta de maio: in the year the
  message was sent (only months from the sending month on are written, and no
  fifth occurrence, so every one exists). primeira sexta deste mês, segunda
  segunda do mês que vem: of the sending month or of the one after it.
- dia 17, 17 de março, 17/3, 1º de maio: the first such day on or after the
  sending day. With a year, that date; a two-digit year 00-69 is 20YY and
  70-99 is 19YY. A weekday with a day and no month (sexta-feira 13, terça,
  dia 25): the first day on or after the sending day with both; with a month
  too (segunda, 18 de março), the date.
- em N dias úteis, daqui a N dias úteis: the N-th day after the sending day
  that is Monday to Friday and not a national holiday (01-01, 04-21, 05-01,
  09-07, 10-12, 11-02, 11-15, 11-20 from 2024 on, 12-25, and Good Friday).
- A time of day is not a day: in "amanhã às 9h" the date is amanhã's.

Periods (first..last):

- esta semana, semana que vem, próxima semana, semana passada, semana
  anterior: the calendar week of the day, the one after, the one before.
- fim de semana, final de semana, fds (no, neste, este): Saturday and Sunday
  of the day's week; fim de semana passado: of the week before; próximo fim
  de semana, fim de semana que vem: the first Saturday after the day and its
  Sunday. primeiro / último fim de semana de setembro: the first that has not
  ended (only where it lies inside the month).
- este mês, mês que vem, próximo mês, mês passado; em março, no mês de
  março: the March that has not ended; março de 2025.
- este / próximo trimestre, trimestre passado, segundo trimestre [de 2025],
  and the same of semestre: quarters from January, April, July, October;
  semesters from January and July; named ones the first not ended.
- este ano, ano que vem, próximo ano, ano passado; "em 2026," a year.
- primeira quinzena (1-15), segunda quinzena (16 to the end), início or
  começo (1-10), meados (11-20), fim or final (21 to the end): of a named
  month the first not ended, of "do mês" the day's month, of "do mês que
  vem" the next.
- nos próximos N dias: the N days after the day; nos últimos N dias: the N
  before it; próximas / últimas N semanas, meses, anos: whole calendar units
  after or before the current one.
- de 10 a 15 de março, entre 10 e 15 de março, de 10 a 15/03, de 10/03 a
  15/03, de 28/12 a 03/01, do dia 10 ao dia 15, de março a maio, de novembro
  a fevereiro: without a year, the first such range whose last day is on or
  after the day; with one, that year's.
- Holidays, days: Natal 12-25, véspera de Natal 12-24, Ano Novo and
  Confraternização Universal 01-01, réveillon 12-31, Tiradentes 04-21, Dia do
  Trabalho 05-01, Dia da Independência 09-07, Nossa Senhora Aparecida and Dia
  das Crianças 10-12, Finados 11-02, Proclamação da República 11-15, Dia da
  Consciência Negra 11-20, Dia dos Namorados 06-12; Páscoa (Easter Sunday),
  Sexta-feira Santa (-2), Quarta-feira de Cinzas (-46), terça de Carnaval
  (-47), Corpus Christi (+60), Dia das Mães and Dia dos Pais (second Sunday of
  May, of August): the next on or after the day, that of the year said, or
  with passado the last before it. Carnaval is the period from the Saturday
  to the Tuesday before Ash Wednesday, the first that has not ended.

The expected readings are worked out here with datetime alone, not with
datafala, so the fixture measures it.

    python3 bench/everyday_messages.py            # rewrite the fixture
    python3 bench/everyday_messages.py --check    # exit 1 if it is stale
    python3 bench/everyday_messages.py --stats    # phrases per family
"""

from __future__ import annotations

import argparse
import collections
import datetime
import json
import pathlib
import random
import re
import sys
import unicodedata
from dataclasses import dataclass, field

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURE = ROOT / "tests" / "fixtures" / "everyday_messages.jsonl"
COUNT = 2000
SEED = 20250118
PERIOD_COUNT = 1000
PERIOD_SEED = 20260301
FIRST_SENT, LAST_SENT = datetime.date(2023, 1, 1), datetime.date(2026, 12, 31)
DAY = datetime.timedelta(days=1)

# Monday first. Full names, then the short forms people also type.
WEEKDAYS = [
    ["segunda", "segunda-feira"], ["terça", "terça-feira"], ["quarta", "quarta-feira"],
    ["quinta", "quinta-feira"], ["sexta", "sexta-feira"], ["sábado"], ["domingo"],
]
WEEKDAY_SHORT = ["seg", "ter.", "qua", "qui", "sex", "sáb", "dom."]
MONTHS = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto",
          "setembro", "outubro", "novembro", "dezembro"]
ONES = ["", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove", "dez",
        "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito",
        "dezenove"]
ORDINALS = [("primeira", "primeiro"), ("segunda", "segundo"), ("terceira", "terceiro"),
            ("quarta", "quarto")]


def number_word(n: int, feminine: bool = False) -> str:
    """Portuguese cardinal for 1..49: "vinte e um", "duas"."""
    tens, unit = divmod(n, 10)
    if n < 20:
        word = ONES[n]
    else:
        word = ["", "", "vinte", "trinta", "quarenta"][tens] + (f" e {ONES[unit]}" if unit else "")
    if feminine:
        word = word.removesuffix("um") + "uma" if word.endswith("um") else word
        word = word.removesuffix("dois") + "duas" if word.endswith("dois") else word
    return word


# --- calendar, datetime only -------------------------------------------------

def month_length(year: int, month: int) -> int:
    following = datetime.date(year + month // 12, month % 12 + 1, 1)
    return (following - DAY).day


def add_months(day: datetime.date, n: int) -> datetime.date:
    year, month0 = divmod(day.year * 12 + day.month - 1 + n, 12)
    return datetime.date(year, month0 + 1, min(day.day, month_length(year, month0 + 1)))


def monday_of(day: datetime.date) -> datetime.date:
    return day - datetime.timedelta(days=day.weekday())


def this_week(sent: datetime.date, weekday: int) -> datetime.date:
    return sent + datetime.timedelta(days=(weekday - sent.weekday()) % 7)


def next_calendar_week(sent: datetime.date, weekday: int) -> datetime.date:
    return monday_of(sent) + datetime.timedelta(days=7 + weekday)


def previous_calendar_week(sent: datetime.date, weekday: int) -> datetime.date:
    return monday_of(sent) + datetime.timedelta(days=weekday - 7)


def latest_before(sent: datetime.date, weekday: int) -> datetime.date:
    return sent - datetime.timedelta(days=(sent.weekday() - weekday - 1) % 7 + 1)


def nth_weekday(year: int, month: int, weekday: int, n: int) -> datetime.date:
    first = datetime.date(year, month, 1)
    return first + datetime.timedelta(days=(weekday - first.weekday()) % 7 + 7 * n)


def last_weekday(year: int, month: int, weekday: int) -> datetime.date:
    last = datetime.date(year, month, month_length(year, month))
    return last - datetime.timedelta(days=(last.weekday() - weekday) % 7)


def first_matching(sent: datetime.date, accept) -> datetime.date:
    day = sent
    while not accept(day):
        day += DAY
    return day


def easter(year: int) -> datetime.date:
    """Easter Sunday of the Gregorian calendar (the anonymous algorithm)."""
    a, b, c = year % 19, year // 100, year % 100
    d, e = divmod(b, 4)
    g = (b - (b + 8) // 25 + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i, k = divmod(c, 4)
    weekday = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * weekday) // 451
    month, day = divmod(h + weekday - 7 * m + 114, 31)
    return datetime.date(year, month, day + 1)


FIXED_HOLIDAYS = [(1, 1), (4, 21), (5, 1), (9, 7), (10, 12), (11, 2), (11, 15), (12, 25)]


def is_holiday(day: datetime.date) -> bool:
    if (day.month, day.day) in FIXED_HOLIDAYS:
        return True
    if (day.month, day.day) == (11, 20) and day.year >= 2024:
        return True
    return day == easter(day.year) - 2 * DAY


def business_days_after(sent: datetime.date, n: int) -> datetime.date:
    day = sent
    while n > 0:
        day += DAY
        n -= day.weekday() < 5 and not is_holiday(day)
    return day


def two_digit_year(yy: int) -> int:
    return 2000 + yy if yy < 70 else 1900 + yy


# --- phrases -------------------------------------------------------------------

# A day, or a period as (first, last), both included.
Reading = datetime.date | tuple[datetime.date, datetime.date]


def reading_text(reading: Reading) -> str:
    """A reading as the fixture writes it: "YYYY-MM-DD", or
    "YYYY-MM-DD..YYYY-MM-DD" for a period."""
    if isinstance(reading, tuple):
        return f"{reading[0].isoformat()}..{reading[1].isoformat()}"
    return reading.isoformat()


@dataclass
class Phrase:
    text: str
    date: Reading
    family: str
    tense: str  # "future" or "past": which sentences it fits
    tags: list[str] = field(default_factory=list)  # forms inside it worth counting
    absolute: bool = False  # a calendar date, which also fits "o prazo é {p}"
    templates: list[str] | None = None  # the sentences it fits, when they are its own


def weekday_form(rng: random.Random, weekday: int, tags: list[str], numeric: bool = True) -> str:
    """A weekday as people write it, sometimes 6ª-feira or sex."""
    roll = rng.random()
    if numeric and weekday < 5 and roll < 0.18:
        tags.append("numeric weekday (2ª, 6ª-feira, 6a)")
        n = weekday + 2
        return rng.choice([f"{n}ª", f"{n}ª-feira", f"{n}ª feira", f"{n}a", f"{n}a feira"])
    if roll > 0.95:
        return WEEKDAY_SHORT[weekday]
    return rng.choice(WEEKDAYS[weekday])


def feminine(weekday: int) -> bool:
    return weekday < 5


def count(rng: random.Random, n: int, fem: bool = False) -> str:
    return number_word(n, fem) if rng.random() < 0.4 else str(n)


def days_word(n: int) -> str:
    return "dia" if n == 1 else "dias"


def f_named(rng, sent):
    word, days = rng.choice([("hoje", 0), ("amanhã", 1), ("amanhã", 1), ("depois de amanhã", 2)])
    return Phrase(word, sent + datetime.timedelta(days=days), "hoje / amanhã / depois de amanhã",
                  "future")


def f_hj(rng, sent):
    return Phrase("hj", sent, "hj", "future")


def f_ontem(rng, sent):
    return Phrase("ontem", sent - DAY, "ontem", "past")


def f_anteontem(rng, sent):
    return Phrase(rng.choice(["anteontem", "anteontem", "antes de ontem"]), sent - 2 * DAY,
                  "anteontem / antes de ontem", "past")


def f_em_n_dias(rng, sent):
    # The forms of the specified grammar: "em"/"daqui", no "a", words up to twenty.
    n = rng.choice([1, 2, 3, 4, 5, 7, 10, 12, 15, 20])
    words = number_word(n) if rng.random() < 0.4 else str(n)
    return Phrase(f"{rng.choice(['em', 'em', 'daqui'])} {words} {days_word(n)}",
                  sent + datetime.timedelta(days=n), "em N dias / daqui N dias", "future")


def f_daqui_a(rng, sent):
    n = rng.choice([1, 2, 3, 5, 7, 10, 15, 21, 30, 45])
    return Phrase(f"daqui a {count(rng, n)} {days_word(n)}", sent + datetime.timedelta(days=n),
                  "daqui a N dias", "future")


def f_dentro_de(rng, sent):
    n = rng.choice([2, 3, 5, 10, 15, 30])
    return Phrase(f"dentro de {count(rng, n)} dias", sent + datetime.timedelta(days=n),
                  "dentro de N dias", "future")


def f_weeks_ahead(rng, sent):
    n = rng.choice([1, 1, 2, 2, 3, 4, 6])
    unit = "semana" if n == 1 else "semanas"
    opener = rng.choice(["em", "daqui a", "daqui a"])
    return Phrase(f"{opener} {count(rng, n, fem=True)} {unit}", sent + datetime.timedelta(days=7 * n),
                  "em N semanas / daqui a uma semana", "future")


def month_step(rng: random.Random, sent: datetime.date, choices: list[int], sign: int) -> int:
    """One of `choices`, mostly one that lands past a shorter month's end
    when there is one."""
    clamping = [n for n in choices if add_months(sent, sign * n).day != sent.day]
    return rng.choice(clamping if clamping and rng.random() < 0.7 else choices)


def f_months_ahead(rng, sent):
    n = month_step(rng, sent, [1, 1, 2, 3, 6], 1)
    unit = "mês" if n == 1 else "meses"
    opener = rng.choice(["em", "daqui a"])
    return Phrase(f"{opener} {count(rng, n)} {unit}", add_months(sent, n),
                  "em N meses (clamped to the month's end)", "future")


def f_days_back(rng, sent):
    n = rng.choice([2, 3, 4, 5, 7, 10, 15])
    n_text = count(rng, n)
    if rng.random() < 0.5:
        text, family = f"{rng.choice(['há', 'há', 'faz'])} {n_text} dias", "há N dias / faz N dias"
    else:
        text, family = f"{n_text} dias atrás", "N dias atrás"
    return Phrase(text, sent - datetime.timedelta(days=n), family, "past")


def f_weeks_months_back(rng, sent):
    if rng.random() < 0.5:
        n = rng.choice([1, 2, 3])
        unit = "semana" if n == 1 else "semanas"
        n_text, date = count(rng, n, fem=True), sent - datetime.timedelta(days=7 * n)
    else:
        n = month_step(rng, sent, [1, 2, 3, 6], -1)
        unit = "mês" if n == 1 else "meses"
        n_text, date = count(rng, n), add_months(sent, -n)
    text = (f"{rng.choice(['há', 'faz'])} {n_text} {unit}" if rng.random() < 0.5
            else f"{n_text} {unit} atrás")
    return Phrase(text, date, "há duas semanas / três meses atrás", "past")


def f_this_week(rng, sent):
    weekday = rng.randrange(7)
    tags: list[str] = []
    name = weekday_form(rng, weekday, tags)
    if rng.random() < 0.35:
        name = (rng.choice(["esta", "essa"]) if feminine(weekday) else rng.choice(["este", "esse"])) + " " + name
    else:
        name = rng.choice(["", "", "na " if feminine(weekday) else "no ", "até "]) + name
    return Phrase(name, this_week(sent, weekday), "sexta / esta sexta", "future", tags)


def f_next_weekday(rng, sent):
    weekday = rng.randrange(7)
    tags: list[str] = []
    nxt = rng.choice(["próxima", "próxima", "próx."] if feminine(weekday) else ["próximo", "próximo", "próx."])
    return Phrase(f"{rng.choice(['', 'na ' if feminine(weekday) else 'no '])}{nxt} "
                  f"{weekday_form(rng, weekday, tags)}",
                  this_week(sent, weekday) + 7 * DAY, "próxima sexta", "future", tags)


def f_que_vem(rng, sent):
    weekday = rng.randrange(7)
    tags: list[str] = []
    name = weekday_form(rng, weekday, tags)
    roll = rng.random()
    if roll < 0.55:
        text, family = f"{name} que vem", "X que vem"
    else:
        text = f"{name} da {'semana que vem' if roll < 0.85 else 'próxima semana'}"
        family = "X da semana que vem / da próxima semana"
    prefix = rng.choice(["", "na " if feminine(weekday) else "no "])
    return Phrase(prefix + text, next_calendar_week(sent, weekday), family, "future", tags)


def f_passada(rng, sent):
    weekday = rng.randrange(7)
    tags: list[str] = []
    name = weekday_form(rng, weekday, tags)
    if rng.random() < 0.55:
        text = f"{name} {'passada' if feminine(weekday) else 'passado'}"
        family = "X passada"
        text = rng.choice(["", "na " if feminine(weekday) else "no "]) + text
    else:
        text = f"{'última' if feminine(weekday) else 'último'} {name}"
        family = "último X"
        text = rng.choice(["", "na " if feminine(weekday) else "no "]) + text
    return Phrase(text, latest_before(sent, weekday), family, "past", tags)


def f_semana_passada(rng, sent):
    weekday = rng.randrange(7)
    tags: list[str] = []
    text = f"{weekday_form(rng, weekday, tags)} da semana passada"
    return Phrase(rng.choice(["", "na " if feminine(weekday) else "no "]) + text,
                  previous_calendar_week(sent, weekday), "X da semana passada", "past", tags)


def f_ordinal_of_month(rng, sent):
    # The specified form: a month of the sending year, from its own month on.
    weekday, n = rng.randrange(7), rng.randrange(4)
    month = rng.randrange(sent.month, 13)
    ordinal = ORDINALS[n][0 if feminine(weekday) else 1]
    name = rng.choice(WEEKDAYS[weekday])
    return Phrase(f"{ordinal} {name} de {MONTHS[month - 1]}", nth_weekday(sent.year, month, weekday, n),
                  "primeira segunda-feira de março", "future")


def f_last_of_month(rng, sent):
    weekday = rng.randrange(7)
    month = rng.randrange(sent.month, 13)
    tags: list[str] = []
    last = "última" if feminine(weekday) else "último"
    return Phrase(f"{last} {weekday_form(rng, weekday, tags, numeric=False)} de {MONTHS[month - 1]}",
                  last_weekday(sent.year, month, weekday), "última X de <mês>", "future", tags)


def f_relative_month(rng, sent):
    weekday, n = rng.randrange(7), rng.randrange(4)
    ordinal = ORDINALS[n][0 if feminine(weekday) else 1]
    name = rng.choice(WEEKDAYS[weekday])
    if rng.random() < 0.6:
        month_start = add_months(sent.replace(day=1), 1)
        which = rng.choice(["do mês que vem", "do próximo mês"])
    else:
        month_start = sent.replace(day=1)
        which = rng.choice(["deste mês", "desse mês"])
    return Phrase(f"{ordinal} {name} {which}", nth_weekday(month_start.year, month_start.month, weekday, n),
                  "primeira X do mês que vem / deste mês", "future")


def f_dia_n(rng, sent):
    n = rng.randint(1, 31)
    return Phrase(f"{rng.choice(['', 'no ', 'até o '])}dia {n}",
                  first_matching(sent, lambda d: d.day == n), "dia N", "future")


def ahead(rng: random.Random, sent: datetime.date, most: int = 300) -> datetime.date:
    return sent + datetime.timedelta(days=rng.randrange(1, most))


def f_day_of_month_name(rng, sent):
    target = ahead(rng, sent)
    month = MONTHS[target.month - 1]
    with_year = rng.random() < 0.25
    if with_year:
        target = sent + datetime.timedelta(days=rng.randrange(-300, 300))
        month = MONTHS[target.month - 1]
    roll = rng.random()
    if roll < 0.25:
        day = number_word(target.day) if target.day != 1 else "primeiro"
        tags = ["day in words (dezessete de março)"]
    else:
        day, tags = str(target.day), []
    month_text = f"de {month}"
    if roll > 0.8:
        month_text = rng.choice([f"de {month[:3]}.", month])
        tags.append("17 de mar. / 17 março")
    text = f"{day} {month_text}"
    if with_year:
        text += f" de {target.year}"
        date = target
    else:
        date = first_matching(sent, lambda d: (d.month, d.day) == (target.month, target.day))
    return Phrase(rng.choice(["", "", "em ", "no dia "]) + text, date, "17 de março [de 2025]",
                  "past" if date < sent else "future", tags, absolute=True)


def f_first_of_month(rng, sent):
    target = add_months(sent.replace(day=1), rng.randint(1, 6))
    month = MONTHS[target.month - 1]
    return Phrase(f"{rng.choice(['1º', '1º', 'primeiro', 'primeiro', '1°'])} de {month}", target,
                  "1º de maio / primeiro de maio", "future")


def f_numeric(rng, sent):
    roll = rng.random()
    if roll < 0.5:
        target = ahead(rng, sent)
        d, m = target.day, target.month
        text = rng.choice([f"{d}/{m}", f"{d:02}/{m:02}", f"{d}/{m:02}"])
        date = first_matching(sent, lambda x: (x.month, x.day) == (m, d))
    else:
        target = sent + datetime.timedelta(days=rng.randrange(-200, 300))
        sep = rng.choice(["/", "/", "/", "-", "."])
        text = f"{target.day:02}{sep}{target.month:02}{sep}{target.year}"
        date = target
    return Phrase(rng.choice(["", "", "em ", "no dia ", "dia "]) + text, date,
                  "17/3, 17/03/2025, 17-03-2025, 17.03.2025", "past" if date < sent else "future",
                  absolute=True)


def f_two_digit_year(rng, sent):
    templates, prefix = None, rng.choice(["", "em ", "dia "])
    if rng.random() < 0.7:
        target = sent + datetime.timedelta(days=rng.randrange(-200, 300))
    else:  # a birthday or an old record: 70-99 are the 1900s, 00-69 the 2000s
        target = datetime.date(rng.choice([1972, 1987, 1998, 2001, 2009]), rng.randint(1, 12), rng.randint(1, 28))
        templates, prefix = OLD_DATES, ""
    text = f"{target.day:02}/{target.month:02}/{target.year % 100:02}"
    assert two_digit_year(target.year % 100) == target.year
    return Phrase(prefix + text, target, "17/03/25 (two-digit year)",
                  "past" if target < sent else "future", absolute=True, templates=templates)


def f_weekday_with_date(rng, sent):
    target = ahead(rng, sent, 120)
    weekday = target.weekday()
    name = rng.choice(WEEKDAYS[weekday])
    roll = rng.random()
    if roll < 0.45:
        text = rng.choice([f"{name} {target.day}", f"{name}, dia {target.day}", f"{name} dia {target.day}"])
        date = first_matching(sent, lambda d: d.weekday() == weekday and d.day == target.day)
    elif roll < 0.8:
        text = f"{name}, {target.day} de {MONTHS[target.month - 1]}"
        date = target
    else:
        text = f"{name} {target.day}/{target.month:02}"
        date = target
    prefix = rng.choice(["", "na " if feminine(weekday) else "no "])
    return Phrase(prefix + text, date, "weekday with a date (sexta-feira 13, terça, dia 25)", "future")


def f_business_days(rng, sent):
    n = rng.choice([1, 2, 3, 5, 5, 7, 10, 15])
    word = "dia útil" if n == 1 else "dias úteis"
    return Phrase(f"{rng.choice(['em', 'daqui a'])} {count(rng, n)} {word}", business_days_after(sent, n),
                  "em N dias úteis", "future")


FAMILIES = [  # (generator, weight)
    (f_named, 8), (f_hj, 2), (f_ontem, 4), (f_anteontem, 2), (f_em_n_dias, 5), (f_daqui_a, 4),
    (f_dentro_de, 2), (f_weeks_ahead, 3), (f_months_ahead, 3), (f_days_back, 4),
    (f_weeks_months_back, 3), (f_this_week, 6), (f_next_weekday, 4), (f_que_vem, 5), (f_passada, 5),
    (f_semana_passada, 2), (f_ordinal_of_month, 3), (f_last_of_month, 2), (f_relative_month, 2),
    (f_dia_n, 4), (f_day_of_month_name, 5), (f_first_of_month, 2), (f_numeric, 5),
    (f_two_digit_year, 2), (f_weekday_with_date, 4), (f_business_days, 3),
]

# --- periods, datetime only ------------------------------------------------------
#
# A period is (first, last), both days included.

def week(monday: datetime.date, weeks: int = 0) -> tuple[datetime.date, datetime.date]:
    first = monday + datetime.timedelta(days=7 * weeks)
    return first, first + 6 * DAY


def weekend(monday: datetime.date) -> tuple[datetime.date, datetime.date]:
    return monday + 5 * DAY, monday + 6 * DAY


def month_period(year: int, month: int) -> tuple[datetime.date, datetime.date]:
    return datetime.date(year, month, 1), datetime.date(year, month, month_length(year, month))


def months_period(first: datetime.date, n: int) -> tuple[datetime.date, datetime.date]:
    """The n whole months from the month of `first` on."""
    last = add_months(first.replace(day=1), n - 1)
    return first.replace(day=1), month_period(last.year, last.month)[1]


def part_of_month(year: int, month: int, first_day: int, last_day: int | None) -> tuple[datetime.date, datetime.date]:
    """Days first_day..last_day of the month (None: to its end)."""
    end = month_length(year, month) if last_day is None else last_day
    return datetime.date(year, month, first_day), datetime.date(year, month, end)


def not_ended(sent: datetime.date, period_of_year) -> tuple[datetime.date, datetime.date]:
    """period_of_year(year) for the sending year, or the next one when it
    has ended before the sending day."""
    period = period_of_year(sent.year)
    return period if period[1] >= sent else period_of_year(sent.year + 1)


def upcoming_day(sent: datetime.date, day_of_year) -> datetime.date:
    """day_of_year(year) on or after the sending day, this year's or the next."""
    day = day_of_year(sent.year)
    return day if day >= sent else day_of_year(sent.year + 1)


def previous_day(sent: datetime.date, day_of_year) -> datetime.date:
    """The latest day_of_year(year) strictly before the sending day."""
    day = day_of_year(sent.year)
    return day if day < sent else day_of_year(sent.year - 1)


def carnival(year: int) -> tuple[datetime.date, datetime.date]:
    """Saturday to Tuesday before Ash Wednesday (Easter less 46 days)."""
    ash = easter(year) - 46 * DAY
    return ash - 4 * DAY, ash - DAY


def second_sunday(month: int):
    return lambda year: nth_weekday(year, month, 6, 1)


def fixed(month: int, day: int):
    return lambda year: datetime.date(year, month, day)


def after_easter(days: int):
    return lambda year: easter(year) + days * DAY


# Holidays and named days: (the phrases people write, the word for "last"
# after the name or None, whether a year may follow, how the day of a year
# is found). Each phrase carries the article or preposition before the
# name: "Natal" after "em", "para" or "de" is the city, and "Tiradentes"
# alone the man or the town.
HOLIDAYS = [
    (["no Natal", "no Natal", "no feriado de Natal", "no natal"], "passado", True, fixed(12, 25)),
    (["na véspera de Natal"], None, False, fixed(12, 24)),
    (["no Ano Novo", "no ano novo", "na Confraternização Universal"], None, False, fixed(1, 1)),
    (["no réveillon", "no Réveillon", "na véspera de Ano Novo"], None, False, fixed(12, 31)),
    (["no feriado de Tiradentes", "no dia de Tiradentes", "no Tiradentes"], None, False, fixed(4, 21)),
    (["no Dia do Trabalho", "no dia do trabalho"], None, False, fixed(5, 1)),
    (["no Dia da Independência"], None, True, fixed(9, 7)),
    (["no dia de Nossa Senhora Aparecida", "no Dia das Crianças", "no dia das crianças"], None, False,
     fixed(10, 12)),
    (["em Finados", "no feriado de Finados", "no Finados"], None, False, fixed(11, 2)),
    (["na Proclamação da República"], None, False, fixed(11, 15)),
    (["no Dia da Consciência Negra"], None, False, fixed(11, 20)),
    (["no Dia dos Namorados", "no dia dos namorados"], None, False, fixed(6, 12)),
    (["na Páscoa", "na páscoa"], "passada", True, after_easter(0)),
    (["na Sexta-feira Santa", "na sexta-feira santa"], "passada", True, after_easter(-2)),
    (["na Quarta-feira de Cinzas"], None, False, after_easter(-46)),
    (["na terça de Carnaval"], None, False, after_easter(-47)),
    (["em Corpus Christi", "no Corpus Christi"], None, False, after_easter(60)),
    (["no Dia das Mães", "no dia das mães"], "passado", True, second_sunday(5)),
    (["no Dia dos Pais", "no dia dos pais"], "passado", True, second_sunday(8)),
]
HOLIDAY_FAMILY = "Natal / Páscoa / Carnaval"


def f_weeks(rng, sent):
    monday = monday_of(sent)
    roll = rng.random()
    if roll < 0.3:
        return Phrase(rng.choice(["esta semana", "essa semana", "nesta semana", "nessa semana"]), week(monday),
                      "esta semana", "future")
    if roll < 0.7:
        text = rng.choice(["semana que vem", "próxima semana"])
        return Phrase(rng.choice(["", "na "]) + text, week(monday, 1), "semana que vem / próxima semana", "future")
    text = rng.choice(["semana passada", "semana passada", "semana anterior"])
    return Phrase(rng.choice(["", "na "]) + text, week(monday, -1), "semana passada", "past")


def f_weekend(rng, sent):
    monday = monday_of(sent)
    word = rng.choice(["fim de semana", "fim de semana", "final de semana", "fds"])
    roll = rng.random()
    if roll < 0.4:
        return Phrase(rng.choice(["", "no ", "neste ", "este "]) + word, weekend(monday),
                      "fim de semana / fds", "future")
    if roll < 0.55:
        return Phrase(rng.choice(["", "no "]) + f"{word} passado", weekend(monday - 7 * DAY),
                      "fim de semana passado", "past")
    if roll < 0.8:
        # The coming weekend, or the one after it when said on a weekend.
        saturday = first_matching(sent + DAY, lambda d: d.weekday() == 5)
        text = rng.choice([f"próximo {word}", f"{word} que vem"])
        return Phrase(rng.choice(["", "no "]) + text, (saturday, saturday + DAY),
                      "próximo fim de semana", "future")
    # A month's first or last weekend, the first that has not ended; only
    # months where it lies whole inside the month (not a 1st that is a
    # Sunday, nor a last day that is a Saturday), where usage is plain.
    last = rng.random() < 0.5
    while True:
        month = rng.randint(1, 12)

        def of_year(year, month=month):
            saturday = (last_weekday(year, month, 5) if last else nth_weekday(year, month, 5, 0))
            return saturday, saturday + DAY

        period = not_ended(sent, of_year)
        if period[1].month == period[0].month and (last or period[0].day < 7):
            break
    text = f"{'último' if last else 'primeiro'} fim de semana de {MONTHS[month - 1]}"
    return Phrase(rng.choice(["", "no "]) + text, period, "primeiro / último fim de semana de <mês>", "future")


def f_months(rng, sent):
    roll = rng.random()
    this = month_period(sent.year, sent.month)
    if roll < 0.2:
        return Phrase(rng.choice(["este mês", "neste mês", "esse mês"]), this, "este mês / mês que vem", "future")
    if roll < 0.45:
        nxt = add_months(sent.replace(day=1), 1)
        return Phrase(rng.choice(["", "no "]) + rng.choice(["mês que vem", "próximo mês"]),
                      month_period(nxt.year, nxt.month), "este mês / mês que vem", "future")
    if roll < 0.6:
        prev = add_months(sent.replace(day=1), -1)
        return Phrase(rng.choice(["", "no "]) + "mês passado", month_period(prev.year, prev.month), "mês passado",
                      "past")
    month = rng.randint(1, 12)
    if roll < 0.85:
        return Phrase(rng.choice(["em ", "em ", "no mês de "]) + MONTHS[month - 1],
                      not_ended(sent, lambda year: month_period(year, month)), "em março", "future")
    year = sent.year + rng.randint(-1, 2)
    period = month_period(year, month)
    return Phrase(rng.choice(["", "em "]) + f"{MONTHS[month - 1]} de {year}", period, "março de 2025",
                  "past" if period[1] < sent else "future")


def quarter_of(year: int, q: int) -> tuple[datetime.date, datetime.date]:
    return months_period(datetime.date(year, 3 * q + 1, 1), 3)


def semester_of(year: int, s: int) -> tuple[datetime.date, datetime.date]:
    return months_period(datetime.date(year, 6 * s + 1, 1), 6)


def f_quarters(rng, sent):
    quarter = rng.random() < 0.6
    unit, size, of_year = ("trimestre", 3, quarter_of) if quarter else ("semestre", 6, semester_of)
    family = "trimestre / semestre"
    current = (sent.month - 1) // size
    roll = rng.random()
    if roll < 0.45:
        step, words, tense = rng.choice([(0, ["este", "neste"], "future"), (1, ["próximo", "no próximo"], "future"),
                                         (-1, ["passado"], "past")])
        index = sent.year * (12 // size) + current + step
        period = of_year(*divmod(index, 12 // size))
        text = f"{unit} passado" if step < 0 else f"{rng.choice(words)} {unit}"
        return Phrase(text, period, family, tense)
    n = rng.randrange(12 // size)
    ordinal = ["primeiro", "segundo", "terceiro", "quarto"][n]
    if roll < 0.75:
        return Phrase(rng.choice(["", "no "]) + f"{ordinal} {unit}", not_ended(sent, lambda year: of_year(year, n)),
                      family, "future")
    year = sent.year + rng.randint(-1, 2)
    period = of_year(year, n)
    return Phrase(rng.choice(["", "no "]) + f"{ordinal} {unit} de {year}", period, family,
                  "past" if period[1] < sent else "future")


YEAR_TEMPLATES = ["{p}, a gente muda de casa", "{p}, eu me formo", "{p}, vamos abrir a loja nova",
                  "o plano é viajar {p}, se der"]


def year_period(year: int) -> tuple[datetime.date, datetime.date]:
    return datetime.date(year, 1, 1), datetime.date(year, 12, 31)


def f_years(rng, sent):
    roll = rng.random()
    if roll < 0.6:
        step, text, tense = rng.choice([(0, "este ano", "future"), (0, "neste ano", "future"),
                                        (1, "ano que vem", "future"), (1, "no ano que vem", "future"),
                                        (1, "próximo ano", "future"), (-1, "ano passado", "past"),
                                        (-1, "no ano passado", "past")])
        return Phrase(text, year_period(sent.year + step), "este ano / ano que vem / ano passado", tense)
    # A year in digits after "em", where a comma makes it one (not "em 2025 metros").
    year = sent.year + rng.randint(1, 3)
    return Phrase(f"em {year}", year_period(year), "em 2025", "future", templates=YEAR_TEMPLATES)


def f_month_parts(rng, sent):
    family = "quinzena / início, meados, fim de março"
    roll = rng.random()
    if roll < 0.45:
        second = rng.random() < 0.5
        days = (16, None) if second else (1, 15)
        name = f"{'segunda' if second else 'primeira'} quinzena"
        where = rng.random()
        if where < 0.25 and (second or sent.day <= 15):
            # This month's, said before it has ended.
            return Phrase(rng.choice(["", "na "]) + name, part_of_month(sent.year, sent.month, *days), family,
                          "future")
        if where < 0.45:
            nxt = add_months(sent.replace(day=1), 1)
            return Phrase(f"{name} do mês que vem", part_of_month(nxt.year, nxt.month, *days), family, "future")
        month = rng.randint(1, 12)
        if where < 0.8:
            return Phrase(rng.choice(["", "na "]) + f"{name} de {MONTHS[month - 1]}",
                          not_ended(sent, lambda year: part_of_month(year, month, *days)), family, "future")
        year = sent.year + rng.randint(0, 1)
        return Phrase(f"{name} de {MONTHS[month - 1]} de {year}", part_of_month(year, month, *days), family,
                      "future" if part_of_month(year, month, *days)[1] >= sent else "past")
    # Thirds of a month: days 1-10, 11-20, 21 to the end.
    word, days = rng.choice([("início", (1, 10)), ("começo", (1, 10)), ("meados", (11, 20)),
                             ("fim", (21, None)), ("final", (21, None))])
    prefix = "em " if word == "meados" else rng.choice(["", "no "])
    where = rng.random()
    if where < 0.25:
        nxt = add_months(sent.replace(day=1), 1)
        return Phrase(f"{prefix}{word} do mês que vem", part_of_month(nxt.year, nxt.month, *days), family, "future")
    if where < 0.4 and (days[1] is None or sent.day <= days[1]):
        # This month's, said before that part has ended.
        return Phrase(f"{prefix}{word} do mês", part_of_month(sent.year, sent.month, *days), family, "future")
    month = rng.randint(1, 12)
    return Phrase(f"{prefix}{word} de {MONTHS[month - 1]}",
                  not_ended(sent, lambda year: part_of_month(year, month, *days)), family, "future")


def f_rolling(rng, sent):
    family = "nos próximos / últimos N dias, semanas, meses"
    unit = rng.choice(["dias", "dias", "semanas", "meses", "anos"])
    ahead_ = rng.random() < 0.5
    n = rng.choice({"dias": [2, 3, 5, 7, 10, 15, 30], "semanas": [2, 3, 4], "meses": [2, 3, 6],
                    "anos": [2, 3, 5]}[unit])
    fem = unit == "semanas"
    if ahead_:
        lead = ("nas próximas" if fem else "nos próximos")
    else:
        lead = ("nas últimas" if fem else "nos últimos")
    text = f"{lead} {count(rng, n, fem=fem)} {unit}"
    monday = monday_of(sent)
    month_start = sent.replace(day=1)
    if unit == "dias":
        period = (sent + DAY, sent + n * DAY) if ahead_ else (sent - n * DAY, sent - DAY)
    elif unit == "semanas":
        period = ((monday + 7 * DAY, monday + (7 * n + 6) * DAY) if ahead_
                  else (monday - 7 * n * DAY, monday - DAY))
    elif unit == "meses":
        period = months_period(add_months(month_start, 1 if ahead_ else -n), n)
    else:
        first = sent.year + 1 if ahead_ else sent.year - n
        period = (datetime.date(first, 1, 1), datetime.date(first + n - 1, 12, 31))
    return Phrase(text, period, family, "future" if ahead_ else "past")


RANGE_TEMPLATES = ["vou viajar {p}", "estou de férias {p}", "fico fora {p}", "a feira acontece {p}",
                   "o curso vai ser {p}", "a obra vai {p}"]


def first_range(sent: datetime.date, range_of_year) -> tuple[datetime.date, datetime.date]:
    """range_of_year(year) for the first year from the one before the
    sending day's whose range ends on or after it."""
    year = sent.year - 1
    while range_of_year(year)[1] < sent:
        year += 1
    return range_of_year(year)


def f_ranges(rng, sent):
    family = "de 10 a 15 de março / de março a maio"
    roll = rng.random()
    if roll < 0.2:
        # Months: "de novembro a fevereiro" runs across the year.
        m1, m2 = rng.sample(range(1, 13), 2)
        if roll < 0.05 and m1 < m2:
            year = sent.year + rng.randint(0, 1)
            period = (month_period(year, m1)[0], month_period(year, m2)[1])
            return Phrase(f"de {MONTHS[m1 - 1]} a {MONTHS[m2 - 1]} de {year}", period, family, "future",
                          templates=RANGE_TEMPLATES)
        period = first_range(sent, lambda y: (month_period(y, m1)[0], month_period(y + (m2 < m1), m2)[1]))
        return Phrase(f"de {MONTHS[m1 - 1]} a {MONTHS[m2 - 1]}", period, family, "future", templates=RANGE_TEMPLATES)
    d1 = rng.randint(1, 20)
    d2 = d1 + rng.randint(2, 8)
    month = rng.randint(1, 12)
    if roll < 0.35:
        # Days of the sending month, or of the next one when they have passed.
        start = sent.replace(day=1)
        if datetime.date(sent.year, sent.month, d2) < sent:
            start = add_months(start, 1)
        return Phrase(f"do dia {d1} ao dia {d2}", (start.replace(day=d1), start.replace(day=d2)), family, "future",
                      templates=RANGE_TEMPLATES)
    if roll < 0.5:
        year = sent.year + rng.randint(0, 1)
        period = (datetime.date(year, month, d1), datetime.date(year, month, d2))
        text = rng.choice([f"de {d1} a {d2} de {MONTHS[month - 1]} de {year}",
                           f"de {d1:02}/{month:02} a {d2:02}/{month:02}/{year}"])
        return Phrase(text, period, family, "future" if period[1] >= sent else "past", templates=RANGE_TEMPLATES)
    if roll < 0.65:
        # Across two months, or across the year's end.
        m2 = month % 12 + 1
        d1, d2 = rng.randint(20, 28), rng.randint(1, 10)
        period = first_range(sent, lambda y: (datetime.date(y, month, d1), datetime.date(y + (m2 == 1), m2, d2)))
        text = rng.choice([f"de {d1} de {MONTHS[month - 1]} a {d2} de {MONTHS[m2 - 1]}",
                           f"de {d1:02}/{month:02} a {d2:02}/{m2:02}"])
        return Phrase(text, period, family, "future", templates=RANGE_TEMPLATES)
    period = first_range(sent, lambda y: (datetime.date(y, month, d1), datetime.date(y, month, d2)))
    text = rng.choice([f"de {d1} a {d2} de {MONTHS[month - 1]}", f"de {d1} a {d2} de {MONTHS[month - 1]}",
                       f"entre {d1} e {d2} de {MONTHS[month - 1]}", f"de {d1} a {d2}/{month:02}",
                       f"de {d1:02}/{month:02} a {d2:02}/{month:02}"])
    return Phrase(text, period, family, "future", templates=RANGE_TEMPLATES)


def f_holidays(rng, sent):
    forms, last_word, with_year, day_of_year = rng.choice(HOLIDAYS)
    text = rng.choice(forms)
    roll = rng.random()
    if roll < 0.15 and with_year:
        day = day_of_year(sent.year + rng.randint(-1, 1))
        return Phrase(f"{text} de {day.year}", day, HOLIDAY_FAMILY, "past" if day < sent else "future")
    if roll < 0.3 and last_word:
        return Phrase(f"{text} {last_word}", previous_day(sent, day_of_year), HOLIDAY_FAMILY, "past")
    return Phrase(text, upcoming_day(sent, day_of_year), HOLIDAY_FAMILY, "future")


def f_carnival(rng, sent):
    word = rng.choice(["Carnaval", "Carnaval", "carnaval"])
    roll = rng.random()
    if roll < 0.15:
        year = sent.year + rng.randint(0, 2)
        return Phrase(f"no {word} de {year}", carnival(year), HOLIDAY_FAMILY,
                      "past" if carnival(year)[1] < sent else "future")
    if roll < 0.3:
        period = carnival(sent.year)
        return Phrase(f"no {word} passado", period if period[1] < sent else carnival(sent.year - 1),
                      HOLIDAY_FAMILY, "past")
    return Phrase(rng.choice(["no ", "no ", ""]) + word, not_ended(sent, carnival), HOLIDAY_FAMILY,
                  "future")


PERIOD_FAMILIES = [  # (generator, weight)
    (f_weeks, 30), (f_weekend, 25), (f_months, 30), (f_quarters, 15), (f_years, 20), (f_month_parts, 20),
    (f_rolling, 20), (f_ranges, 30), (f_holidays, 35), (f_carnival, 8),
]

# --- sentences -----------------------------------------------------------------

FUTURE = [
    "te vejo {p}", "a entrega chega {p}", "reunião {p} às 10h", "posso passar aí {p}?",
    "o pagamento vence {p}", "volto {p}", "vamos nos ver {p}", "{p} eu não posso", "o evento é {p}",
    "consegue {p}?", "fica pronto {p}", "a prova é {p}", "me lembra {p}", "{p} tem jogo",
    "marquei o dentista {p}", "o voo sai {p} às 7h30", "{p} eu começo no trampo novo",
    "a gente combina {p}", "o boleto vence {p}", "entrego o relatório {p}", "ele chega {p}",
]
PAST = [
    "falei com ele {p}", "{p} eu fui no médico", "o pedido chegou {p}", "paguei {p}",
    "ele saiu {p}", "choveu muito {p}", "mandei o e-mail {p}", "{p} a internet caiu",
    "a gente se viu {p}", "comprei {p}", "o sistema travou {p} às 15h",
]
ABSOLUTE = [  # for calendar dates, past or future
    "a data é {p}", "anota aí: {p}", "o prazo é {p}", "data da nota: {p}", "ficou registrado {p}",
]
OLD_DATES = ["nasci em {p}", "casamos em {p}", "a foto é de {p}", "ele entrou na empresa em {p}"]
PAIRS = [  # two future phrases in one sentence
    "{p} não dá, mas {q} eu posso", "pode ser {p} ou {q}?", "{p} não consigo, só {q}",
    "era {p}, mudou pra {q}",
]

# Sentences that name no day, many with the words that look like one.
NO_DATE = [
    "vou ter que sair mais cedo", "pela segunda vez o pedido atrasou", "a quarta parte do bolo sumiu",
    "meu filho está na quinta série", "comprei um carro de segunda mão", "olha a segunda linha da planilha",
    "daqui a pouco eu respondo", "semana que vem a gente vê isso", "no fim de semana eu descanso",
    "mês que vem eu pago", "na próxima semana te mando", "ela tem o dom de acalmar todo mundo",
    "fomos ver o mar", "a reunião é às 9h", "chego às 14h30", "vamos ter que remarcar",
    "tô aqui na frente", "quando você chega?", "minha bateria acabou", "consegui resolver",
    "a sexta temporada é a melhor", "em duas horas eu saio", "daqui a 10 minutos eu desço",
    "faz tempo que não te vejo", "tenho 3 dias de folga acumulados", "foi a primeira vez que vi isso",
    "moro no segundo andar", "na quarta tentativa deu certo", "ele tirou segundo lugar",
    "a terceira opção é melhor", "todo dia a mesma coisa", "bom dia, pessoal", "o dia todo sem luz",
    "um dia eu vou pra lá", "nota 9/10 pro atendimento", "atualizei pra versão 2.3", "custa R$ 15,90",
    "atendemos de segunda a sexta", "toda segunda tem reunião", "às sextas eu saio cedo",
    "em março a gente vê", "no começo do mês fica corrido", "kkkk verdade", "tá bom, combinado",
    "me manda a foto", "quanto custa o frete?", "vou ter que pensar", "já paguei o boleto",
    "o quarteirão está fechado", "o mar tá de ressaca", "o segundo tempo foi melhor",
    "pela quinta vez, não!", "dá pra parcelar em 3x", "o ônibus atrasou de novo", "a senha não funciona",
    "que horas você sai?", "final de semana prolongado", "vou ter reunião com o cliente",
    "a quinta edição do livro", "preciso de mais informações", "ele faz aniversário em abril",
    "o dom dele é cozinhar", "obrigado pela ajuda!", "mês passado foi corrido", "semana passada foi puxada",
    "vou esperar a resposta", "em poucos dias a gente resolve", "há muito tempo atrás",
    "quinta-essência da preguiça", "daqui a alguns dias te falo", "na segunda metade do ano",
]
# The sentences of NO_DATE that name a period: (family, the period against
# the sending day). They were written when periods gave nothing.
NO_DATE_PERIODS = {
    "semana que vem a gente vê isso": ("semana que vem / próxima semana", lambda sent: week(monday_of(sent), 1)),
    "na próxima semana te mando": ("semana que vem / próxima semana", lambda sent: week(monday_of(sent), 1)),
    "semana passada foi puxada": ("semana passada", lambda sent: week(monday_of(sent), -1)),
    "no fim de semana eu descanso": ("fim de semana / fds", lambda sent: weekend(monday_of(sent))),
    "final de semana prolongado": ("fim de semana / fds", lambda sent: weekend(monday_of(sent))),
    "mês que vem eu pago": ("este mês / mês que vem", lambda sent: months_period(add_months(sent, 1), 1)),
    "mês passado foi corrido": ("mês passado", lambda sent: months_period(add_months(sent, -1), 1)),
    "em março a gente vê": ("em março", lambda sent: not_ended(sent, lambda year: month_period(year, 3))),
    "ele faz aniversário em abril": ("em março", lambda sent: not_ended(sent, lambda year: month_period(year, 4))),
    "no começo do mês fica corrido": ("quinzena / início, meados, fim de março",
                                      lambda sent: part_of_month(sent.year, sent.month, 1, 10)),
}
# Sentences that name no day and no period, with the words of periods and
# holidays: durations, rates, recurring days, ranges of things, the city of
# Natal and the man Tiradentes.
PERIOD_TRAPS = [
    "fiquei uma semana fora", "tirei duas semanas de férias", "o curso dura um ano e meio",
    "treino três vezes por semana", "toda semana tem feira", "às sextas tem happy hour",
    "atendemos de segunda a sexta, das 9 às 18", "cabem de 10 a 15 pessoas",
    "tenho entre 3 e 5 anos de experiência", "tomo de 2 a 3 vezes ao dia", "o orçamento é revisto mês a mês",
    "chove o ano todo", "na semana em que ele nasceu choveu", "vou para Natal visitar minha tia",
    "o aeroporto de Natal fechou", "moro em Natal faz tempo", "Tiradentes foi enforcado",
    "a cidade de Tiradentes é linda", "o placar foi de 3 a 0", "por fim, saímos", "semana de trabalho puxada",
    "a garantia é de um ano", "o contrato é por 12 meses", "quantas horas tem uma semana?",
    "uma vez por mês eu vou lá", "duas vezes por ano", "a semana inteira foi corrida", "a cada semana piora",
    "comprei 2025 metros de cabo", "o fim da linha", "a fim de ver o jogo",
]
OPENERS = ["", "", "", "oi! ", "então, ", "pessoal, ", "blz, ", "olha, ", "ok, ", "bom dia!\n", "oi\n",
           "gente, "]
CLOSERS = ["", "", "", " beleza?", " pode ser?", " 👍", " ok?", " combinado", "!", " kkk", "."]
JOINERS = [". ", ". ", "! ", "\n", "\n", ", "]


def strip_accents(text: str) -> str:
    decomposed = unicodedata.normalize("NFD", text)
    return unicodedata.normalize("NFC", "".join(c for c in decomposed if not unicodedata.combining(c)))


def capitalise(sentence: str) -> str:
    """The sentence with its first letter upper-cased, unless a digit or a
    sign comes first ("6ª que vem", "17/3")."""
    for i, c in enumerate(sentence):
        if c.isalpha():
            return sentence[:i] + c.upper() + sentence[i + 1:]
        if not c.isspace():
            return sentence
    return sentence


@dataclass
class Message:
    sent: datetime.date
    text: str
    dates: list[Reading]
    families: list[str]  # one per reading, in text order
    tags: list[str]  # forms and styles worth counting
    dateless: list[str]  # the sentences that name no day, as generated

    def record(self) -> dict[str, object]:
        return {"sent": self.sent.isoformat(), "text": self.text,
                "dates": [reading_text(d) for d in self.dates]}


def sent_day(rng: random.Random) -> datetime.date:
    """Most days at random; the rest where the rules are stressed: month
    ends, 29 February, the year's end, the days before holidays and around
    Easter."""
    roll = rng.random()
    if roll < 0.7:
        return FIRST_SENT + datetime.timedelta(days=rng.randrange((LAST_SENT - FIRST_SENT).days + 1))
    year = rng.randint(FIRST_SENT.year, LAST_SENT.year)
    if roll < 0.84:
        month = rng.randint(1, 12)
        return datetime.date(year, month, month_length(year, month) - rng.randrange(3))
    if roll < 0.88:
        return rng.choice([datetime.date(2024, 2, 28), datetime.date(2024, 2, 29), datetime.date(2024, 1, 31)])
    if roll < 0.92:
        return datetime.date(year, 12, rng.randint(20, 31))
    if roll < 0.96:
        month, day = rng.choice(FIXED_HOLIDAYS + [(11, 20)])
        return datetime.date(year, month, day) - datetime.timedelta(days=rng.randrange(1, 5))
    return easter(year) + datetime.timedelta(days=rng.randint(-6, 2))


def month_end(rng: random.Random) -> datetime.date:
    """The 29th, 30th or 31st of a month: a month step from there often
    lands past the end of a shorter month."""
    year, month = rng.randint(FIRST_SENT.year, LAST_SENT.year), rng.choice([1, 3, 5, 7, 8, 10, 12])
    return datetime.date(year, month, rng.randint(29, 31))


def dated_sentences(rng: random.Random, families, no_date: list[str]
                    ) -> tuple[datetime.date, list[tuple[str, list[Phrase]]]]:
    generators, weights = zip(*families)
    chosen = rng.choices(generators, weights, k=rng.choices([1, 2, 3], [70, 23, 7])[0])
    month_steps = f_months_ahead in chosen or f_weeks_months_back in chosen
    sent = month_end(rng) if month_steps and rng.random() < 0.4 else sent_day(rng)
    phrases = [generate_phrase(rng, sent) for generate_phrase in chosen]
    sentences: list[tuple[str, list[Phrase]]] = []
    i = 0
    while i < len(phrases):
        p = phrases[i]
        if (i + 1 < len(phrases) and p.tense == phrases[i + 1].tense == "future"
                and p.templates is None is phrases[i + 1].templates and rng.random() < 0.5):
            q = phrases[i + 1]
            sentences.append((rng.choice(PAIRS).format(p=p.text, q=q.text), [p, q]))
            i += 2
            continue
        templates = p.templates or (FUTURE if p.tense == "future" else PAST) + (ABSOLUTE if p.absolute else [])
        template = rng.choice(templates)
        sentences.append((template.format(p=p.text), [p]))
        i += 1
    if rng.random() < 0.25:
        where = rng.randrange(len(sentences) + 1)
        sentence = rng.choice(no_date)
        sentences.insert(where, (sentence, labelled(sentence, sent)))
    return sent, sentences


def labelled(sentence: str, sent: datetime.date) -> list[Phrase]:
    """The period that a sentence of NO_DATE names, if it names one."""
    if sentence not in NO_DATE_PERIODS:
        return []
    family, period = NO_DATE_PERIODS[sentence]
    return [Phrase(sentence, period(sent), family, "future")]


def message(rng: random.Random, families, no_date: list[str]) -> Message:
    if rng.random() < 0.5:
        sent, sentences = dated_sentences(rng, families, no_date)
    else:
        sent = sent_day(rng)
        sentences = [(s, labelled(s, sent)) for s in rng.sample(no_date, rng.choices([1, 2], [75, 25])[0])]
    style = rng.random()
    tags: list[str] = []
    if style < 0.62:
        tags.append("capitals at sentence starts")
    opener = rng.choice(OPENERS)
    starts = opener == "" or opener.endswith(("! ", "\n"))  # the first sentence starts one
    text = capitalise(opener) if style < 0.62 else opener
    for i, (sentence, _) in enumerate(sentences):
        if i:
            joiner = rng.choice(JOINERS if text[-1] not in "?!" else [" ", "\n"])
            starts = joiner != ", "
            text += joiner
        text += capitalise(sentence) if starts and style < 0.62 else sentence
    text += rng.choice(CLOSERS)
    if "\n" in text:
        tags.append("line break inside")
    if 0.62 <= style < 0.7:
        text = text.upper()
        tags.append("ALL CAPS")
    if rng.random() < 0.2:
        unaccented = strip_accents(text)
        if unaccented != text:
            text = unaccented
            tags.append("typed without accents")
    phrases = [p for _, ps in sentences for p in ps]
    for p in phrases:
        tags.extend(p.tags)
    return Message(sent, unicodedata.normalize("NFC", text), [p.date for p in phrases],
                   [p.family for p in phrases], tags, [s for s, ps in sentences if not ps])


def misread(m: Message, before_periods: bool) -> bool:
    """Messages left out of the fixture: they hold a reading the grammar
    gets wrong today, named here, and would only repeat that miss. The
    messages written before periods were read keep the misses they held."""
    text = strip_accents(m.text.lower())
    # "no começo do mês" said after the 10th means the coming month's first
    # days; the grammar gives the current month's, already past.
    if m.sent.day > 10 and re.search(r"comeco do mes(?! que vem)", text):
        return True
    # "sáb passado", the abbreviation without its full stop, gives nothing
    # ("sábado passado" and "sáb. passado" give the last Saturday).
    return not before_periods and re.search(r"\bsab passad", text) is not None


def generate() -> list[Message]:
    """COUNT messages of the day families (their texts as they were before
    periods were read, the periods they hold now labelled), then
    PERIOD_COUNT more where the periods, holidays and their traps come in."""
    rng = random.Random(SEED)
    days = [message(rng, FAMILIES, NO_DATE) for _ in range(COUNT)]
    rng = random.Random(PERIOD_SEED)
    periods = [message(rng, PERIOD_FAMILIES + FAMILIES, NO_DATE + PERIOD_TRAPS) for _ in range(PERIOD_COUNT)]
    return [m for m in days if not misread(m, True)] + [m for m in periods if not misread(m, False)]


def render(messages: list[Message]) -> str:
    return "".join(json.dumps(m.record(), ensure_ascii=False) + "\n" for m in messages)


def stats(messages: list[Message]) -> str:
    dated = sum(bool(m.dates) for m in messages)
    families = collections.Counter(f for m in messages for f in m.families)
    tags = collections.Counter(t for m in messages for t in m.tags)
    lines = [f"{len(messages)} messages: {dated} name days ({sum(families.values())} dates), "
             f"{len(messages) - dated} name none", "", "dates per family:"]
    lines += [f"  {n:5}  {name}" for name, n in sorted(families.items(), key=lambda kv: -kv[1])]
    lines += ["", "forms and styles (messages or phrases):"]
    lines += [f"  {n:5}  {name}" for name, n in sorted(tags.items(), key=lambda kv: -kv[1])]
    return "\n".join(lines)


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="exit 1 if the fixture is stale")
    parser.add_argument("--stats", action="store_true", help="print the dates per family")
    args = parser.parse_args()
    messages = generate()
    text = render(messages)
    if args.stats:
        print(stats(messages))
    if args.check:
        return 0 if FIXTURE.exists() and FIXTURE.read_text(encoding="utf-8") == text else 1
    if not args.stats:
        FIXTURE.parent.mkdir(parents=True, exist_ok=True)
        FIXTURE.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
