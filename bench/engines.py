"""Spark and Dask against a plain loop: documents/s, MB/s and the engine's
overhead per document, at 1 and 2 workers.

    python bench/engines.py [--results bench/results.md] [--quick]

The rows are the fortunes as documents (corpus.documents), repeated to
--documents rows, each with its own reference date. Every engine figure is
paired with a run of the single-process loop over the same rows, taken just
before it in the same process, so each ratio compares two runs made under the
same load. Times are wall-clock (the engines work in other processes).
Prints one table; with --results, rewrites the section of that file between
the markers below and leaves the rest of it as it is. `make bench-engines`
runs it in the engines' venv.
"""

from __future__ import annotations

import argparse
import datetime
import json
import os
import platform
import statistics
import subprocess
import sys
import time
from collections.abc import Callable
from dataclasses import dataclass
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent
sys.path.insert(0, str(ROOT / "examples"))

import datafala  # noqa: E402

import corpus  # noqa: E402
from run import fmt  # noqa: E402

BEGIN = "<!-- engines:begin -->"
END = "<!-- engines:end -->"
MB = 1e6
PARTITIONS = 8


def progress(message: str) -> None:
    print(f"[bench-engines] {message}", file=sys.stderr, flush=True)


def cell(values: list[float], unit: str = "") -> str:
    unit = f" {unit}" if unit else ""
    return f"{fmt(statistics.median(values))}{unit} [{fmt(min(values))}–{fmt(max(values))}]"


def timed(run: Callable[[], int]) -> tuple[float, int]:
    start = time.perf_counter()
    found = run()
    return time.perf_counter() - start, found


def loop_count(texts: list[str], nows: list[datetime.date]) -> int:
    """The baseline: the same work, in this process, one row after another."""
    extract_all = datafala.extract_all
    return sum(len([e.relative_to(now) for e in extract_all(text, "pt-BR")])
               for text, now in zip(texts, nows))


@dataclass
class Measured:
    engine: str
    workers: int
    engine_s: list[float]
    loop_s: list[float]


def spark_runs(frame, workers: int, repeats: int, texts, nows, mapped: bool) -> list[list[float]]:
    """The loop's times, the pandas UDF's, and with `mapped` mapInPandas' too,
    the three taken in turn."""
    import spark_dates
    from pyspark.sql import functions as F

    spark = spark_dates.local_session(f"local[{workers}]", "datafala-bench")
    spark.sparkContext.setLogLevel("ERROR")
    try:
        df = spark.createDataFrame(frame).repartition(PARTITIONS).cache()
        df.count()
        def runner(add: Callable) -> Callable[[], int]:
            return lambda: add(df).select(F.sum(F.size("dates")).alias("n")).collect()[0].n

        adds = [spark_dates.with_dates] + ([spark_dates.map_dates] if mapped else [])
        return paired([runner(add) for add in adds], repeats, texts, nows)
    finally:
        spark.stop()


def dask_runs(frame, workers: int, repeats: int, texts, nows) -> list[list[float]]:
    import dask.dataframe as dd
    import dask_dates
    from distributed import Client, wait

    with dask_dates.local_cluster(workers) as cluster, Client(cluster):
        df = dd.from_pandas(frame, npartitions=PARTITIONS).persist()
        wait(df)

        def run() -> int:
            return int(dask_dates.with_dates(df)["dates"].map(len, meta=("dates", "int64")).sum().compute())

        return paired([run], repeats, texts, nows)


def paired(runs: list[Callable[[], int]], repeats: int, texts, nows) -> list[list[float]]:
    """The times of the loop and of each run, taken in turn `repeats` times."""
    expected = loop_count(texts, nows)
    for run in runs:
        _, warm = timed(run)  # starts the Python workers and imports datafala there
        assert warm == expected, (warm, expected)
    times: list[list[float]] = [[] for _ in range(len(runs) + 1)]
    for _ in range(repeats):
        times[0].append(timed(lambda: loop_count(texts, nows))[0])
        for k, run in enumerate(runs, 1):
            seconds, found = timed(run)
            assert found == expected, (found, expected)
            times[k].append(seconds)
    return times


def table(measured: list[Measured], documents: int, utf8_bytes: int) -> str:
    head = ["Engine", "Workers", "Documents/s", "MB/s", "Loop, same run", "Engine vs loop",
            "Overhead per document"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for m in measured:
        docs_s = [documents / s for s in m.engine_s]
        mb_s = [utf8_bytes / MB / s for s in m.engine_s]
        loop_docs_s = [documents / s for s in m.loop_s]
        speedup = [lo / e for e, lo in zip(m.engine_s, m.loop_s)]
        # Worker time beyond the loop's own work, per document: what the
        # engine adds (scheduling, serialisation, the trip to the workers).
        overhead = [(m.workers * e - lo) / documents * 1e6 for e, lo in zip(m.engine_s, m.loop_s)]
        lines.append("| " + " | ".join([
            m.engine, str(m.workers), cell(docs_s), cell(mb_s), cell(loop_docs_s, "docs/s"),
            cell(speedup).replace(" [", "x [", 1), cell(overhead, "µs")]) + " |")
    return "\n".join(lines)


def write_section(path: Path, section: str) -> None:
    """Puts `section` between the markers of `path`, or at its end."""
    text = path.read_text(encoding="utf-8") if path.exists() else ""
    block = f"{BEGIN}\n{section}\n{END}"
    if BEGIN in text and END in text:
        head, rest = text.split(BEGIN, 1)
        text = head + block + rest.split(END, 1)[1]
    else:
        text = text.rstrip("\n") + ("\n\n" if text else "") + block + "\n"
    path.write_text(text, encoding="utf-8")


CONFIGS = [("Spark, pandas UDF", "spark-udf", 1), ("Dask, map_partitions", "dask", 1),
           ("Spark, pandas UDF", "spark-udf", 2), ("Dask, map_partitions", "dask", 2),
           ("Spark, mapInPandas", "spark-map", 2)]


def rows(documents: int) -> tuple[list[str], list[datetime.date], int]:
    docs = corpus.documents(corpus.read_fortunes())
    texts = [docs[i % len(docs)] for i in range(documents)]
    return texts, corpus.reference_dates(documents), len(docs)


def child(engine: str, workers: int, documents: int, repeats: int) -> None:
    """One engine at one size in a process of its own: a fresh JVM or
    cluster, no state left by the previous one. Prints its times as JSON."""
    import pandas as pd

    texts, nows, _ = rows(documents)
    if engine == "dask":
        frame = pd.DataFrame({"text": texts, "reference": pd.to_datetime(nows)})
        times = dask_runs(frame, workers, repeats, texts, nows)
    else:
        frame = pd.DataFrame({"text": texts, "reference": nows})
        times = spark_runs(frame, workers, repeats, texts, nows, mapped=engine == "spark-map")
    print(json.dumps({"loop_s": times[0], "engine_s": times[-1], "udf_s": times[1]}))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--results", type=Path)
    parser.add_argument("--documents", type=int, default=None)
    parser.add_argument("--repeats", type=int, default=None)
    parser.add_argument("--quick", action="store_true", help="fewer rows and repeats, to try the harness")
    parser.add_argument("--child", nargs=2, metavar=("ENGINE", "WORKERS"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    documents = args.documents or (20_000 if args.quick else 400_000)
    repeats = args.repeats or (2 if args.quick else 5)
    if args.child:
        child(args.child[0], int(args.child[1]), documents, repeats)
        return 0

    import dask
    import distributed
    import pandas as pd
    import pyspark

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    texts, nows, fortunes = rows(documents)
    utf8_bytes = sum(len(t.encode("utf-8")) for t in texts)

    measured: list[Measured] = []
    for label, engine, workers in CONFIGS:
        progress(f"{label}, {workers} worker(s), {documents:,} documents")
        out = subprocess.run([sys.executable, __file__, "--child", engine, str(workers),
                              "--documents", str(documents), "--repeats", str(repeats)],
                             stdout=subprocess.PIPE, check=True, text=True)
        times = json.loads(out.stdout.strip().splitlines()[-1])
        measured.append(Measured(label, workers, times["engine_s"], times["loop_s"]))
        if engine == "spark-map":
            map_vs_udf = [m / u for m, u in zip(times["engine_s"], times["udf_s"])]
    load_after = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    result = table(measured, documents, utf8_bytes)
    print(result)
    section = "\n".join([
        "## Engines",
        "",
        f"Written by `make bench-engines` (bench/engines.py){' with --quick' if args.quick else ''}; "
        "the rest of this file is kept as it was. Wall-clock times, median [smallest–largest] of "
        f"{repeats} runs after one warm-up run; each engine run is paired with a run of the plain "
        "single-process loop over the same rows, taken just before it.",
        "",
        f"- Run: {started:%Y-%m-%d %H:%M} UTC; {os.cpu_count()} logical CPUs; load average "
        f"{load_before} at the start, {load_after} at the end",
        f"- Python {platform.python_version()}; PySpark {pyspark.__version__}, Dask {dask.__version__}, "
        f"distributed {distributed.__version__}, pandas {pd.__version__}",
        f"- Rows: {documents:,} documents ({utf8_bytes:,} bytes of UTF-8), the {fortunes:,} fortunes of "
        f"{corpus.FORTUNES_PATH} with one phrase each, repeated; reference dates from "
        f"{min(nows)} to {max(nows)}. Each run resolves every phrase and sums the number of dates "
        "per row; the data is loaded into the engine (cached, persisted) beforehand, in "
        f"{PARTITIONS} partitions. Each engine and size runs in a fresh process of its own.",
        "- Overhead per document: workers × engine time − loop time, over the documents: the "
        "worker time the engine adds to the loop's own work.",
        "- mapInPandas against the pandas UDF, the two taken in turn in the same local[2] session "
        f"(the mapInPandas row's runs): mapInPandas takes {cell(map_vs_udf).replace(' [', 'x [', 1)} "
        "the UDF's time.",
        "",
        result,
    ])
    if args.results:
        write_section(args.results, section)
        progress(f"wrote the engines section of {args.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
