"""One scaling run of extract_all in a process of its own.

    python scale_child.py BYTES REPEATS

Builds a text of about BYTES bytes of UTF-8 by repeating the fortunes corpus,
calls extract_all on it once while watching the peak resident set size, then
times REPEATS more calls (CPU time of the thread, as in timing.py). Prints
one JSON object.

Peak memory: the process first warms up (imports, one extract_all on a small
text, so the class object and the allocator's first arenas exist), then reads
its resident size (VmRSS) and resets the kernel's peak mark for the process
(writing 5 to /proc/self/clear_refs), builds the text, makes the call and
reads the peak again (VmHWM). The growth
is that peak less the resident size before: it covers the text itself, the
UTF-8 form that the call caches in the str, the core's vector of expressions
and the list of objects returned. If the peak mark cannot be reset, the peak
from before the text is the floor instead (the growth can then be understated
by an earlier peak, never overstated).

Not ru_maxrss: in a process started with vfork and exec, as subprocess does,
it starts out at the parent's peak, which exec carries over, while VmHWM
belongs to the new address space alone.
"""

from __future__ import annotations

import json
import sys
import time

import corpus
import datafala


def status_kib(field: str) -> int:
    with open("/proc/self/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise KeyError(field)


def reset_peak() -> bool:
    try:
        with open("/proc/self/clear_refs", "w") as f:
            f.write("5")
        return True
    except OSError:
        return False


def main() -> None:
    size = int(sys.argv[1])
    repeats = int(sys.argv[2])
    fortunes = corpus.read_fortunes()
    datafala.extract_all(fortunes[:2000], "pt-BR")  # warm-up

    rss_before = status_kib("VmRSS")
    peak_before = status_kib("VmHWM")
    peak_was_reset = reset_peak()
    floor = rss_before if peak_was_reset else max(rss_before, peak_before)

    text = corpus.repeated_to_size(fortunes, size)
    text_size = sys.getsizeof(text)  # before the call caches its UTF-8 form
    start = time.thread_time_ns()
    found = datafala.extract_all(text, "pt-BR")
    first_call = (time.thread_time_ns() - start) / 1e9
    peak = status_kib("VmHWM")
    phrases = len(found)
    del found
    utf8_size = len(text.encode("utf-8"))

    times = []
    for _ in range(repeats):
        start = time.thread_time_ns()
        found = datafala.extract_all(text, "pt-BR")
        times.append((time.thread_time_ns() - start) / 1e9)
        del found

    json.dump({
        "utf8_bytes": utf8_size,
        "str_bytes": text_size,
        "chars": len(text),
        "phrases": phrases,
        "growth_bytes": (peak - floor) * 1024,
        "bound_bytes": text_size + 2 * utf8_size,
        "peak_was_reset": peak_was_reset,
        "first_call_seconds": first_call,
        "seconds": times,
    }, sys.stdout)


if __name__ == "__main__":
    main()
