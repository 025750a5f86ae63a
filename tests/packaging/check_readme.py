"""Holds README.md to what datafala does.

    python tests/packaging/check_readme.py [README.md]

Runs the interactive examples of the README's Python code blocks (the lines
that begin with ">>>") as doctests against the installed module, one block
after another in one namespace, and checks every row of the phrase
table: each phrase of the "Phrases" column, parsed whole, resolves against
the table's reference date to the date at the same place in the next column
("None" for no date); and every phrase of the everyday families' table: found
by datafala_spans.find_all as one span of the whole phrase, of a kind its row
names, resolving to the date its row shows. The performance table must show the figures of
bench/results.md, the one record of a benchmark run: each number of a row
is the median of a figure of the results rows it stands for, as written
there, and the text names the run's revision. The accuracy table must show
bench/accuracy.md's counts, and its times as rounded. The console blocks that run
datafala-find (the script beside this interpreter) are run too, in a
temporary directory holding the files their `$ cat FILE` lines show: each
command must print what the block shows after it. A command line with a
pipe or a redirection is shown only, not run.
"""

import datetime
import doctest
import pathlib
import re
import shlex
import subprocess
import sys
import tempfile

import datafala
import datafala_spans

ROOT = pathlib.Path(__file__).resolve().parents[2]
HEADER = re.compile(r"^\| Family \| Phrases \| Against \w+ (\d{4}-\d{2}-\d{2}) \|")


def table_rows(lines):
    """(line number, phrases, dates as text) of each row of the phrase table, and its date."""
    for start, line in enumerate(lines):
        match = HEADER.match(line)
        if match:
            break
    else:
        raise SystemExit("README: no phrase table (a header '| Family | Phrases | Against ...')")
    reference = datetime.date.fromisoformat(match[1])
    rows = []
    for number, line in enumerate(lines[start + 2:], start + 3):
        if not line.startswith("|"):
            break
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        rows.append((number, re.findall(r"`([^`]+)`", cells[1]), [d.strip() for d in cells[2].split(",")]))
    return reference, rows


def check_table(text):
    reference, rows = table_rows(text.splitlines())
    failures = 0
    for number, phrases, dates in rows:
        if len(phrases) != len(dates):
            print(f"README.md:{number}: {len(phrases)} phrases but {len(dates)} dates")
            failures += 1
            continue
        for phrase, shown in zip(phrases, dates):
            try:
                date = datafala.parse(phrase, "pt-BR").relative_to(reference)
            except RuntimeError as error:
                print(f"README.md:{number}: {phrase!r} is rejected:\n{error}")
                failures += 1
                continue
            actual = "None" if date is None else date.isoformat()
            if actual != shown:
                print(f"README.md:{number}: {phrase!r} gives {actual}, the table says {shown}")
                failures += 1
    checked = sum(len(phrases) for _, phrases, _ in rows)
    return checked, failures


EVERYDAY_HEADER = re.compile(r"^\| Family \(`kind`\) \| Phrases \| Against \w+ (\d{4}-\d{2}-\d{2}) \|")
# In a cell of dates, one or more phrases whose dates the table leaves out.
ELIDED = "…"


def shown_date(text, reference):
    """A date of the everyday table: "MM-DD" in the reference's year, or a
    whole ISO date."""
    return datetime.date.fromisoformat(text if len(text) > 5 else f"{reference.year}-{text}")


def dates_match(actual, shown):
    """Whether the dates of a group of phrases are what its cell shows, in
    order: each date shown stands for one or more phrases in a row that
    resolve to it, and ELIDED for one or more of any date."""
    if not shown:
        return not actual
    for k in range(1, len(actual) + 1):
        if shown[0] != ELIDED and actual[k - 1] != shown[0]:
            return False
        if dates_match(actual[k:], shown[1:]):
            return True
    return False


# A phrase of a cell, in italics, with the words around it that are there
# to show it in context, up to the commas that separate the phrases.
PHRASE = re.compile(r"([^*,]*)\*([^*]+)\*([^*,]*)")


def check_everyday_table(text):
    """Each phrase of the everyday families' table, found by
    datafala_spans.find_all (its defaults: the everyday grammar, whole
    words) in the text the cell shows it in, is one span of the whole
    phrase, of a kind its row names, that resolves against the table's
    reference date as the row shows."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if EVERYDAY_HEADER.match(line)), None)
    if start is None:
        raise SystemExit("README: no everyday table (a header '| Family (`kind`) | Phrases | Against ...')")
    reference = datetime.date.fromisoformat(EVERYDAY_HEADER.match(lines[start])[1])
    checked = failures = 0
    for number, line in enumerate(lines[start + 2:], start + 3):
        if not line.startswith("|"):
            break
        family, phrases, dates = cells(line)
        kinds = set(re.findall(r"`([^`]+)`", family))
        groups = [PHRASE.findall(group) for group in phrases.split(";")]
        shown = [[d.strip() for d in group.split(",")] for group in dates.split(";")]
        if len(groups) != len(shown):
            print(f"README.md:{number}: {len(groups)} groups of phrases but {len(shown)} of dates")
            failures += 1
            continue
        for group, group_dates in zip(groups, shown):
            actual = []
            for before, phrase, after in group:
                checked += 1
                spans = datafala_spans.find_all(f"{before.strip()} {phrase} {after.strip()}", "pt-BR")
                if len(spans) != 1 or spans[0].text != phrase or spans[0].kind not in kinds:
                    print(f"README.md:{number}: {phrase!r} gives {spans}, not one span of it of a kind in {kinds}")
                    failures += 1
                    actual.append(None)
                    continue
                actual.append(spans[0].relative_to(reference))
            expected = [d if d == ELIDED else shown_date(d, reference) for d in group_dates]
            if not dates_match(actual, expected):
                print(f"README.md:{number}: {[phrase for _, phrase, _ in group]} resolve to "
                      f"{[str(d) for d in actual]}, the table says {', '.join(group_dates)}")
                failures += 1
    return checked, failures


RESULTS = ROOT / "bench" / "results.md"
PERFORMANCE_HEADER = "| Measurement | datafala | Baseline, same run | Ratio |"
# Each row of the README's performance table, by the start of its first
# cell, and the rows of bench/results.md whose figures it shows, each by a
# part of its Measurement cell, in the order the README shows them.
PERFORMANCE_ROWS = {
    '`parse("hoje", "pt-BR")`': ['`parse("hoje", "pt-BR")` vs'],
    '`parse("próxima sexta", "pt-BR")`': ['`parse("próxima sexta", "pt-BR")` vs'],
    "`e.relative_to(d)`, *próxima sexta*": ['e = "próxima sexta"'],
    "`e.relative_to(d)`, *primeira segunda-feira de março*": ['e = "primeira segunda-feira de março"'],
    "`extract_all` over Brazilian Portuguese prose": ["`extract_all` over the fortunes vs"],
    "the same, with a date phrase every 300 characters": ["`extract_all` over the sprinkled fortunes vs"],
    "the same over the Foca Linux guide": ["`extract_all` over the Foca Linux guide vs"],
    "`datafala_spans.find_all`, exact grammar, whole words / every position": [
        '`find_all(grammar="exact")` over the fortunes', '`find_all(whole_words=False, grammar="exact")` over the fortunes'],
    "`datafala_spans.find_all()`, everyday grammar": ["`find_all()`, everyday grammar, over the fortunes"],
    "a stdlib `re` alternation": ["stdlib `re` alternation of the word tables, `finditer`, over the fortunes"],
    "google-re2 `finditer`": ["google-re2 `finditer`, the same alternation, on the str, over the fortunes"],
    "Hyperscan, the five families": ["start of match on (HS_FLAG_SOM_LEFTMOST), over the fortunes"],
    "the same, start of match off": ["start of match off, over the fortunes"],
    "pyahocorasick over the 55 words": ["pyahocorasick `iter` over the 55 words a phrase opens with (no grammar), "
                                        "on the str, over the fortunes"],
    "dateparser `search_dates": ["slices of 4000 characters of the fortunes"],
    '`dateparser.parse("hoje"': ['`dateparser.parse("hoje"'],
    "`extract_all` of 1 MB, 100 MB": ["time, 1 MB", "time, 100 MB"],
    "peak memory of `extract_all` on 100 MB": ["peak RSS growth, 100 MB"],
    "the C++ core's scan alone (fortunes), and its filter alone": [
        "`extract_all` (vector filter) over the fortunes", "as the scan asks) over the fortunes"],
}
# A number of a figure: not part of a word or a name such as UTF-8.
NUMBER = re.compile(r"(?<![\w.-])\d[\d,]*(?:\.\d+)?")


def cells(line):
    return [cell.strip() for cell in line.strip().strip("|").split("|")]


def table_under(text, header, name):
    """(line number, line) of each row of the README table under `header`."""
    lines = text.splitlines()
    if header not in lines:
        raise SystemExit(f"README: no {name} table (a header '{header}')")
    start = lines.index(header) + 2
    for number, line in enumerate(lines[start:], start + 1):
        if not line.startswith("|"):
            return
        yield number, line


def check_performance(text):
    """(rows checked, failures): the README's performance table against bench/results.md."""
    results = RESULTS.read_text(encoding="utf-8")
    result_rows = [cells(line) for line in results.splitlines() if line.startswith("| ") and line.count("|") == 8]
    failures = checked = 0
    for number, line in table_under(text, PERFORMANCE_HEADER, "performance"):
        measurement, *figures = cells(line)
        keys = [key for key in PERFORMANCE_ROWS if measurement.startswith(key)]
        if len(keys) != 1:
            print(f"README.md:{number}: a performance row with no row of {RESULTS.name} named for it: {measurement}")
            failures += 1
            continue
        sources = []
        for part in PERFORMANCE_ROWS[keys[0]]:
            found = [row for row in result_rows if part in row[1]]
            if len(found) != 1:
                print(f"README.md:{number}: {len(found)} rows of {RESULTS.name} hold {part!r}, not one")
                failures += 1
            sources += found
        # The medians: the first number of each figure cell (Figure, Baseline, Ratio).
        medians = {match[0] for row in sources for cell in row[2:5] for match in [NUMBER.search(cell)] if match}
        for cell in figures:
            for shown in NUMBER.findall(re.sub(r"`[^`]*`", "", cell)):
                if shown not in medians:
                    print(f"README.md:{number}: {shown} is no figure of {RESULTS.name} for {measurement}")
                    failures += 1
        checked += 1
    revision = re.search(r"^- Run: .*, revision (\w+)$", results, flags=re.MULTILINE)[1]
    if f"revision {revision}" not in text:
        print(f"README: the performance section does not name the run of {RESULTS.name} (revision {revision})")
        failures += 1
    return checked, failures


ACCURACY = ROOT / "bench" / "accuracy.md"
ACCURACY_HEADER = ("| On the fixtures | everyday: exact | everyday: false dates | chat: exact | chat: false dates "
                   "| µs per message (everyday) |")
# Each row of the README's accuracy table, by the start of its first cell,
# and the System cell of its row in bench/accuracy.md.
ACCURACY_ROWS = {
    "`datafala.extract_all`": "datafala.extract_all",
    '`find_all(grammar="exact")`': 'datafala_spans.find_all(grammar="exact")',
    "`find_all()`, everyday": "datafala_spans.find_all() (everyday)",
    "dateparser `search_dates`": "dateparser search_dates",
    "Duckling (`pyduckling-native-phihos`), values of grain day": "Duckling (grain day)",
}
# Of a README row's cells after the first, the cell of bench/accuracy.md
# that each shows: counts as "N of M" for "N/M (P%)", times rounded.
ACCURACY_CELLS = [1, 2, 4, 5, 3]


def numbers(cell):
    return [float(n.replace(",", "")) for n in NUMBER.findall(cell)]


def check_accuracy(text):
    """(rows checked, failures): the README's accuracy table against bench/accuracy.md."""
    record = {cells(line)[0]: cells(line) for line in ACCURACY.read_text(encoding="utf-8").splitlines()
              if line.startswith("| ") and not line.startswith("| System")}
    failures = checked = 0
    for number, line in table_under(text, ACCURACY_HEADER, "accuracy"):
        system, *shown = cells(line)
        keys = [key for key in ACCURACY_ROWS if system.startswith(key)]
        row = record.get(ACCURACY_ROWS[keys[0]]) if len(keys) == 1 else None
        if row is None or len(shown) != len(ACCURACY_CELLS):
            print(f"README.md:{number}: an accuracy row with no row of {ACCURACY.name} named for it: {system}")
            failures += 1
            continue
        for cell, source in zip(shown, ACCURACY_CELLS):
            want = numbers(row[source])
            got = numbers(cell)
            if " of " in cell:
                ok = got == want[:2]
            else:
                # A time as the README rounds it: to its shown decimals.
                decimals = len(cell.split(".")[1]) if "." in cell else 0
                ok = len(got) == 1 and bool(want) and abs(got[0] - want[0]) <= 0.5 * 10 ** -decimals + 1e-9
            if not ok:
                print(f"README.md:{number}: {cell!r} is not {row[source]!r} of {ACCURACY.name} for {system}")
                failures += 1
        checked += 1
    return checked, failures


COMMAND = pathlib.Path(sys.executable).parent / "datafala-find"


def check_command(text):
    """(commands run, commands whose output differs) of the datafala-find console blocks."""
    run = failures = 0
    for block in re.findall(r"^```console\n(.*?)^```", text, flags=re.DOTALL | re.MULTILINE):
        if "$ datafala-find" not in block:
            continue
        # Each "$ " line and the lines after it, up to the next one.
        steps = re.findall(r"^\$ (.*)\n((?:(?!\$ ).*\n)*)", block, flags=re.MULTILINE)
        with tempfile.TemporaryDirectory() as work:
            for line, shown in steps:
                words = shlex.split(line)
                if any(word in ("|", ">", "<") for word in words):
                    continue
                if words[0] == "cat":
                    pathlib.Path(work, words[1]).write_text(shown, encoding="utf-8")
                    continue
                done = subprocess.run([COMMAND, *words[1:]], cwd=work, capture_output=True, timeout=60,
                                      check=False)
                run += 1
                if done.stdout.decode() != shown or done.returncode != 0:
                    print(f"README: `{line}` exited {done.returncode} and printed:\n"
                          f"{done.stdout.decode()}{done.stderr.decode()}")
                    failures += 1
    return run, failures


def main():
    readme = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else ROOT / "README.md"
    text = readme.read_text(encoding="utf-8")
    # The code blocks alone: a closing fence would read as expected output.
    blocks = re.findall(r"^```python\n(.*?)^```", text, flags=re.DOTALL | re.MULTILINE)
    test = doctest.DocTestParser().get_doctest("\n".join(blocks), {}, readme.name, str(readme), 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    examples = runner.summarize(verbose=False)
    checked, failures = check_table(text)
    everyday_checked, everyday_failures = check_everyday_table(text)
    failures += everyday_failures
    rows, wrong_figures = check_performance(text)
    accuracy_rows, wrong_accuracy = check_accuracy(text)
    wrong_figures += wrong_accuracy
    commands, wrong_outputs = check_command(text)
    print(f"README: {examples.attempted} examples run, {examples.failed} failed; "
          f"{checked} phrases of the table resolved and {everyday_checked} of the everyday table found, "
          f"{failures} wrong; "
          f"{rows} performance rows against {RESULTS.name} and {accuracy_rows} accuracy rows against "
          f"{ACCURACY.name}, {wrong_figures} figures wrong; "
          f"{commands} datafala-find commands run, {wrong_outputs} printed otherwise")
    return 1 if (examples.failed or failures or wrong_figures or wrong_outputs or not examples.attempted
                 or not checked or not everyday_checked or not rows or not accuracy_rows or not commands) else 0


if __name__ == "__main__":
    sys.exit(main())
