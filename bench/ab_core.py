"""Two builds of the core benchmark, side by side, on a machine shared with other work.

    bench/ab_core.py --base OLD_BENCH --new NEW_BENCH [--corpus FILE ...]
                     [--filter REGEX] [--rounds N] [--label-base REV] [--label-new REV]
                     [--results FILE]

Without --corpus it runs over the fortunes and the Foca Linux guide as bench/corpus.py reads
them (`make bench-system-packages` installs them).

Runs the two executables (datafala_core_bench of two revisions) in turn, round after round,
each round a few Google Benchmark repetitions, and writes a Markdown table of each benchmark's
fastest run and median run under each build, with their ratios. On a machine whose other
tenants slow a run by up to two times, the fastest run of many is the figure least disturbed
by them, and taking the builds in turn keeps a slow spell from falling on one build only.
The medians are given beside it, so a change that only moves the best case shows.
"""

from __future__ import annotations

import argparse
import datetime as dt
import json
import os
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import corpus  # noqa: E402


def one_round(executable: Path, corpora: list[Path], pattern: str, repetitions: int) -> dict[str, list[float]]:
    command = [str(executable), *[f"--corpus={c}" for c in corpora], f"--benchmark_filter={pattern}",
               "--benchmark_min_time=0.1", f"--benchmark_repetitions={repetitions}",
               "--benchmark_format=json"]
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    times: dict[str, list[float]] = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            times.setdefault(b["run_name"], []).append(float(b["cpu_time"]))
    return times


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--base", type=Path, required=True)
    parser.add_argument("--new", type=Path, required=True)
    parser.add_argument("--corpus", type=Path, action="append")
    parser.add_argument("--filter", default="^(extract_all|phrase_start_masks|attempt_rejected|attempt_found|"
                                            "everyday_spans|everyday_masks)/")
    parser.add_argument("--rounds", type=int, default=6)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--label-base", default="base")
    parser.add_argument("--label-new", default="new")
    parser.add_argument("--results", type=Path)
    args = parser.parse_args()
    if not args.corpus:
        directory = Path(tempfile.mkdtemp(prefix="datafala-ab-"))
        args.corpus = [directory / "fortunes.txt", directory / "foca.txt"]
        args.corpus[0].write_text(corpus.read_fortunes(), encoding="utf-8")
        args.corpus[1].write_text(corpus.read_guide(), encoding="utf-8")

    runs: dict[str, dict[str, list[float]]] = {"base": {}, "new": {}}
    load_start = os.getloadavg()
    for r in range(args.rounds):
        order = [("base", args.base), ("new", args.new)]
        if r % 2:
            order.reverse()
        for key, executable in order:
            for name, times in one_round(executable, args.corpus, args.filter, args.repetitions).items():
                runs[key].setdefault(name, []).extend(times)
        print(f"[ab] round {r + 1} of {args.rounds}", file=sys.stderr)
    load_end = os.getloadavg()

    lines = [
        f"# Core benchmark: {args.label_base} against {args.label_new}",
        "",
        "Written by `bench/ab_core.py`. CPU time per iteration of each benchmark of "
        "`datafala_core_bench`, the two builds taken in turn for "
        f"{args.rounds} rounds of {args.repetitions} repetitions each.",
        "",
        f"- Run: {dt.datetime.now(dt.timezone.utc):%Y-%m-%d %H:%M} UTC",
        f"- Load average (1, 5, 15 min): {' '.join(f'{x:.2f}' for x in load_start)} at the start, "
        f"{' '.join(f'{x:.2f}' for x in load_end)} at the end",
        f"- Texts: {', '.join(c.name for c in args.corpus)}",
        "",
        f"| Benchmark | {args.label_base}: fastest | {args.label_new}: fastest | ratio | "
        f"{args.label_base}: median | {args.label_new}: median | ratio |",
        "|---|---|---|---|---|---|---|",
    ]
    for name in runs["base"]:
        if name not in runs["new"]:
            continue
        a, b = runs["base"][name], runs["new"][name]
        fa, fb = min(a), min(b)
        ma, mb = statistics.median(a), statistics.median(b)
        lines.append(f"| {name} | {fa / 1000:,.1f} µs | {fb / 1000:,.1f} µs | {fb / fa:.3f}x | "
                     f"{ma / 1000:,.1f} µs | {mb / 1000:,.1f} µs | {mb / ma:.3f}x |")
    text = "\n".join(lines) + "\n"
    if args.results:
        args.results.write_text(text, encoding="utf-8")
    print(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
