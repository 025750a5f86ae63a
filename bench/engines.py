"""The batch call, datafala_spans.dates_column, and the engine helpers of
datafala_spans that use it (spark, dask, polars, duckdb) against a plain loop:
documents/s, MB/s, the ratio to the loop and to the batch call alone, and the
peak memory of the batch call.

    python bench/engines.py [--results bench/results.md] [--quick]

The rows are the fortunes as documents (corpus.documents), repeated to
--documents rows, each with its own reference date. Every figure is paired
with runs of the single-process loop and of the batch call alone over the
same rows, taken in turn with it in the same process, so each ratio compares
runs made under the same load. Times are wall-clock (Spark and Dask work in
other processes). The helpers read find_all's defaults (the everyday grammar
on whole words), so their loop is a loop of datafala_spans.find_all; the
batch call is also timed with grammar="exact", whole_words=False against the
extract_all loop. The per-row pandas UDF and
map_partitions recipes that these replace are measured no more: their last
figures (0.16x and 0.26x the loop at one worker) are in the history of
bench/results.md.

Prints the tables; with --results, rewrites the section of that file between
the markers below and leaves the rest of it as it is. `make bench-engines`
runs it in the engines' venv.
"""

from __future__ import annotations

import argparse
import datetime
import json
import os
import platform
import resource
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
import datafala_spans  # noqa: E402

import corpus  # noqa: E402
from run import fmt  # noqa: E402

BEGIN = "<!-- engines:begin -->"
END = "<!-- engines:end -->"
MB = 1e6
PARTITIONS = 8
MEMORY_DOCUMENTS = 1_000_000
# What the recipes compute: the phrases of datafala.extract_all.
EXACT = {"grammar": "exact", "whole_words": False}


def progress(message: str) -> None:
    print(f"[bench-engines] {message}", file=sys.stderr, flush=True)


def cell(values: list[float], unit: str = "") -> str:
    unit = f" {unit}" if unit else ""
    return f"{fmt(statistics.median(values))}{unit} [{fmt(min(values))}–{fmt(max(values))}]"


def ratio(values: list[float]) -> str:
    return cell(values).replace(" [", "x [", 1)


def timed(run: Callable[[], int]) -> tuple[float, int]:
    start = time.perf_counter()
    found = run()
    return time.perf_counter() - start, found


def loop_count(texts: list[str], nows: list[datetime.date]) -> int:
    """The baseline of the recipes: the same work, in this process, one row
    after another."""
    extract_all = datafala.extract_all
    return sum(len([e.relative_to(now) for e in extract_all(text, "pt-BR")])
               for text, now in zip(texts, nows))


def find_all_loop_count(texts: list[str], nows: list[datetime.date]) -> int:
    """The baseline of the batch call with its defaults."""
    find_all = datafala_spans.find_all
    return sum(len([s.relative_to(now) for s in find_all(text, "pt-BR")])
               for text, now in zip(texts, nows))


def dates_found(column) -> int:
    """The number of dates (null ones included) of a list<date32> column."""
    import pyarrow as pa
    import pyarrow.compute as pc

    return pc.sum(pc.list_value_length(pa.array(column))).as_py() or 0


def batch_run(table, options: dict) -> Callable[[], int]:
    text, reference = table.column("text"), table.column("reference")
    return lambda: dates_found(datafala_spans.dates_column(text, reference, **options))


def paired(loop: Callable[[], int], runs: list[Callable[[], int]], repeats: int) -> list[list[float]]:
    """The times of the loop and of each run, taken in turn `repeats` times,
    after one warm-up run of each (which starts workers and imports datafala
    there); every run must find what the loop finds."""
    expected = loop()
    for run in runs:
        _, warm = timed(run)
        assert warm == expected, (warm, expected)
    times: list[list[float]] = [[] for _ in range(len(runs) + 1)]
    for _ in range(repeats):
        times[0].append(timed(loop)[0])
        for k, run in enumerate(runs, 1):
            seconds, found = timed(run)
            assert found == expected, (found, expected)
            times[k].append(seconds)
    return times


def spark_runs(table, workers: int) -> list[Callable[[], int]]:
    """The Arrow UDF's run and mapInArrow's, on one session kept for the
    child's life."""
    import spark_dates
    from pyspark.sql import functions as F

    import datafala_spans.spark

    spark = spark_dates.local_session(f"local[{workers}]", "datafala-bench")
    spark.sparkContext.setLogLevel("ERROR")
    df = spark.createDataFrame(table.select(["text", "reference"]).to_pandas()).repartition(PARTITIONS).cache()
    df.count()

    def runner(via: str) -> Callable[[], int]:
        added = datafala_spans.spark.with_dates(df, via=via)
        return lambda: added.select(F.sum(F.size("dates")).alias("n")).collect()[0].n

    return [runner("arrow_udf"), runner("mapInArrow")]


def dask_runs(table, workers: int) -> list[Callable[[], int]]:
    import dask.dataframe as dd
    import dask_dates
    import pandas as pd
    from distributed import Client, wait

    import datafala_spans.dask

    cluster = dask_dates.local_cluster(workers)
    Client(cluster)
    frame = table.select(["text", "reference"]).to_pandas(types_mapper=pd.ArrowDtype)
    frame["text"] = frame["text"].astype("string[pyarrow]")
    df = dd.from_pandas(frame, npartitions=PARTITIONS).persist()
    wait(df)

    def run() -> int:
        counts = datafala_spans.dask.dates(df["text"], df["reference"]).map_partitions(
            lambda s: pd.Series([dates_found(s.array)]), meta=("dates", "int64"))
        return int(counts.sum().compute())

    return [run]


def polars_runs(table) -> list[Callable[[], int]]:
    import polars as pl

    import datafala_spans.polars  # noqa: F401

    df = pl.from_arrow(table.select(["text", "reference"]))
    count = pl.col("text").datafala.dates(pl.col("reference")).list.len().sum()
    return [lambda: df.lazy().select(count).collect().item()]


def duckdb_runs(table, threads: int) -> list[Callable[[], int]]:
    import duckdb

    import datafala_spans.duckdb

    con = duckdb.connect(config={"threads": threads})
    datafala_spans.duckdb.register(con)
    con.register("source", table.select(["text", "reference"]))
    con.execute("CREATE TABLE docs AS SELECT * FROM source")
    relation = con.sql("SELECT sum(len(datafala_dates(text, reference))) AS n FROM docs")
    return [lambda: relation.fetchall()[0][0]]


# (label, engine, workers): each in a child process of its own, a fresh JVM
# or cluster, no state left by the previous one.
CONFIGS = [("Spark", "spark", 1), ("Dask, map_partitions", "dask", 1), ("Polars", "polars", 1),
           ("DuckDB, Python function of type 'arrow'", "duckdb", 1), ("Spark", "spark", 2),
           ("Dask, map_partitions", "dask", 2), ("DuckDB, Python function of type 'arrow'", "duckdb", 2)]
SPARK_PATHS = ["Spark, `arrow_udf` (`datafala_spans.spark.dates`)", "Spark, `mapInArrow`"]


def rows(documents: int) -> tuple[list[str], list[datetime.date], int]:
    docs = corpus.documents(corpus.read_fortunes())
    texts = [docs[i % len(docs)] for i in range(documents)]
    return texts, corpus.reference_dates(documents), len(docs)


def arrow_table(texts: list[str], nows: list[datetime.date]):
    import pyarrow as pa

    return pa.table({"text": pa.array(texts, pa.string()), "reference": pa.array(nows, pa.date32())})


def child(engine: str, workers: int, documents: int, repeats: int) -> None:
    """One engine in a process of its own; prints the times as JSON: the
    loop's first, then the batch call's, then the engine's runs."""
    texts, nows, _ = rows(documents)
    table = arrow_table(texts, nows)
    if engine == "batch":
        exact = paired(lambda: loop_count(texts, nows), [batch_run(table, EXACT)], repeats)
        everyday = paired(lambda: find_all_loop_count(texts, nows), [batch_run(table, {})], repeats)
        print(json.dumps({"exact": exact, "everyday": everyday}))
        return
    runs = {"spark": lambda: spark_runs(table, workers), "dask": lambda: dask_runs(table, workers),
            "polars": lambda: polars_runs(table), "duckdb": lambda: duckdb_runs(table, workers)}[engine]()
    # The helpers read find_all's defaults, as the loop and the batch call here do.
    print(json.dumps({"times": paired(lambda: find_all_loop_count(texts, nows), [batch_run(table, {})] + runs,
                                      repeats)}))


def resident_bytes() -> int:
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def memory_child(options: dict) -> None:
    """Peak RSS of dates_column over MEMORY_DOCUMENTS documents, in a process
    whose high-water mark nothing else has raised much: the input's buffers
    are made once each with NumPy, at their final size, not from Python
    objects."""
    import numpy as np
    import pyarrow as pa

    docs = [d.encode("utf-8") for d in corpus.documents(corpus.read_fortunes())]
    start = resident_bytes()
    rounds = -(-MEMORY_DOCUMENTS // len(docs))
    lengths = np.tile(np.array([len(d) for d in docs], np.int64), rounds)[:MEMORY_DOCUMENTS]
    offsets = np.zeros(MEMORY_DOCUMENTS + 1, np.int32)
    np.cumsum(lengths, out=offsets[1:])
    data = np.tile(np.frombuffer(b"".join(docs), np.uint8), rounds)[:offsets[-1]]
    texts = pa.Array.from_buffers(pa.string(), MEMORY_DOCUMENTS, [None, pa.py_buffer(offsets), pa.py_buffer(data)])
    days = (np.arange(MEMORY_DOCUMENTS, dtype=np.int32) * corpus.REFERENCE_STRIDE) % corpus.REFERENCE_DAYS + \
        (corpus.FIRST_REFERENCE - datetime.date(1970, 1, 1)).days
    references = pa.Array.from_buffers(pa.date32(), MEMORY_DOCUMENTS, [None, pa.py_buffer(days)])
    del lengths
    before_call = resident_bytes()
    high_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    dates = pa.array(datafala_spans.dates_column(texts, references, **options))
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    print(json.dumps({"start": start, "before_call": before_call, "high_before": high_before, "peak": peak,
                      "input": texts.nbytes + references.nbytes, "output": dates.nbytes}))


@dataclass
class Measured:
    path: str
    workers: int
    engine_s: list[float]
    loop_s: list[float]
    batch_s: list[float] | None  # the batch call alone, same run
    goal: str


def goal_for(path: str, workers: int) -> str:
    if path.startswith("`dates_column`"):
        return "≥ 10x (bound 4x)"
    if workers == 1 and path.startswith(("Spark", "Dask")):
        return "≥ 1x (bound 0.6x)"
    if path == "Polars":
        return "≤ 1.1x the batch call's time (bound 1.2x)"
    if workers == 1 and path.startswith("DuckDB"):
        return "≤ 1.2x the batch call's time (bound 1.5x)"
    return ""


def table(measured: list[Measured], documents: int, utf8_bytes: int) -> str:
    head = ["Path", "Workers", "Documents/s", "MB/s", "Loop, same run", "Speed vs loop", "Goal",
            "Time vs the batch call alone", "Added per document"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    for m in measured:
        docs_s = [documents / s for s in m.engine_s]
        mb_s = [utf8_bytes / MB / s for s in m.engine_s]
        loop_docs_s = [documents / s for s in m.loop_s]
        speedup = [lo / e for e, lo in zip(m.engine_s, m.loop_s)]
        if m.batch_s is None:
            vs_batch = added = "—"
        else:
            vs_batch = ratio([e / b for e, b in zip(m.engine_s, m.batch_s)])
            # Worker time beyond the batch call's own work, per document: what
            # the engine adds (scheduling, moving batches, the trip to the workers).
            added = cell([(m.workers * e - b) / documents * 1e6 for e, b in zip(m.engine_s, m.batch_s)], "µs")
        lines.append("| " + " | ".join([
            m.path, str(m.workers), cell(docs_s), cell(mb_s), cell(loop_docs_s, "docs/s"), ratio(speedup),
            m.goal, vs_batch, added]) + " |")
    return "\n".join(lines)


def memory_line(label: str, m: dict) -> str:
    growth = m["peak"] - m["start"]
    own = m["input"] + m["output"]
    return (f"- Peak RSS of `dates_column` ({label}) over {MEMORY_DOCUMENTS:,} documents, in a fresh process: "
            f"{fmt(growth / MB)} MB above the process before the input was made, against "
            f"{fmt(m['input'] / MB)} MB of input (`texts.nbytes + references.nbytes`) + "
            f"{fmt(m['output'] / MB)} MB of output (`pa.array(col).nbytes`) = {fmt(own / MB)} MB: "
            f"{fmt(growth / own)}x; the call itself raised the high-water mark by "
            f"{fmt((m['peak'] - max(m['before_call'], m['high_before'])) / MB)} MB.")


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


def run_child(args: list[str]) -> dict:
    out = subprocess.run([sys.executable, __file__, *args], stdout=subprocess.PIPE, check=True, text=True)
    return json.loads(out.stdout.strip().splitlines()[-1])


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--results", type=Path)
    parser.add_argument("--documents", type=int, default=None)
    parser.add_argument("--repeats", type=int, default=None)
    parser.add_argument("--quick", action="store_true", help="fewer rows and repeats, to try the harness")
    parser.add_argument("--child", nargs=2, metavar=("ENGINE", "WORKERS"), help=argparse.SUPPRESS)
    parser.add_argument("--memory-child", choices=["exact", "everyday"], help=argparse.SUPPRESS)
    args = parser.parse_args()
    documents = args.documents or (20_000 if args.quick else 400_000)
    repeats = args.repeats or (2 if args.quick else 5)
    if args.child:
        child(args.child[0], int(args.child[1]), documents, repeats)
        return 0
    if args.memory_child:
        memory_child(EXACT if args.memory_child == "exact" else {})
        return 0

    import dask
    import distributed
    import duckdb
    import pandas as pd
    import polars
    import pyarrow
    import pyspark

    started = datetime.datetime.now(datetime.timezone.utc)
    load_before = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    texts, nows, fortunes = rows(documents)
    utf8_bytes = sum(len(t.encode("utf-8")) for t in texts)
    sizes = ["--documents", str(documents), "--repeats", str(repeats)]

    progress(f"the batch call alone, {documents:,} documents")
    batch = run_child(["--child", "batch", "1", *sizes])
    measured = [
        Measured('`dates_column(grammar="exact", whole_words=False)` vs the `extract_all` loop', 1,
                 batch["exact"][1], batch["exact"][0], None, goal_for("`dates_column`", 1)),
        Measured("`dates_column()`, everyday grammar, whole words, vs a `find_all()` loop", 1,
                 batch["everyday"][1], batch["everyday"][0], None, goal_for("`dates_column`", 1)),
    ]
    for label, engine, workers in CONFIGS:
        progress(f"{label}, {workers} worker(s), {documents:,} documents")
        loop_s, batch_s, *engine_s = run_child(["--child", engine, str(workers), *sizes])["times"]
        paths = SPARK_PATHS if engine == "spark" else [label]
        for path, times in zip(paths, engine_s):
            measured.append(Measured(path, workers, times, loop_s, batch_s, goal_for(path, workers)))
    progress(f"peak memory, {MEMORY_DOCUMENTS:,} documents")
    memory = {name: run_child(["--memory-child", name]) for name in ("exact", "everyday")}
    load_after = " ".join(Path("/proc/loadavg").read_text().split()[:3])
    result = table(measured, documents, utf8_bytes)
    memory_lines = [memory_line('grammar="exact", whole_words=False', memory["exact"]),
                    memory_line("everyday grammar, whole words", memory["everyday"])]
    print(result)
    print("\n".join(memory_lines))
    section = "\n".join([
        "## Engines",
        "",
        f"Written by `make bench-engines` (bench/engines.py){' with --quick' if args.quick else ''}; "
        "the rest of this file is kept as it was. Wall-clock times, median [smallest–largest] of "
        f"{repeats} runs after one warm-up run; each run is paired with a run of the plain "
        "single-process loop and one of the batch call alone over the same rows, taken in turn with it.",
        "",
        f"- Run: {started:%Y-%m-%d %H:%M} UTC; {os.cpu_count()} logical CPUs; load average "
        f"{load_before} at the start, {load_after} at the end",
        f"- Python {platform.python_version()}; PySpark {pyspark.__version__}, Dask {dask.__version__}, "
        f"distributed {distributed.__version__}, Polars {polars.__version__}, DuckDB {duckdb.__version__}, "
        f"pandas {pd.__version__}, PyArrow {pyarrow.__version__}",
        f"- Rows: {documents:,} documents ({utf8_bytes:,} bytes of UTF-8), the {fortunes:,} fortunes of "
        f"{corpus.FORTUNES_PATH} with one phrase each, repeated; reference dates from "
        f"{min(nows)} to {max(nows)}. Each run resolves every phrase and sums the number of dates "
        "per row; the data is loaded into the engine (cached, persisted, a table) beforehand, in "
        f"{PARTITIONS} partitions for Spark and Dask. Each engine and size runs in a fresh process of its own.",
        "- The first batch row computes what `extract_all` gives, against the loop "
        "`[e.relative_to(now) for e in extract_all(text, \"pt-BR\")]` per row. The second batch row and "
        "the engine helpers read `find_all`'s defaults, against the loop "
        "`[s.relative_to(now) for s in find_all(text, \"pt-BR\")]`; Polars runs a lazy frame.",
        "- Workers: Spark's local[N] cores, Dask's worker processes, DuckDB's threads; Polars runs the "
        "batch call in its own thread.",
        "- Added per document: workers × engine time − the batch call's time, over the documents: "
        "the worker time the engine adds to the batch call's own work.",
        *memory_lines,
        "",
        result,
    ])
    if args.results:
        write_section(args.results, section)
        progress(f"wrote the engines section of {args.results}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
