"""Holds README.md to what datafala does.

    python tests/packaging/check_readme.py [README.md]

Runs the interactive examples of the README's Python code blocks (the lines
that begin with ">>>") as doctests against the installed module, one block
after another in one namespace, and checks every row of the phrase
table: each phrase of the "Phrases" column, parsed whole, resolves against
the table's reference date to the date at the same place in the next column
("None" for no date).
"""

import datetime
import doctest
import pathlib
import re
import sys

import datafala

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
    print(f"README: {examples.attempted} examples run, {examples.failed} failed; "
          f"{checked} phrases of the table resolved, {failures} wrong")
    return 1 if examples.failed or failures or not examples.attempted or not checked else 0


if __name__ == "__main__":
    sys.exit(main())
