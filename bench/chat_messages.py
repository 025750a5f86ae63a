"""Generates tests/fixtures/chat_messages.jsonl: chat-like messages with the
days they name.

Each line is one message as a text pipeline would see it (lower-cased, NFC),
the date it was sent, and the dates a reader takes from it against that
date, in text order:

    {"sent": "2024-03-15", "text": "te vejo amanhã", "dates": ["2024-03-16"]}

About half of the messages name no day at all; many of those hold words that
contain a day's short form ("aqui", "quando", "bateria", "consegui") or
phrases that look like one ("daqui a pouco", "vou ter que"). The expected
dates are worked out here with datetime alone, not with datafala, so the
fixture measures it.

    python3 bench/chat_messages.py            # rewrite the fixture
    python3 bench/chat_messages.py --check    # exit 1 if it is stale
"""

from __future__ import annotations

import argparse
import datetime
import json
import pathlib
import random
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURE = ROOT / "tests" / "fixtures" / "chat_messages.jsonl"
COUNT = 2000
SEED = 20241216

WEEKDAYS = [  # Monday first: the forms a reader writes, each with its weekday
    ["segunda", "segunda-feira", "seg"], ["terça", "terça-feira", "ter"],
    ["quarta", "quarta-feira", "qua"], ["quinta", "quinta-feira", "qui"],
    ["sexta", "sexta-feira", "sex"], ["sábado", "sabado", "sáb"], ["domingo", "dom"],
]
MONTHS = ["janeiro", "fevereiro", "março", "abril", "maio", "junho", "julho", "agosto",
          "setembro", "outubro", "novembro", "dezembro"]
NUMBER_WORDS = {2: "dois", 3: "três", 5: "cinco", 7: "sete", 10: "dez", 15: "quinze"}
ORDINALS = [("primeira", "primeiro"), ("segunda", "segundo"), ("terceira", "terceiro"),
            ("quarta", "quarto"), ("quinta", "quinto")]

# Messages that name no day. Several hold words or phrases that contain a
# day's form.
NO_DATE = [
    "tô aqui na frente", "quando você chega?", "qual é o endereço?", "o quarto está arrumado",
    "minha bateria acabou", "a internet caiu de novo", "eu não sabia disso", "o seguro cobre isso?",
    "consegui resolver", "mandei o arquivo", "daqui a pouco eu respondo", "vou ter que sair mais cedo",
    "pela segunda vez o pedido atrasou", "obrigado pela ajuda!", "pode deixar comigo",
    "kkkk verdade", "tá bom, combinado", "me manda a foto", "o sistema está fora do ar",
    "quanto custa o frete?", "a reunião foi ótima", "preciso de mais informações",
    "vou verificar e te aviso", "já paguei o boleto", "parabéns pelo trabalho", "o ônibus atrasou",
    "qual o seu e-mail?", "estou sem sinal aqui", "alguém viu meu carregador?", "a senha não funciona",
    "que horas você sai?", "bom dia, pessoal", "a entrega chegou quebrada", "não consegui ligar",
    "o servidor reiniciou sozinho", "tem café na cozinha", "vou ter que pensar",
    "vou esperar a resposta", "o quarteirão está fechado", "o cliente quer desconto",
]
OPENERS = ["", "oi! ", "então, ", "pessoal, ", "blz, ", "olha, ", "ok, "]
CLOSERS = ["", "", " beleza?", " pode ser?", " 👍", " ok?", " combinado", "!"]


def this_week(sent: datetime.date, weekday: int) -> datetime.date:
    return sent + datetime.timedelta(days=(weekday - sent.weekday()) % 7)


def nth_weekday(year: int, month: int, weekday: int, n: int) -> datetime.date | None:
    first = datetime.date(year, month, 1)
    day = 1 + (weekday - first.weekday()) % 7 + 7 * n
    try:
        return datetime.date(year, month, day)
    except ValueError:
        return None


def working_days_after(sent: datetime.date, n: int) -> datetime.date:
    day = sent
    while n > 0:
        day += datetime.timedelta(days=1)
        n -= day.weekday() < 5
    return day


def phrase(rng: random.Random, sent: datetime.date) -> tuple[str, datetime.date | None]:
    """A day phrase and the date a reader takes from it against `sent`
    (None for an occurrence the month lacks)."""
    family = rng.randrange(6)
    if family == 0:
        word, days = rng.choice([("hoje", 0), ("amanhã", 1), ("depois de amanhã", 2)])
        return word, sent + datetime.timedelta(days=days)
    if family == 1:
        n = rng.choice([1, 2, 3, 5, 7, 10, 15, 30])
        count = NUMBER_WORDS[n] if n in NUMBER_WORDS and rng.random() < 0.5 else str(n)
        if n == 1:
            count = rng.choice(["1", "um"])
        opener = rng.choice(["em", "daqui"])
        return f"{opener} {count} {'dia' if n == 1 else 'dias'}", sent + datetime.timedelta(days=n)
    if family in (2, 3):
        weekday = rng.randrange(7)
        name = rng.choice(WEEKDAYS[weekday])
        masculine = weekday >= 5  # sábado, domingo
        if family == 2:
            demonstrative = rng.choice(["", "", "este ", "esse "] if masculine else ["", "", "esta ", "essa "])
            return demonstrative + name, this_week(sent, weekday)
        nxt = rng.choice(["próximo", "proximo"] if masculine else ["próxima", "proxima", "próx."])
        return f"{nxt} {name}", this_week(sent, weekday) + datetime.timedelta(days=7)
    if family == 4:
        # A month of the year the message is sent in, from its own month on:
        # nobody plans the first Monday of a month already past.
        weekday = rng.randrange(7)
        n = rng.randrange(5)
        ordinal = ORDINALS[n][1 if weekday >= 5 else 0]
        month = rng.randrange(sent.month - 1, 12)
        name = rng.choice(WEEKDAYS[weekday][:2] if weekday < 5 else WEEKDAYS[weekday][:1])
        return f"{ordinal} {name} de {MONTHS[month]}", nth_weekday(sent.year, month + 1, weekday, n)
    # Forms a reader understands and the grammar does not take.
    n = rng.choice([2, 3, 5])
    if rng.random() < 0.5:
        return f"daqui a {n} dias", sent + datetime.timedelta(days=n)
    return f"em {n} dias úteis", working_days_after(sent, n)


DATE_TEMPLATES = [
    "a gente se fala {p}", "te vejo {p}", "a entrega chega {p}", "reunião {p} às 10h",
    "posso passar aí {p}?", "o pagamento vence {p}", "volto {p}", "vamos nos ver {p}",
    "{p} eu não posso", "o evento é {p}", "consegue {p}?", "fica pronto {p}",
]


def message(rng: random.Random) -> dict[str, object]:
    sent = datetime.date(2023, 1, 1) + datetime.timedelta(days=rng.randrange(3 * 365))
    dates: list[datetime.date | None] = []
    if rng.random() < 0.46:
        p, date = phrase(rng, sent)
        text = rng.choice(DATE_TEMPLATES).format(p=p)
        dates.append(date)
    else:
        text = rng.choice(NO_DATE)
    text = unicodedata.normalize("NFC", (rng.choice(OPENERS) + text + rng.choice(CLOSERS)).lower())
    return {"sent": sent.isoformat(), "text": text,
            "dates": [None if d is None else d.isoformat() for d in dates]}


def render() -> str:
    rng = random.Random(SEED)
    return "".join(json.dumps(message(rng), ensure_ascii=False) + "\n" for _ in range(COUNT))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    text = render()
    if args.check:
        return 0 if FIXTURE.read_text(encoding="utf-8") == text else 1
    FIXTURE.parent.mkdir(parents=True, exist_ok=True)
    FIXTURE.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
