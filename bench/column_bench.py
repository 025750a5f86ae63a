"""spans_column over one long row against find_all over the same text.

    python bench/column_bench.py [--quick]

One row holds the whole text, so the column call's own costs (the UTF-8
check of the row, the character offsets, the Arrow result) stand beside
find_all's on the same scan. Each figure is a paired run: spans_column's
time per call over find_all's (which returns Span objects), both timed in
this process one after the other. The texts are the fortunes, the Foca
guide when it is installed, and one of the fortunes' size that is all
accented letters and no phrase, where the check is most of the work.
"""

from __future__ import annotations

import datetime
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pyarrow as pa

import corpus
import datafala_spans
from timing import paired

REFERENCE = datetime.date(2024, 3, 13)


def texts() -> list[tuple[str, str]]:
    fortunes = corpus.read_fortunes()
    found = [("the fortunes", fortunes)]
    if os.path.isdir(corpus.GUIDE_DIR):
        found.append(("the Foca guide", corpus.read_guide()))
    accented = "çãé õú áâ íê " * (len(fortunes.encode()) // 26)
    found.append(("accented letters, no phrase", accented))
    return found


def main(argv: list[str]) -> int:
    quick = "--quick" in argv
    repeats, seconds = (5, 0.2) if quick else (11, 0.5)
    print("| text | UTF-8 bytes | spans_column | find_all | spans_column / find_all |")
    print("|---|---|---|---|---|")
    for label, text in texts():
        column = pa.array([text])

        def subject(n, spans_column=datafala_spans.spans_column, column=column):
            for _ in range(n):
                spans_column(column, REFERENCE)

        def baseline(n, find_all=datafala_spans.find_all, text=text):
            for _ in range(n):
                find_all(text, "pt-BR")

        p = paired(subject, baseline, repeats, seconds)
        print(f"| {label} | {len(text.encode()):,} | {p.subject.median * 1e3:.2f} ms "
              f"| {p.baseline.median * 1e3:.2f} ms | {p.ratio.median:.3f}x [{p.ratio.lo:.3f}–{p.ratio.hi:.3f}] |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
