"""Parses Brazilian Portuguese day phrases and resolves them to dates.

Every phrase is resolved twice: against Friday 2024-03-15, so the output can
be checked by hand, and against today. Then the phrases of a chat message,
with where each lies: by the exact grammar, inside words and as whole
words, and by the everyday grammar, which reads capitals, missing accents
and the days of chat ("ontem", "sexta que vem", "dia 20/12").

    python examples/demo.py
"""

import datetime

import datafala
import datafala_spans

LOCALE = "pt-BR"
REFERENCE = datetime.date(2024, 3, 15)  # a Friday

WEEKDAYS = ("seg", "ter", "qua", "qui", "sex", "sáb", "dom")

# (phrase, what it means)
PHRASES = [
    ("hoje", "the reference day"),
    ("amanhã", "one day later"),
    ("depois de amanhã", "two days later"),
    ("em 3 dias", "3 days later"),
    ("daqui dez dias", "10 days later, count as a word"),
    ("esta sexta", "first Friday on or after the day"),
    ("sexta", "same as 'esta sexta'"),
    ("próxima segunda-feira", "a week after 'segunda-feira'"),
    ("prox. sáb", "a week after 'sábado', abbreviated"),
    ("primeira segunda-feira de março", "first Monday of March, same year"),
    ("quinta segunda-feira de março", "fifth Monday of March: not in 2024"),
]

REJECTED = ["ontem", "em 3 dias úteis"]

CHAT = ("Oi! Amanhã não dá, mas na Sexta que vem ou dia 20/12 eu posso, tô aqui. Ontem falei com ele. "
        "Daqui a 3 dias ele volta. Te ligo na próxima segunda-feira.")
PLANS = ("Semana que vem tem prova; no fim de semana eu descanso. As férias são de 10 a 15 de julho, "
         "o relatório sai no segundo trimestre e a ceia de Natal é na casa da vó. No Carnaval eu viajo.")

PARAGRAPH = (
    "Vamos nos ver amanhã e, se der, na próxima sexta; "
    "a reunião é na primeira segunda-feira de março."
)


def show(date):
    if date is None:
        return "None"
    return f"{date.isoformat()} ({WEEKDAYS[date.weekday()]})"


def main():
    today = datetime.date.today()
    width = max(len(phrase) for phrase, _ in PHRASES) + 2
    columns = ("phrase", f"vs {REFERENCE.isoformat()}", f"vs today ({today.isoformat()})")
    print(f"{columns[0]:<{width}}{columns[1]:<20}{columns[2]:<28}meaning")
    for phrase, meaning in PHRASES:
        expr = datafala.parse(phrase, LOCALE)
        print(f"{phrase:<{width}}{show(expr.relative_to(REFERENCE)):<20}"
              f"{show(expr.relative_to(today)):<28}{meaning}")

    print("\nRejected phrases raise RuntimeError; the caret marks where parsing stopped:")
    for phrase in REJECTED:
        try:
            datafala.parse(phrase, LOCALE)
        except RuntimeError as error:
            print(f"parse({phrase!r}):")
            for line in str(error).splitlines():
                print(f"    {line}")
        else:
            print(f"parse({phrase!r}) was accepted")

    try:
        datafala.parse("hoje", "en-US")
    except ValueError as error:
        print(f"\nAn unknown locale raises ValueError: {error}")

    print(f"\nextract_all over:\n    {PARAGRAPH}")
    known = {phrase: datafala.parse(phrase, LOCALE) for phrase, _ in PHRASES}
    known["próxima sexta"] = datafala.parse("próxima sexta", LOCALE)
    for expr in datafala.extract_all(PARAGRAPH, LOCALE):
        # Expressions carry no text; name each one by the phrase it equals.
        name = next((p for p, e in known.items() if e == expr), "?")
        print(f"    {name:<{width}}{show(expr.relative_to(REFERENCE)):<20}{show(expr.relative_to(today))}")

    print(f"\ndatafala_spans.find_all over:\n    {CHAT}")
    for grammar, whole_words in (("exact", False), ("exact", True), ("everyday", True)):
        print(f"  grammar={grammar!r}, whole_words={whole_words}:")
        for span in datafala_spans.find_all(CHAT, LOCALE, whole_words=whole_words, grammar=grammar):
            where = f"[{span.start}:{span.end}]"
            print(f"    {span.text!r:<{width}}{where:<10}{span.kind:<23}{show(span.relative_to(REFERENCE))}")

    # Periods and holidays: a span's grain, and its first and last days.
    print(f"\nPeriods and holidays, find_all over:\n    {PLANS}")
    for span in datafala_spans.find_all(PLANS, LOCALE):
        period = span.period_relative_to(REFERENCE)
        days = "none" if period is None else f"{show(period[0])} .. {show(period[1])}"
        print(f"    {span.text!r:<{width}}{span.grain:<9}{days}")


if __name__ == "__main__":
    main()
