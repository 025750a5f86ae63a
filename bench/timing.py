"""Timing helpers: tight loops, calibration, paired runs and their statistics.

A loop is a function `loop(n)` that makes the measured call n times with
everything it needs bound as default arguments (locals), so the loop body is
the call alone. Time is the calling thread's CPU time (user and system, so
page faults count), not the wall clock: on a machine shared with builds and
fuzzers, time spent waiting for a CPU is not the code's. Subject and baseline are timed the same way, one right after
the other, swapping which goes first on every repeat, so that a change in the
machine's load touches both sides of a ratio alike. The garbage collector is
off while a loop runs.
"""

from __future__ import annotations

import gc
import statistics
import time
from dataclasses import dataclass
from typing import Callable

Loop = Callable[[int], object]


@dataclass(frozen=True)
class Stat:
    """A median over repeated runs and the spread of those runs."""

    values: tuple[float, ...]

    @property
    def median(self) -> float:
        return statistics.median(self.values)

    @property
    def lo(self) -> float:
        return min(self.values)

    @property
    def hi(self) -> float:
        return max(self.values)

    @property
    def n(self) -> int:
        return len(self.values)

    def scaled(self, factor: float) -> "Stat":
        return Stat(tuple(v * factor for v in self.values))

    def inverse(self, numerator: float = 1.0) -> "Stat":
        return Stat(tuple(numerator / v for v in self.values))


def seconds_per_call(loop: Loop, number: int) -> float:
    enabled = gc.isenabled()
    gc.disable()
    try:
        start = time.thread_time_ns()
        loop(number)
        elapsed = time.thread_time_ns() - start
    finally:
        if enabled:
            gc.enable()
    return elapsed / number / 1e9


def calibrate(loop: Loop, target_seconds: float, max_number: int = 10_000_000) -> int:
    """A call count for which one run of `loop` takes about `target_seconds`."""
    number = 1
    while True:
        per_call = seconds_per_call(loop, number)
        if per_call * number >= target_seconds / 8 or number >= max_number:
            return max(1, min(max_number, round(target_seconds / per_call)))
        number *= 8


@dataclass(frozen=True)
class Paired:
    subject: Stat  # seconds per call
    baseline: Stat  # seconds per call
    ratio: Stat  # subject / baseline, per repeat


def paired(subject: Loop, baseline: Loop, repeats: int, target_seconds: float,
           subject_number: int | None = None, baseline_number: int | None = None) -> Paired:
    """Times `subject` and `baseline` back to back `repeats` times."""
    n_s = subject_number or calibrate(subject, target_seconds)
    n_b = baseline_number or calibrate(baseline, target_seconds)
    seconds_per_call(subject, max(1, n_s // 10))  # warm up both
    seconds_per_call(baseline, max(1, n_b // 10))
    s_times: list[float] = []
    b_times: list[float] = []
    for r in range(repeats):
        if r % 2 == 0:
            s = seconds_per_call(subject, n_s)
            b = seconds_per_call(baseline, n_b)
        else:
            b = seconds_per_call(baseline, n_b)
            s = seconds_per_call(subject, n_s)
        s_times.append(s)
        b_times.append(b)
    return Paired(Stat(tuple(s_times)), Stat(tuple(b_times)),
                  Stat(tuple(s / b for s, b in zip(s_times, b_times))))


def repeated(loop: Loop, repeats: int, target_seconds: float, number: int | None = None) -> Stat:
    """Seconds per call of `loop`, `repeats` times."""
    n = number or calibrate(loop, target_seconds)
    seconds_per_call(loop, max(1, n // 10))
    return Stat(tuple(seconds_per_call(loop, n) for _ in range(repeats)))
