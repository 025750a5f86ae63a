"""Exact dates, false dates and time per message of datafala and of general
date parsers, on the two chat fixtures.

For each system and fixture:

- exact: the messages that name days or periods whose readings, in text
  order, are exactly the expected list, out of the messages that name days or
  periods. A reading is a day, or a period as its first and last days (both
  included): a message is exact only when each day and each period is;
- false: the messages that name no day and no period for which it gives any;
- µs per message: the median over a few rounds of one pass over the fixture
  (resolution included), timed with time.perf_counter_ns with the garbage
  collector off, and that time as a multiple of extract_all's in the same run.

The systems: datafala.extract_all and datafala_spans.find_all with each
grammar, every expression resolved against the day the message was sent
(relative_to; the everyday grammar's periods, spans whose grain is not
"day", with period_relative_to); dateparser's search_dates (languages=['pt'],
RELATIVE_BASE noon of that day, each date's .date(): it gives no periods);
Duckling through pyduckling-native-phihos (reference time noon of that day in
America/Sao_Paulo): values of grain "day" as days, values of grain week,
month, quarter or year as that whole unit (a week value means the week from
its Monday), intervals as the days from their start to the day before their
exclusive end, only those whose start has grain day or coarser (a day with a
time of day is not a day there); and Duckling again taking the day of values
of grain hour or minute too ("amanhã às 9h"), and intervals of hours
("fim de semana" is Friday 18h to Monday 0h there). A system whose import
fails, or whose keyword is not there yet, is skipped with the reason.

    python bench/accuracy.py            # print the tables
    python bench/accuracy.py --write    # also bench/accuracy.md and bench/accuracy.png
    python bench/accuracy.py --quick    # the peers on the first 200 messages only

Also printed: the exact share per family on the everyday fixture (messages
that name one day or period), and the date-free sentences that most often give dates.
"""

from __future__ import annotations

import argparse
import collections
import datetime
import gc
import json
import pathlib
import platform
import statistics
import sys
import time
from dataclasses import dataclass
from typing import Callable

ROOT = pathlib.Path(__file__).resolve().parent.parent
FIXTURES = {
    "everyday": ROOT / "tests" / "fixtures" / "everyday_messages.jsonl",
    "chat": ROOT / "tests" / "fixtures" / "chat_messages.jsonl",
}
RESULTS = ROOT / "bench" / "accuracy.md"
CHART = ROOT / "bench" / "accuracy.png"
LOCALE = "pt-BR"
QUICK_PEER_MESSAGES = 200
OUR_ROUNDS, PEER_ROUNDS = 5, 3

# (text, sent) -> readings in text order: a date, (first, last) for a
# period, or None for an occurrence the month lacks.
Dates = Callable[[str, datetime.date], list]


@dataclass(frozen=True)
class System:
    key: str  # label in the tables and on the chart
    dates: Dates
    peer: bool  # a slow general parser: --quick gives it fewer messages


@dataclass(frozen=True)
class Message:
    sent: datetime.date
    text: str
    dates: list  # "YYYY-MM-DD" or "YYYY-MM-DD..YYYY-MM-DD" (None for an occurrence the month lacks)


def read(path: pathlib.Path) -> list[Message]:
    with path.open(encoding="utf-8") as f:
        return [Message(datetime.date.fromisoformat(r["sent"]), r["text"], r["dates"])
                for r in map(json.loads, f)]


# --- the systems ------------------------------------------------------------------


def datafala_systems(skipped: list[str]) -> list[System]:
    systems = []
    try:
        import datafala
    except ImportError as e:
        skipped.append(f"datafala: {e}")
        return systems

    def extract_all(text, sent, extract=datafala.extract_all):
        return [e.relative_to(sent) for e in extract(text, LOCALE)]

    systems.append(System("datafala.extract_all", extract_all, False))
    try:
        import datafala_spans
    except ImportError as e:
        skipped.append(f"datafala_spans: {e}")
        return systems
    for grammar, key in (("exact", 'find_all(grammar="exact")'), ("everyday", "find_all() (everyday)")):
        try:
            datafala_spans.find_all("hoje", LOCALE, grammar=grammar)
        except (TypeError, ValueError) as e:
            skipped.append(f"datafala_spans.{key}: {type(e).__name__}: {e}")
            continue
        if grammar == "everyday":
            def find(text, sent, find_all=datafala_spans.find_all):
                return [s.relative_to(sent) if s.grain == "day" else s.period_relative_to(sent)
                        for s in find_all(text, LOCALE)]
        else:
            def find(text, sent, find_all=datafala_spans.find_all):
                return [s.relative_to(sent) for s in find_all(text, LOCALE, grammar="exact")]
        systems.append(System(f"datafala_spans.{key}", find, False))
    return systems


def dateparser_system(skipped: list[str]) -> list[System]:
    try:
        from dateparser.search import search_dates
    except ImportError as e:
        skipped.append(f"dateparser: {e}")
        return []

    def dates(text, sent, search=search_dates, combine=datetime.datetime.combine, noon=datetime.time(12)):
        found = search(text, languages=["pt"], settings={"RELATIVE_BASE": combine(sent, noon)})
        return [d.date() for _, d in found or ()]

    return [System("dateparser search_dates", dates, True)]


def duckling_system(skipped: list[str]) -> list[System]:
    try:
        import zoneinfo

        import duckling
    except ImportError as e:
        skipped.append(f"Duckling (pyduckling-native-phihos): {e}")
        return []
    zone_name = "America/Sao_Paulo"
    zone = zoneinfo.ZoneInfo(zone_name)
    zones = duckling.load_time_zones("/usr/share/zoneinfo")
    locale = duckling.default_locale_lang(duckling.parse_lang("PT"))
    dimensions = duckling.parse_dimensions(["time"])

    def moment(v) -> datetime.datetime:
        return datetime.datetime.fromisoformat(v["value"])

    def reading(grains):
        def one(v):
            """A day, a period or None (not a reading of this system)."""
            if v.get("type") == "value" and v.get("grain") in grains:
                return moment(v).date()
            if v.get("type") == "value" and v.get("grain") in UNITS:
                first = moment(v).date()
                return first, UNITS[v["grain"]](first) - datetime.timedelta(days=1)
            if v.get("type") == "interval" and "from" in v and "to" in v and v["from"].get("grain") in (
                    grains | set(UNITS)):
                # The end is exclusive: the start of the unit after the last.
                return moment(v["from"]).date(), (moment(v["to"]) - datetime.timedelta(seconds=1)).date()
            return None

        def dates(text, sent):
            noon = datetime.datetime(sent.year, sent.month, sent.day, 12, tzinfo=zone)
            context = duckling.Context(duckling.parse_ref_time(zones, zone_name, int(noon.timestamp())), locale)
            found = sorted(duckling.parse(text, context, dimensions, False), key=lambda e: e["start"])
            return [r for r in map(one, (e["value"] for e in found)) if r is not None]
        return dates

    # The day alone, and beside it the day of a value with a time of day
    # ("amanhã às 9h" is grain hour), which the first reading drops.
    return [System("Duckling (grain day)", reading({"day"}), True),
            System("Duckling (grain day, hour or minute)", reading({"day", "hour", "minute"}), True)]


def next_months(n: int):
    def after(first: datetime.date) -> datetime.date:
        year, month0 = divmod(first.year * 12 + first.month - 1 + n, 12)
        return datetime.date(year, month0 + 1, 1)
    return after


# Duckling's grains of whole units: the first day after a unit that starts on `first`.
UNITS = {
    "week": lambda first: first + datetime.timedelta(days=7),
    "month": next_months(1),
    "quarter": next_months(3),
    "year": next_months(12),
}


def all_systems(skipped: list[str]) -> list[System]:
    return datafala_systems(skipped) + dateparser_system(skipped) + duckling_system(skipped)


def versions() -> str:
    from importlib.metadata import PackageNotFoundError, version

    found = []
    for name in ("datafala", "dateparser", "pyduckling-native-phihos"):
        try:
            found.append(f"{name} {version(name)}")
        except PackageNotFoundError:
            pass
    return ", ".join(found)


# --- measuring ----------------------------------------------------------------------


def iso(reading) -> str | None:
    """A reading as the fixtures write it: "YYYY-MM-DD", or first..last."""
    if reading is None:
        return None
    if isinstance(reading, tuple):
        return f"{reading[0].isoformat()}..{reading[1].isoformat()}"
    return reading.isoformat()


@dataclass(frozen=True)
class Score:
    messages: int
    with_days: int
    exact: int
    without_days: int
    false: int
    us_per_message: float
    found: list  # per message, the ISO dates found

    @property
    def exact_share(self) -> float:
        return self.exact / self.with_days if self.with_days else 0.0


def one_pass(system: System, messages: list[Message]) -> tuple[list, int]:
    dates = system.dates
    enabled = gc.isenabled()
    gc.disable()
    try:
        start = time.perf_counter_ns()
        found = [dates(m.text, m.sent) for m in messages]
        elapsed = time.perf_counter_ns() - start
    finally:
        if enabled:
            gc.enable()
    return found, elapsed


def measure(system: System, messages: list[Message], rounds: int) -> Score:
    system.dates(messages[0].text, messages[0].sent)  # loads whatever it loads lazily
    found, elapsed = one_pass(system, messages)
    times = [elapsed] + [one_pass(system, messages)[1] for _ in range(rounds - 1)]
    found = [[iso(d) for d in f] for f in found]
    with_days = exact = without_days = false = 0
    for m, f in zip(messages, found):
        if m.dates:
            with_days += 1
            exact += f == m.dates
        else:
            without_days += 1
            false += bool(f)
    return Score(len(messages), with_days, exact, without_days, false,
                 statistics.median(times) / len(messages) / 1e3, found)


# --- reporting ----------------------------------------------------------------------


def share(part: int, whole: int) -> str:
    return f"{part}/{whole} ({100 * part / whole:.1f}%)" if whole else "–"


def results_table(scores: dict[str, dict[str, Score]], baseline: str | None) -> str:
    names = list(FIXTURES)
    head = ["System"]
    for name in names:
        head += [f"{name}: exact", f"{name}: false", f"{name}: µs/msg"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for key, per_fixture in scores.items():
        row = [key]
        for name in names:
            s = per_fixture.get(name)
            if s is None:
                row += ["–"] * 3
                continue
            time_cell = f"{s.us_per_message:.1f}"
            base = scores.get(baseline, {}).get(name) if baseline else None
            if base and key != baseline:
                ratio = s.us_per_message / base.us_per_message
                time_cell += f" ({ratio:,.0f}×)" if ratio >= 10 else f" ({ratio:.2f}×)"
            row += [share(s.exact, s.with_days), share(s.false, s.without_days), time_cell]
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def family_table(scores: dict[str, dict[str, Score]], generated) -> str:
    """Exact share per family over the everyday messages that name one day or period."""
    keys = [k for k in scores if "everyday" in scores[k]]
    by_family: dict[str, list[int]] = collections.defaultdict(list)
    for i, m in enumerate(generated):
        if len(m.families) == 1:
            by_family[m.families[0]].append(i)
    lines = ["| Family (messages naming one day or period) | " + " | ".join(keys) + " |", "|---|" + "---|" * len(keys)]
    for family, indices in sorted(by_family.items(), key=lambda kv: -len(kv[1])):
        row = [f"{family} ({len(indices)})"]
        for k in keys:
            s = scores[k]["everyday"]
            mine = [i for i in indices if i < s.messages]
            good = sum(s.found[i] == generated[i].record()["dates"] for i in mine)
            row.append(f"{good}/{len(mine)}" if mine else "–")
        lines.append("| " + " | ".join(row) + " |")
    return "\n".join(lines)


def false_sentences(scores: dict[str, dict[str, Score]], generated, top: int = 12) -> str:
    """The date-free sentences behind the most false dates, per datafala system."""
    out = []
    for key, per_fixture in scores.items():
        s = per_fixture.get("everyday")
        if s is None or not key.startswith("datafala"):
            continue
        hits = collections.Counter(sentence for i, m in enumerate(generated[:s.messages])
                                   if not m.dates and s.found[i] for sentence in m.dateless)
        if hits:
            out.append(f"- {key}: " + "; ".join(f'"{t}" ×{n}' for t, n in hits.most_common(top)))
    return "\n".join(out)


def chart(scores: dict[str, dict[str, Score]], path: pathlib.Path) -> None:
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    fig, ax = plt.subplots(figsize=(7.5, 4.8), dpi=120)
    points = [(key, 100 * s.exact_share, 1e6 / s.us_per_message)
              for key, per_fixture in scores.items() if (s := per_fixture.get("everyday"))]
    for key, x, y in points:
        ax.scatter([x], [y], s=40, color="tab:blue" if key.startswith("datafala") else "tab:orange", zorder=3)
    ax.set_yscale("log")
    ax.set_xlim(0, 105)
    ax.set_xlabel("messages naming days or periods given exactly their readings (%), everyday fixture")
    ax.set_ylabel("messages per second (log)")
    ax.set_title("Exact dates against throughput, one point per system")
    ax.grid(True, which="both", linewidth=0.4, alpha=0.5)
    fig.tight_layout()
    label(fig, ax, points)
    fig.savefig(path)
    plt.close(fig)


def label(fig, ax, points) -> None:
    """Each point's name beside it, on the first side where it overlaps no
    name already placed, no other point and stays inside the axes."""
    renderer = fig.canvas.get_renderer()
    frame = ax.get_window_extent(renderer)
    dots = [ax.transData.transform((x, y)) for _, x, y in points]
    placed = []
    for key, x, y in sorted(points, key=lambda p: -p[2]):
        for dx, dy, ha in ((6, 5, "left"), (6, -13, "left"), (-6, 5, "right"), (-6, -13, "right")):
            text = ax.annotate(key, (x, y), textcoords="offset points", xytext=(dx, dy), ha=ha, fontsize=8)
            box = text.get_window_extent(renderer)
            clear = (frame.x0 <= box.x0 and box.x1 <= frame.x1 and frame.y0 <= box.y0 and box.y1 <= frame.y1
                     and not any(box.overlaps(other) for other in placed)
                     and not any(box.x0 - 4 <= px <= box.x1 + 4 and box.y0 - 4 <= py <= box.y1 + 4
                                 for px, py in dots))
            if clear:
                break
            text.remove()
        else:
            text = ax.annotate(key, (x, y), textcoords="offset points", xytext=(6, 5), fontsize=8)
            box = text.get_window_extent(renderer)
        placed.append(box)


def load_generated():
    """The everyday fixture's messages with their families, when the
    generator still makes exactly the committed fixture."""
    sys.path.insert(0, str(ROOT / "bench"))
    try:
        import everyday_messages
    finally:
        sys.path.pop(0)
    generated = everyday_messages.generate()
    if everyday_messages.render(generated) != FIXTURES["everyday"].read_text(encoding="utf-8"):
        return None
    return generated


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--write", action="store_true", help=f"write {RESULTS.name} and {CHART.name}")
    parser.add_argument("--quick", action="store_true",
                        help=f"the peers on the first {QUICK_PEER_MESSAGES} messages of each fixture")
    args = parser.parse_args()

    skipped: list[str] = []
    systems = all_systems(skipped)
    for reason in skipped:
        print(f"skipped: {reason}", file=sys.stderr)
    fixtures = {name: read(path) for name, path in FIXTURES.items()}
    scores: dict[str, dict[str, Score]] = {}
    for system in systems:
        scores[system.key] = {}
        for name, messages in fixtures.items():
            if system.peer and args.quick:
                messages = messages[:QUICK_PEER_MESSAGES]
            print(f"{system.key} on {name} ({len(messages)} messages)", file=sys.stderr)
            scores[system.key][name] = measure(system, messages, PEER_ROUNDS if system.peer else OUR_ROUNDS)

    baseline = "datafala.extract_all" if "datafala.extract_all" in scores else None
    sizes = ", ".join(
        f"{name} {len(ms)} messages ({sum(bool(m.dates) for m in ms)} naming days or periods)"
        for name, ms in fixtures.items())
    notes = [
        f"Fixtures: {sizes}." + (f" Peers on the first {QUICK_PEER_MESSAGES} messages of each (--quick)."
                                 if args.quick else ""),
        "exact: messages naming days or periods given exactly each day and each period (first..last), in "
        "order; false: messages naming neither given any; µs/msg: median of "
        f"{OUR_ROUNDS} passes (peers {PEER_ROUNDS}), wall clock, with the multiple of extract_all's time.",
        "Duckling: values of grain day are days; of grain week, month, quarter or year, that whole unit "
        "(a week from its Monday); intervals, their start to the day before their exclusive end, when the "
        "start's grain is day or coarser (and hour or minute in the second row, with those values' days).",
        f"Python {platform.python_version()}; {versions()}.",
    ]
    notes += [f"Not measured: {reason}." for reason in skipped]
    report = ["# Accuracy on chat messages", "", results_table(scores, baseline), ""]
    report += [f"- {n}" for n in notes]
    generated = load_generated()
    if generated is None:
        print("the everyday fixture is stale (bench/everyday_messages.py makes another): "
              "no per-family table", file=sys.stderr)
    else:
        report += ["", "## Per family, everyday fixture", "", family_table(scores, generated)]
        false = false_sentences(scores, generated)
        if false:
            report += ["", "## Date-free sentences that gave dates most often", "", false]
    text = "\n".join(report) + "\n"
    print(text)
    if args.write:
        RESULTS.write_text(text, encoding="utf-8")
        chart(scores, CHART)
        print(f"wrote {RESULTS.relative_to(ROOT)} and {CHART.relative_to(ROOT)}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
