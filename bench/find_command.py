"""datafala-find against the batch call it competes with: the command over
a file of paragraphs, one job, against datafala_spans.dates_column over the
same paragraphs in this process; and --jobs 2 against --jobs 1 on two cores.

    python bench/find_command.py [--results bench/find_results.md] [--quick]

The file is the fortunes as documents (corpus.documents), one paragraph
each, an empty line after each, repeated to --megabytes. The runs are taken
in turn, `repeats` times after one warm-up run of each, so that each ratio
compares runs made under the same load. The command is the installed
script beside this interpreter, run as users run it, its records written to
/dev/null; its times are wall-clock and include the interpreter's start.
"""

from __future__ import annotations

import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import datafala_spans  # noqa: E402

import corpus  # noqa: E402
from run import fmt  # noqa: E402

COMMAND = Path(sys.executable).parent / "datafala-find"
REFERENCE = datetime.date(2024, 3, 1)
MB = 1e6


def progress(message: str) -> None:
    print(f"[bench-find] {message}", file=sys.stderr, flush=True)


def timed(run) -> float:
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def command_run(path: Path, jobs: int, cores: str | None):
    args = [str(COMMAND), str(path), "--reference", REFERENCE.isoformat(), "--jobs", str(jobs),
            "--output", os.devnull]
    if cores is not None:
        args = ["taskset", "-c", cores, *args]
    return lambda: subprocess.run(args, check=True)


def ratio_cell(values: list[float]) -> str:
    return f"{fmt(statistics.median(values))}x [{fmt(min(values))}–{fmt(max(values))}]"


def seconds_cell(values: list[float]) -> str:
    return f"{fmt(statistics.median(values))} s [{fmt(min(values))}–{fmt(max(values))}]"


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--results", type=Path)
    parser.add_argument("--megabytes", type=int, default=None)
    parser.add_argument("--repeats", type=int, default=None)
    parser.add_argument("--quick", action="store_true", help="a smaller file and fewer repeats")
    args = parser.parse_args()
    megabytes = args.megabytes or (20 if args.quick else 200)
    repeats = args.repeats or (2 if args.quick else 3)
    two_cores = shutil.which("taskset") is not None and len(os.sched_getaffinity(0)) >= 2

    import pyarrow as pa

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    docs = corpus.documents(corpus.read_fortunes())
    unit = "\n\n".join(doc.strip("\n") for doc in docs) + "\n\n"
    text = corpus.repeated_to_size(unit, megabytes * 1_000_000)
    text = text[:text.rfind("\n\n") + 2]
    paragraphs = pa.array([p for p in text.split("\n\n") if p], pa.string())
    utf8_bytes = len(text.encode("utf-8"))
    with tempfile.TemporaryDirectory() as work:
        path = Path(work) / "paragraphs.txt"
        path.write_text(text, encoding="utf-8")
        del text
        runs = {
            "dates_column": lambda: datafala_spans.dates_column(paragraphs, REFERENCE),
            "jobs 1": command_run(path, 1, None),
        }
        if two_cores:
            runs["jobs 1, 2 cores"] = command_run(path, 1, "0,1")
            runs["jobs 2, 2 cores"] = command_run(path, 2, "0,1")
        progress(f"{utf8_bytes / MB:.0f} MB, {len(paragraphs):,} paragraphs; warm-up")
        for run in runs.values():
            run()
        times: dict[str, list[float]] = {name: [] for name in runs}
        for k in range(repeats):
            progress(f"round {k + 1} of {repeats}")
            for name, run in runs.items():
                times[name].append(timed(run))
    load_after = " ".join(Path("/proc/loadavg").read_text().split()[:3])

    def per(a: str, b: str) -> list[float]:
        return [x / y for x, y in zip(times[a], times[b])]

    rows = [
        ("`datafala-find`, 1 job / `dates_column` over its paragraphs", ratio_cell(per("jobs 1", "dates_column")),
         "≤ 1.5x (bound 2.5x)", f"{seconds_cell(times['jobs 1'])} / {seconds_cell(times['dates_column'])}"),
    ]
    if two_cores:
        rows.append(("`datafala-find --jobs 2` / `--jobs 1`, on 2 cores (`taskset -c 0,1`)",
                     ratio_cell(per("jobs 2, 2 cores", "jobs 1, 2 cores")), "≤ 0.55x (bound 0.7x)",
                     f"{seconds_cell(times['jobs 2, 2 cores'])} / {seconds_cell(times['jobs 1, 2 cores'])}"))
    table = ["| Figure | Ratio, median [smallest–largest] | Goal | Times |", "|---|---|---|---|",
             *(f"| {' | '.join(row)} |" for row in rows)]
    mb_s = [utf8_bytes / MB / s for s in times["jobs 1"]]
    lines = [
        "# datafala-find",
        "",
        f"Written by bench/find_command.py{' with --quick' if args.quick else ''}. Wall-clock times of "
        f"{repeats} rounds after one warm-up run of each, the runs of a round taken in turn.",
        "",
        f"- Run: {started:%Y-%m-%d %H:%M} UTC; {os.cpu_count()} logical CPUs; load average {load_before} "
        f"at the start, {load_after} at the end; Python {platform.python_version()}",
        f"- File: {utf8_bytes:,} bytes of UTF-8, {len(paragraphs):,} paragraphs (the fortunes of "
        f"{corpus.FORTUNES_PATH} with one phrase each, an empty line after each, repeated); reference "
        f"{REFERENCE}; the command writes JSON Lines to /dev/null, and runs at "
        f"{fmt(statistics.median(mb_s))} MB/s with one job.",
        "- `dates_column` reads the paragraphs as one pyarrow string column, made beforehand, in this "
        "process; the command reads, decodes, scans, resolves and writes every record, and starts an "
        "interpreter.",
        "",
        *table,
    ]
    result = "\n".join(lines)
    print(result)
    if args.results:
        args.results.write_text(result + "\n", encoding="utf-8")
        progress(f"wrote {args.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
