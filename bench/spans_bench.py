"""The benchmark's datafala_spans sections: find_all's speed against
extract_all over the same texts, and what each finds in the chat fixture.

Imported by run.py, which passes its report and settings; `python
bench/spans_bench.py` prints the chat figures alone.
"""

from __future__ import annotations

import datetime
import itertools
import json
from dataclasses import dataclass
from pathlib import Path
from typing import Callable, Iterable

import datafala
import datafala_spans

LOCALE = "pt-BR"
FIXTURE = Path(__file__).resolve().parent.parent / "tests" / "fixtures" / "chat_messages.jsonl"


def loop_find_all(text: str, whole_words: bool, grammar: str = "exact"):
    def loop(n, find_all=datafala_spans.find_all, text=text, locale=LOCALE, whole=whole_words,
             grammar=grammar, repeat=itertools.repeat):
        for _ in repeat(None, n):
            find_all(text, locale, whole_words=whole, grammar=grammar)
    return loop


def throughput_section(report, s, texts, paired, loop_extract_all, cell, ratio_cell, verdict) -> None:
    section = "find_all (datafala_spans) against extract_all, same texts"
    for t in texts:
        plain = len(datafala_spans.find_all(t.text, LOCALE, whole_words=False, grammar="exact"))
        whole = len(datafala_spans.find_all(t.text, LOCALE, grammar="exact"))
        everyday = len(datafala_spans.find_all(t.text, LOCALE))
        rows = (
            (False, "exact", f"`find_all(whole_words=False, grammar=\"exact\")` over {t.label} ({plain} spans)",
             "≤ 1.3x", 1.3),
            (True, "exact", f"`find_all(grammar=\"exact\")` over {t.label} ({whole} spans)", "≤ 1.0x", 1.0),
            (True, "everyday", f"`find_all()`, everyday grammar, over {t.label} ({everyday} spans)",
             "1.0x (bound 1.5x)", 1.5),
        )
        for whole_words, grammar, label, goal, bound in rows:
            p = paired(loop_find_all(t.text, whole_words, grammar), loop_extract_all(t.text), s.repeats, s.target)
            speed = p.subject.inverse(t.utf8_bytes / 1e6)
            theirs = p.baseline.inverse(t.utf8_bytes / 1e6)
            report.add(section, label, cell(speed, "MB/s"), cell(theirs, "MB/s") + " extract_all",
                       ratio_cell(p.ratio) + " of extract_all's time", goal, verdict(p.ratio.median <= bound))
    report.notes.append(
        "find_all builds one Span per phrase (its text is cut at the first access), extract_all one "
        "HumanDateExpr; with "
        "whole words the scan skips every candidate that follows a letter, digit or '_' before "
        "trying the grammar there.")


@dataclass(frozen=True)
class Accuracy:
    messages_with_day: int
    exact: int
    messages_without_day: int
    false_dates: int


def reading(x, sent: datetime.date) -> str | None:
    """What a found object names against `sent`, as the fixtures write it:
    "YYYY-MM-DD" for a day, "YYYY-MM-DD..YYYY-MM-DD" (first..last, both
    included) for a period, None for an occurrence the month lacks. Objects
    without period_relative_to (datafala.extract_all's expressions) name days."""
    if getattr(x, "grain", "day") == "day":
        day = x.relative_to(sent)
        return None if day is None else day.isoformat()
    period = x.period_relative_to(sent)
    return None if period is None else f"{period[0].isoformat()}..{period[1].isoformat()}"


def accuracy(scan: Callable[[str], Iterable[object]], messages: list[dict]) -> Accuracy:
    """How many messages naming days or periods give exactly their readings,
    and how many naming none give one anyway. `scan` yields objects with
    relative_to, and with grain and period_relative_to where they can name
    periods: a message is exact only when each reading is."""
    with_day = exact = without_day = false = 0
    for m in messages:
        sent = datetime.date.fromisoformat(m["sent"])
        found = [reading(x, sent) for x in scan(m["text"])]
        if m["dates"]:
            with_day += 1
            exact += found == m["dates"]
        else:
            without_day += 1
            false += bool(found)
    return Accuracy(with_day, exact, without_day, false)


def read_fixture(path: Path = FIXTURE) -> list[dict]:
    with path.open(encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def chat_figures() -> dict[str, Accuracy]:
    messages = read_fixture()
    return {
        "datafala.extract_all": accuracy(lambda t: datafala.extract_all(t, LOCALE), messages),
        'datafala_spans.find_all(whole_words=False, grammar="exact")':
            accuracy(lambda t: datafala_spans.find_all(t, LOCALE, whole_words=False, grammar="exact"), messages),
        'datafala_spans.find_all(grammar="exact")':
            accuracy(lambda t: datafala_spans.find_all(t, LOCALE, grammar="exact"), messages),
        "datafala_spans.find_all() (everyday)": accuracy(lambda t: datafala_spans.find_all(t, LOCALE), messages),
    }


def chat_section(report) -> None:
    section = f"Chat messages ({FIXTURE.relative_to(FIXTURE.parents[2])}): what the scans find"
    for name, a in chat_figures().items():
        report.add(section, f"`{name}`",
                   f"{a.exact} of {a.messages_with_day} exact", f"{a.false_dates} of "
                   f"{a.messages_without_day} false", "—", "—", "—")
    report.notes.append(
        "Chat figures: 'exact' counts the messages naming a day whose resolved dates are exactly "
        "the reader's, each against its own sent-at date; 'false' the messages naming none that "
        "still get a date. The fixture is generated by bench/chat_messages.py, its expected dates "
        "worked out with datetime alone.")


if __name__ == "__main__":
    for name, a in chat_figures().items():
        print(f"{name}: {a.exact} of {a.messages_with_day} exact; "
              f"{a.false_dates} of {a.messages_without_day} day-free messages get a date")
