"""The datafala benchmark: call overhead, text-scan throughput against the
memory floor and the peers (peers.py, dateparser), scaling in time and
memory, and the core alone.

    python bench/run.py --core-bench build/bench/bench/datafala_core_bench \\
        --work-dir build/bench --results bench/results.md --chart bench/throughput.png

Prints one table and writes it, with the run's conditions, to --results, and a
bar chart of throughput to --chart. Every figure is the median over repeated
runs, with the smallest and largest run beside it; every goal is a ratio of
two figures measured in this same run, side by side (see timing.py). `make
bench` runs it on the first venv.
"""

from __future__ import annotations

import argparse
import datetime
import itertools
import json
import os
import platform
import subprocess
import sys
import time
from dataclasses import dataclass, field
from pathlib import Path

import datafala

import corpus
import peers
import spans_bench
from timing import Paired, Stat, paired, repeated

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
LOCALE = "pt-BR"
MB = 1e6  # throughput in MB/s of UTF-8, 10^6 bytes

# ---------------------------------------------------------------- the table


@dataclass
class Row:
    section: str
    what: str
    figure: str
    baseline: str
    ratio: str
    goal: str
    met: str


@dataclass
class Report:
    rows: list[Row] = field(default_factory=list)
    notes: list[str] = field(default_factory=list)
    chart: list[tuple[str, str, Stat]] = field(default_factory=list)  # (label, corpus, MB/s)

    def add(self, *cells: str) -> None:
        self.rows.append(Row(*cells))

    def markdown(self) -> str:
        head = ["Section", "Measurement", "Figure", "Baseline", "Ratio", "Goal", "Met"]
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        for r in self.rows:
            cells = [r.section, r.what, r.figure, r.baseline, r.ratio, r.goal, r.met]
            lines.append("| " + " | ".join(c.replace("|", "\\|") for c in cells) + " |")
        return "\n".join(lines)


def fmt(x: float) -> str:
    if x == 0:
        return "0"
    a = abs(x)
    if a >= 1000:
        return f"{x:,.0f}"
    if a >= 100:
        return f"{x:.0f}"
    if a >= 10:
        return f"{x:.1f}"
    if a >= 1:
        return f"{x:.2f}"
    return f"{x:.3g}"


def cell(stat: Stat, unit: str = "") -> str:
    """median [min–max] unit."""
    unit = f" {unit}" if unit else ""
    return f"{fmt(stat.median)}{unit} [{fmt(stat.lo)}–{fmt(stat.hi)}]"


def ratio_cell(stat: Stat) -> str:
    return f"{fmt(stat.median)}x [{fmt(stat.lo)}–{fmt(stat.hi)}]"


def verdict(ok: bool) -> str:
    return "yes" if ok else "**no**"


def progress(message: str) -> None:
    print(f"[bench] {message}", file=sys.stderr, flush=True)


# --------------------------------------------------------- the tight loops
# Each loop makes one call n times; everything it needs is bound as a local.

def loop_parse(text: str):
    def loop(n, parse=datafala.parse, text=text, locale=LOCALE, repeat=itertools.repeat):
        for _ in repeat(None, n):
            parse(text, locale)
    return loop


def loop_encode(text: str):
    def loop(n, encode=text.encode, repeat=itertools.repeat):
        for _ in repeat(None, n):
            encode()
    return loop


def loop_relative_to(expr, date):
    def loop(n, relative_to=expr.relative_to, date=date, repeat=itertools.repeat):
        for _ in repeat(None, n):
            relative_to(date)
    return loop


def loop_add_day(date):
    def loop(n, date=date, one_day=datetime.timedelta(days=1), repeat=itertools.repeat):
        for _ in repeat(None, n):
            date + one_day
    return loop


def loop_empty():
    def loop(n, repeat=itertools.repeat):
        for _ in repeat(None, n):
            pass
    return loop


def loop_extract_all(text: str):
    def loop(n, extract_all=datafala.extract_all, text=text, locale=LOCALE, repeat=itertools.repeat):
        for _ in repeat(None, n):
            extract_all(text, locale)
    return loop


def loop_utf8(text: str):
    def loop(n, encode=text.encode, repeat=itertools.repeat):
        for _ in repeat(None, n):
            encode("utf-8")
    return loop


def loop_dateparser_parse(text: str):
    import dateparser

    def loop(n, parse=dateparser.parse, text=text, languages=["pt"], repeat=itertools.repeat):
        for _ in repeat(None, n):
            parse(text, languages=languages)
    return loop


# ------------------------------------------------------------ the sections

@dataclass
class Settings:
    repeats: int  # repeats of the fast measurements
    slow_repeats: int  # repeats of dateparser and of the 100 MB scan
    target: float  # seconds per timed run of a fast measurement
    dateparser_slice: int  # characters per slice for search_dates
    core_repetitions: int
    core_min_time: float


def call_overhead(report: Report, s: Settings) -> None:
    section = "Call overhead (ns per call)"
    for phrase in ("próxima sexta", "hoje"):
        datafala.parse(phrase, LOCALE)  # caches the str's UTF-8 form, which encode() then copies
        progress(f"parse({phrase!r}) against {phrase!r}.encode()")
        p = paired(loop_parse(phrase), loop_encode(phrase), s.repeats, s.target)
        report.add(section, f'`parse("{phrase}", "pt-BR")` vs `s.encode()` of the same str',
                   cell(p.subject.scaled(1e9), "ns"), cell(p.baseline.scaled(1e9), "ns"),
                   ratio_cell(p.ratio), "≤ 1.3x", verdict(p.ratio.median <= 1.3))

    now = datetime.date(2024, 3, 15)
    for phrase in ("próxima sexta", "primeira segunda-feira de março"):
        expr = datafala.parse(phrase, LOCALE)
        expr.relative_to(now)  # imports the date interface once
        progress(f"relative_to on {phrase!r} against date + timedelta(days=1)")
        p = paired(loop_relative_to(expr, now), loop_add_day(now), s.repeats, s.target)
        report.add(section, f'`e.relative_to(d)`, e = "{phrase}", vs `d + timedelta(days=1)`',
                   cell(p.subject.scaled(1e9), "ns"), cell(p.baseline.scaled(1e9), "ns"),
                   ratio_cell(p.ratio), "≤ 1.25x", verdict(p.ratio.median <= 1.25))

    empty = repeated(loop_empty(), s.repeats, s.target)
    report.notes.append(
        f"Every call-overhead figure includes the loop's own cost, the same on both sides: an empty "
        f"`for _ in itertools.repeat(None, n)` iteration takes {cell(empty.scaled(1e9), 'ns')}. "
        f"The timedelta of the date baseline is made once, outside the loop. All Python times are "
        f"the thread's CPU time (time.thread_time_ns), so waiting for a CPU on a busy machine "
        f"does not count; the garbage collector is off while a loop runs.")


@dataclass
class Text:
    name: str
    label: str
    text: str
    utf8_bytes: int


def throughput(report: Report, s: Settings, texts: list[Text]) -> dict[str, Stat]:
    """extract_all against the memory floor; returns its MB/s per text."""
    section = "extract_all throughput (MB/s of UTF-8)"
    speeds: dict[str, Stat] = {}
    for t in texts:
        datafala.extract_all(t.text, LOCALE)  # caches the str's UTF-8 form
        progress(f"extract_all over {t.name} against text.encode('utf-8')")
        p = paired(loop_extract_all(t.text), loop_utf8(t.text), s.repeats, s.target)
        speed = p.subject.inverse(t.utf8_bytes / MB)
        floor = p.baseline.inverse(t.utf8_bytes / MB)
        speeds[t.name] = speed
        report.add(section, f"`extract_all` over {t.label} vs `text.encode('utf-8')` (the floor)",
                   cell(speed, "MB/s"), cell(floor, "MB/s"),
                   ratio_cell(p.ratio) + " of the floor's time", "≤ 20x (aim 10x)",
                   verdict(p.ratio.median <= 20))
        report.chart.append(("text.encode('utf-8'), the floor", t.name, floor))
        report.chart.append(("datafala.extract_all (Python)", t.name, speed))
    return speeds


def peers_section(report: Report, s: Settings, texts: list[Text]) -> None:
    section = "Peers, same texts"
    for peer in peers.all_peers():
        goal = f"≥ {peer.goal:g}x" if peer.goal > 1 else "ahead: > 1x"
        for t in texts:
            ours = len(datafala.extract_all(t.text, LOCALE))
            theirs = len(peer.find_all(peer.prepare(t.text)))
            if theirs == ours:
                counts = f"{theirs:,} matches, as extract_all"
            elif peer.same_semantics:
                counts = f"{theirs:,} matches, extract_all {ours:,}: they differ"
            else:
                counts = f"{theirs:,} matches, extract_all {ours:,}: {peer.semantics}"
            progress(f"{peer.key} over {t.name} against extract_all")
            p = paired(peer.loop(t.text), loop_extract_all(t.text), max(5, s.repeats // 2), s.target)
            speed = p.subject.inverse(t.utf8_bytes / MB)
            ours_speed = p.baseline.inverse(t.utf8_bytes / MB)
            met = p.ratio.median >= peer.goal if peer.goal > 1 else p.ratio.median > 1
            report.add(section, f"{peer.label}, over {t.label} ({counts})",
                       cell(speed, "MB/s"), cell(ours_speed, "MB/s") + " extract_all",
                       ratio_cell(p.ratio) + " faster", goal, verdict(met))
            report.chart.append((peer.key, t.name, speed))
    report.notes.append(
        "Peers: each is timed against `extract_all` on the same text, back to back. A peer that "
        "scans bytes gets the UTF-8 form made once outside its loop, as `extract_all` reads the "
        "str's cached one. Counts: `extract_all`, `re` and RE2 try the families in the grammar's "
        "order at each position, the first that matches wins and the scan resumes after it, so "
        "their counts agree; Hyperscan reports every match of every pattern, one per end offset "
        "(start of match adds the leftmost start of each), to a Python callback that keeps "
        "(family, start, end); pyahocorasick finds words, not phrases, wherever they occur. "
        f"Versions: {peers.versions()}.")


def dateparser_section(report: Report, s: Settings, texts: list[Text]) -> None:
    import dateparser
    from dateparser.search import search_dates

    section = "Peers, same texts"
    search_dates(texts[0].text[:500], languages=["pt"])  # loads its language data once
    for t in texts:
        n = s.dateparser_slice
        # Slices spread evenly over the text: the guide opens with its table of contents.
        starts = [i * max(0, len(t.text) - n) // max(1, s.slow_repeats - 1) for i in range(s.slow_repeats)]
        slices = [t.text[i:i + n] for i in starts]
        theirs: list[float] = []
        ours: list[float] = []
        found = 0
        progress(f"dateparser search_dates over {len(slices)} slices of {n} characters of {t.name}")
        for piece in slices:
            # Per character: each slice is scanned by both, ours first.
            ours_stat = repeated(loop_extract_all(piece), 3, s.target / 5)
            size = len(piece.encode("utf-8"))
            ours.append(ours_stat.median / size)
            start = time.thread_time()
            result = search_dates(piece, languages=["pt"])
            theirs.append((time.thread_time() - start) / size)
            found += len(result or [])
        theirs_speed = Stat(tuple(1 / x / MB for x in theirs))
        ours_speed = Stat(tuple(1 / x / MB for x in ours))
        ratio = Stat(tuple(a / b for a, b in zip(theirs, ours)))
        report.add(section,
                   f"dateparser `search_dates(text, languages=['pt'])` on {len(slices)} slices of "
                   f"{n} characters of {t.label} ({found} dates found)",
                   cell(theirs_speed, "MB/s"), cell(ours_speed, "MB/s") + " extract_all, same slices",
                   ratio_cell(ratio) + " faster per character", "≥ 1,000x", verdict(ratio.median >= 1000))
        report.chart.append(("dateparser search_dates", t.name, theirs_speed))

    for phrase in ("próxima sexta", "hoje"):
        datafala.parse(phrase, LOCALE)
        answer = dateparser.parse(phrase, languages=["pt"])
        progress(f"dateparser.parse({phrase!r}) against datafala.parse")
        p = paired(loop_dateparser_parse(phrase), loop_parse(phrase), s.slow_repeats, s.target)
        report.add(section,
                   f'`dateparser.parse("{phrase}", languages=[\'pt\'])` vs `parse` '
                   f"(dateparser gives {'None' if answer is None else 'a datetime'})",
                   cell(p.subject.scaled(1e6), "µs"), cell(p.baseline.scaled(1e9), "ns") + " parse",
                   ratio_cell(p.ratio) + " faster", "≥ 1,000x", verdict(p.ratio.median >= 1000))


SCALE_SIZES = [("1 KB", 1 << 10, 41), ("1 MB", 1 << 20, 7), ("100 MB", 100 << 20, 2)]
SCALE_PROCESSES = 3


def scaling_section(report: Report, s: Settings) -> None:
    section = "Scaling of extract_all (text built by repeating the fortunes)"
    runs: dict[str, list[dict]] = {}
    for label, size, repeats in SCALE_SIZES:
        progress(f"scaling: {SCALE_PROCESSES} fresh processes on {label}")
        runs[label] = []
        for _ in range(SCALE_PROCESSES):
            out = subprocess.run([sys.executable, str(HERE / "scale_child.py"), str(size), str(repeats)],
                                 check=True, capture_output=True, text=True, cwd=HERE)
            runs[label].append(json.loads(out.stdout))

    def ns_per_byte(label: str) -> Stat:
        return Stat(tuple(sec / r["utf8_bytes"] * 1e9 for r in runs[label] for sec in r["seconds"]))

    reference = ns_per_byte("1 MB")
    for label, _, _ in SCALE_SIZES:
        per_byte = ns_per_byte(label)
        first = runs[label][0]
        ratio = Stat(tuple(v / reference.median for v in per_byte.values))
        report.add(section,
                   f"time, {label} ({first['utf8_bytes']:,} bytes, {first['phrases']:,} phrases)",
                   cell(per_byte, "ns/byte"), fmt(reference.median) + " ns/byte at 1 MB",
                   ratio_cell(ratio) + " of 1 MB's ns/byte", "linear: ≤ 1.5x",
                   verdict(ratio.median <= 1.5) if label != "1 MB" else "—")
    for label, _, _ in SCALE_SIZES:
        growth = Stat(tuple(r["growth_bytes"] / 2**20 for r in runs[label]))
        bound = runs[label][0]["bound_bytes"] / 2**20
        ratio = Stat(tuple(r["growth_bytes"] / r["bound_bytes"] for r in runs[label]))
        resolvable = label != "1 KB"
        report.add(section, f"peak RSS growth, {label}, fresh process each (n={SCALE_PROCESSES})",
                   cell(growth, "MiB"), f"{fmt(bound)} MiB = str size + 2 × UTF-8 size",
                   (f"{ratio.median:.4f}x [{ratio.lo:.4f}–{ratio.hi:.4f}]" if ratio.hi < 10 else ratio_cell(ratio))
                   + " of the bound", "≤ 1x",
                   verdict(ratio.median <= 1) if resolvable else "below resolution")
    first_calls = Stat(tuple(r["first_call_seconds"] for r in runs["100 MB"]))
    report.notes.append(
        "Scaling: each size runs in fresh processes (scale_child.py). The time rows are the calls "
        "after the first (the first call also caches the str's UTF-8 form; at 100 MB it took "
        f"{cell(first_calls, 's')}, page faults on new memory included). Peak memory is VmHWM "
        "after the first call less VmRSS before the text was built, the kernel's peak mark reset "
        "in between (/proc/self/clear_refs). At 1 KB the bound (about 3 KB) is far below what "
        "resident-size counters resolve (pages, and the kernel's batched RSS counters, up to "
        "a few hundred KB), so that row is shown but not judged. ru_maxrss is not used: a process "
        "started by subprocess (vfork, exec) inherits its parent's peak in it.")


def goal_and_bound(ratio: Stat, goal: float, bound: float) -> str:
    """The verdict on a time ratio that has a goal and, looser, a bound."""
    if ratio.median <= goal:
        return "yes"
    return "bound only" if ratio.median <= bound else "**no**"


def core_section(report: Report, s: Settings, core_bench: Path, work_dir: Path,
                 texts: list[Text], python_speeds: dict[str, Stat]) -> None:
    section = "Core only, C++ (Google Benchmark, CPU time)"
    paths = []
    for t in texts:
        path = work_dir / f"{t.name}.txt"
        path.write_bytes(t.text.encode("utf-8"))
        paths.append(path)
    out_json = work_dir / "core_bench.json"
    progress(f"core benchmark ({core_bench.name}, {s.core_repetitions} repetitions)")
    cmd = [str(core_bench), *(f"--corpus={p}" for p in paths),
           f"--benchmark_repetitions={s.core_repetitions}",
           f"--benchmark_min_time={s.core_min_time}",
           "--benchmark_enable_random_interleaving=true",
           f"--benchmark_out={out_json}", "--benchmark_out_format=json"]
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit(f"{core_bench} failed with exit code {done.returncode}")
    data = json.loads(out_json.read_text())
    runs: dict[str, list[float]] = {}
    cpu_ns: dict[str, list[float]] = {}
    counters: dict[str, int] = {}
    per_attempt_ns: dict[str, list[float]] = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        name = b["run_name"]
        if "bytes_per_second" in b:
            runs.setdefault(name, []).append(b["bytes_per_second"])
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
        cpu_ns.setdefault(name, []).append(b["cpu_time"] * scale)
        for counter in ("phrases", "candidates", "attempts"):
            if counter in b:
                counters[name] = int(b[counter])
        if "per_attempt" in b:
            per_attempt_ns.setdefault(name, []).append(b["per_attempt"] * 1e9)
    for t in texts:
        memchr = runs[f"memchr_absent/{t.name}"]
        floor = Stat(tuple(v / MB for v in memchr))
        for kind, label, goal in (
                ("extract_all", "`extract_all` (vector filter)", 4000),
                ("extract_all_reference", "`extract_all_reference` (grammar at every character)", None),
                ("phrase_start_masks", "the filter alone (`phrase_start_masks`, 16 blocks of 64 bytes a call, "
                 "as the scan asks)", 8000),
                ("phrase_start_mask", "the filter one 64-byte block a call (`phrase_start_mask`)", None)):
            name = f"{kind}/{t.name}"
            if name not in runs:
                continue
            speed = Stat(tuple(v / MB for v in runs[name]))
            ratio = Stat(tuple(m / v for m, v in zip(memchr, runs[name])))
            what = "candidates" if kind.startswith("phrase_start_mask") else "phrases"
            report.add(section, f"{label} over {t.label} ({counters[name]} {what}) vs memchr of an absent byte",
                       cell(speed, "MB/s"), cell(floor, "MB/s") + " memchr",
                       ratio_cell(ratio) + " of memchr's time",
                       f"≥ {goal:,} MB/s" if goal else "—", verdict(speed.median >= goal) if goal else "—")
            if not kind.startswith("phrase_start_mask"):
                report.chart.append((f"core {kind} (C++)", t.name, speed))
        for kind, label in (("attempt_rejected", "a rejected candidate"), ("attempt_found", "a found phrase")):
            name = f"{kind}/{t.name}"
            if name in per_attempt_ns:
                report.add(section, f"core: one grammar attempt at {label}, over {t.label} "
                           f"({counters.get(name, 0)} attempts)", cell(Stat(tuple(per_attempt_ns[name])), "ns"),
                           "—", "—", "a few ns", "—")
        # Time ratios, run by run: a/b of the rates is b's time over a's.
        def time_ratio(slow: str, fast: str) -> Stat | None:
            a, b = runs.get(f"{slow}/{t.name}"), runs.get(f"{fast}/{t.name}")
            return Stat(tuple(f / v for v, f in zip(a, b))) if a and b else None

        for slow, fast, label, goal, bound in (
                ("extract_all", "phrase_start_masks", "`extract_all` against its filter alone", 2, 3),
                ("everyday_spans", "everyday_masks",
                 "the everyday scan (whole words, as `find_all`) against its filter alone", 2, 3),
                ("everyday_spans", "extract_all", "the everyday scan (whole words) against `extract_all`",
                 1.0, 1.5),
                ("exact_spans", "exact_whole_word_masks",
                 "the exact grammar's whole-word scan (as `find_all(grammar=\"exact\")`) against its whole-word "
                 "filter alone", 2, 3),
                ("exact_spans", "extract_all",
                 "the exact grammar's whole-word scan against `extract_all`", 0.5, 1.0)):
            ratio = time_ratio(slow, fast)
            if ratio is None:
                continue
            report.add(section, f"{label}, over {t.label} ({counters[f'{slow}/{t.name}']} phrases)",
                       cell(Stat(tuple(v / MB for v in runs[f"{slow}/{t.name}"])), "MB/s"),
                       cell(Stat(tuple(v / MB for v in runs[f"{fast}/{t.name}"])), "MB/s"),
                       ratio_cell(ratio) + " of the baseline's time", f"≤ {goal:g}x (bound {bound:g}x)",
                       goal_and_bound(ratio, goal, bound))
        core = runs.get(f"extract_all/{t.name}")
        if core and t.name in python_speeds:
            # Two processes of one run: the medians, not run by run.
            core_speed = Stat(tuple(v / MB for v in core))
            ratio = core_speed.median / python_speeds[t.name].median
            report.add(section, f"`datafala.extract_all` from Python over {t.label} against the core's "
                       "`extract_all` (medians of two processes)", cell(python_speeds[t.name], "MB/s"),
                       cell(core_speed, "MB/s") + " core", f"{fmt(ratio)}x of the core's time",
                       "≤ 1.1x (bound 1.2x)", goal_and_bound(Stat((ratio,)), 1.1, 1.2))
        for kind, label in (("everyday_attempt_rejected", "a rejected whole-word candidate"),
                            ("everyday_attempt_found", "a found phrase")):
            name = f"{kind}/{t.name}"
            if name in per_attempt_ns:
                report.add(section, f"core: one everyday grammar attempt at {label}, over {t.label} "
                           f"({counters.get(name, 0)} attempts)", cell(Stat(tuple(per_attempt_ns[name])), "ns"),
                           "—", "—", "—", "—")
        report.chart.append(("core memchr, absent byte (C++)", t.name, floor))
    for name, values in cpu_ns.items():
        if name.startswith("parse/"):
            phrase = name[len("parse/"):]
            report.add(section, f'core `parse("{phrase}")`, whole input', cell(Stat(tuple(values)), "ns"),
                       "—", "—", "—", "—")
    fast = runs[f"extract_all/{texts[0].name}"]
    ref = runs[f"extract_all_reference/{texts[0].name}"]
    report.notes.append(
        f"Core: the vector filter makes the scan {fmt(Stat(tuple(a / b for a, b in zip(fast, ref))).median)}x "
        f"faster than trying the grammar at every character on {texts[0].label}. "
        f"{s.core_repetitions} repetitions of at least {s.core_min_time} s, interleaved at random; "
        "Google Benchmark's rates use CPU time. (Debian's libbenchmark warns that it was built "
        "as DEBUG; that concerns the library's own timing loop, the code measured is the core "
        "built as Release.)")


# ------------------------------------------------------------ chart, output

def write_chart(report: Report, texts: list[Text], path: Path) -> None:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    labels: list[str] = []
    for label, _, _ in report.chart:
        if label not in labels:
            labels.append(label)
    fig, ax = plt.subplots(figsize=(10, 0.3 * len(labels) * len(texts) + 1.5))
    height = 0.8 / len(texts)
    colours = ["#3a6ea5", "#e07b39", "#5a9e4b"]
    for k, t in enumerate(texts):
        ys, widths, lo, hi = [], [], [], []
        for i, label in enumerate(labels):
            for lab, name, stat in report.chart:
                if lab == label and name == t.name:
                    ys.append(i + (k - (len(texts) - 1) / 2) * height)
                    widths.append(stat.median)
                    lo.append(stat.median - stat.lo)
                    hi.append(stat.hi - stat.median)
        ax.barh(ys, widths, height=height, xerr=[lo, hi], color=colours[k % len(colours)],
                label=t.label, capsize=2)
        for y, w, h in zip(ys, widths, hi):
            ax.text((w + h) * 1.2, y, fmt(w), va="center", fontsize=7)
    ax.set_yticks(range(len(labels)), labels)
    ax.invert_yaxis()
    ax.set_xscale("log")
    ax.set_xlabel("MB/s of UTF-8 (log scale; bars: median, whiskers: min–max)")
    ax.set_title("datafala: finding date phrases in Brazilian Portuguese prose")
    ax.legend(loc="upper center", bbox_to_anchor=(0.5, -0.07), ncol=len(texts), fontsize=8)
    ax.grid(axis="x", which="both", alpha=0.3)
    fig.tight_layout()
    fig.savefig(path, dpi=110)
    plt.close(fig)


def load_average() -> str:
    try:
        return " ".join(Path("/proc/loadavg").read_text().split()[:3])
    except OSError:
        return "unknown"


def cpu_model() -> str:
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def git_revision() -> str:
    try:
        rev = subprocess.run(["git", "-C", str(ROOT), "rev-parse", "--short", "HEAD"],
                             capture_output=True, text=True, check=True).stdout.strip()
        dirty = subprocess.run(["git", "-C", str(ROOT), "status", "--porcelain", "--untracked-files=no"],
                               capture_output=True, text=True, check=True).stdout.strip()
        return rev + (" (with uncommitted changes)" if dirty else "")
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def kept_engines_section(results: Path) -> str:
    """The section that bench/engines.py writes into the same file, between
    its markers, kept as it is (with a blank line before it), or ""."""
    begin, end = "<!-- engines:begin -->", "<!-- engines:end -->"
    old = results.read_text(encoding="utf-8") if results.exists() else ""
    start, stop = old.find(begin), old.find(end)
    return "\n" + old[start:stop + len(end)] + "\n" if 0 <= start < stop else ""


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--core-bench", type=Path, required=True)
    parser.add_argument("--work-dir", type=Path, required=True)
    parser.add_argument("--results", type=Path)
    parser.add_argument("--chart", type=Path)
    parser.add_argument("--quick", action="store_true", help="fewer repeats, for trying the harness")
    args = parser.parse_args()
    args.work_dir.mkdir(parents=True, exist_ok=True)

    if args.quick:
        s = Settings(repeats=5, slow_repeats=3, target=0.02, dateparser_slice=2000,
                     core_repetitions=3, core_min_time=0.05)
    else:
        s = Settings(repeats=21, slow_repeats=7, target=0.05, dateparser_slice=4000,
                     core_repetitions=10, core_min_time=0.1)

    import dateparser

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = load_average()
    fortunes = corpus.read_fortunes()
    sprinkled = corpus.sprinkle(fortunes)
    guide = corpus.read_guide()
    texts = [
        Text("fortunes", "the fortunes", fortunes, len(fortunes.encode("utf-8"))),
        Text("fortunes-sprinkled", "the sprinkled fortunes", sprinkled.text,
             len(sprinkled.text.encode("utf-8"))),
        Text("focalinux", "the Foca Linux guide", guide, len(guide.encode("utf-8"))),
    ]

    report = Report()
    call_overhead(report, s)
    python_speeds = throughput(report, s, texts)
    spans_bench.throughput_section(report, s, texts, paired, loop_extract_all, cell, ratio_cell, verdict)
    spans_bench.chat_section(report)
    peers_section(report, s, texts)
    dateparser_section(report, s, texts)
    scaling_section(report, s)
    core_section(report, s, args.core_bench, args.work_dir, texts, python_speeds)
    load_after = load_average()

    table = report.markdown()
    print(table)
    print()
    for note in report.notes:
        print("- " + note)

    if args.results:
        header = [
            "# datafala benchmark results",
            "",
            f"Written by `make bench` (bench/run.py){' with --quick' if args.quick else ''}. "
            "Every figure is the median over repeated runs, followed by [smallest–largest run]; "
            "every ratio is taken run by run between two figures measured side by side in the "
            "same process.",
            "",
            f"- Run: {started:%Y-%m-%d %H:%M} UTC, revision {git_revision()}",
            f"- Machine: {cpu_model()}, {os.cpu_count()} logical CPUs; load average "
            f"(1, 5, 15 min) {load_before} at the start, {load_after} at the end",
            f"- Python {platform.python_version()} ({sys.executable}); dateparser "
            f"{dateparser.__version__}",
            f"- Text: {corpus.FORTUNES_PATH} (Debian's fortunes-br) as it is, '%' separator lines "
            f"kept: {texts[0].utf8_bytes:,} bytes of UTF-8, {len(fortunes):,} characters. "
            f"Sprinkled: the same with {sprinkled.inserted} phrases put in, one every "
            f"{corpus.SPRINKLE_EVERY} characters or so, the {corpus.FAMILIES} families in turn "
            f"({', '.join(corpus.SPRINKLED_PHRASES[:corpus.FAMILIES])}, ...): "
            f"{texts[1].utf8_bytes:,} bytes.",
            f"- Second text: the Foca Linux guide to GNU/Linux in Brazilian Portuguese (Debian's "
            f"focalinux-text), its {len(corpus.GUIDE_VOLUMES)} volumes "
            f"({', '.join(corpus.guide_paths())}) one after the other, as shipped, re-encoded "
            f"from ISO-8859-1: {texts[2].utf8_bytes:,} bytes of UTF-8, {len(guide):,} characters.",
            "",
        ]
        chart_line = [f"![throughput]({args.chart.name})", ""] if args.chart else []
        args.results.write_text("\n".join(header + [table, ""] + ["- " + n for n in report.notes]
                                          + [""] + chart_line) + kept_engines_section(args.results),
                                encoding="utf-8")
        progress(f"wrote {args.results}")
    if args.chart:
        write_chart(report, texts, args.chart)
        progress(f"wrote {args.chart}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
