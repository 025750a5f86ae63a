"""The datafala-find command, run as users run it: the console script that
pip put beside this interpreter, in a subprocess.

Its records are read back with json and csv; the errors are one line on
standard error with the file's name and the documented exit status, never a
traceback; the progress line is looked at through a pseudo-terminal.
"""

import csv
import datetime
import io
import json
import os
import pathlib
import pty
import random
import re
import signal
import subprocess
import sys
import threading

import pytest

COMMAND = pathlib.Path(sys.executable).parent / "datafala-find"
FIELDS = ["file", "line", "start", "end", "text", "kind", "date", "last", "grain"]
FRIDAY = "2024-03-01"

# A zero-width joiner emoji is three code points, and columns count code points.
NOTES = ("Oi! Amanhã não dá.\n"
         "👩‍💻 Ação: na próxima\n"
         "sexta, ou dia 20/12.\n"
         "\n"
         "quinta segunda-feira de março\n")
NOTES_RECORDS = [
    [1, 4, 10, "Amanhã", "named_day", "2024-03-02", "2024-03-02", "day"],
    [2, 13, 26, "próxima\nsexta", "next_week_weekday", "2024-03-08", "2024-03-08", "day"],
    [3, 10, 19, "dia 20/12", "calendar_day", "2024-12-20", "2024-12-20", "day"],
    [5, 0, 29, "quinta segunda-feira de março", "ordinal_weekday_of_month", None, None, "day"],
]
# Line breaks of another system: the carriage return stays in the line, and
# in a phrase that goes on past it.
CHAT = "ontem\r\nEm 3 dias ou na SEXTA que\r\nvem\r\n"
CHAT_RECORDS = [
    [1, 0, 5, "ontem", "past_named_day", "2024-02-29", "2024-02-29", "day"],
    [2, 0, 9, "Em 3 dias", "in_n_days", "2024-03-04", "2024-03-04", "day"],
    [2, 16, 30, "SEXTA que\r\nvem", "weekday_of_next_week", "2024-03-08", "2024-03-08", "day"],
]


@pytest.fixture(scope="module")
def command():
    if not COMMAND.is_file():
        pytest.fail(f"no {COMMAND}: the console script is not installed beside {sys.executable}",
                    pytrace=False)
    return COMMAND


def run(command, *args, stdin=b"", cwd=None, env=None, timeout=120):
    """(exit status, stdout as text, stderr as text) of one run."""
    done = subprocess.run([command, *map(str, args)], input=stdin, capture_output=True, cwd=cwd,
                          env=env, timeout=timeout, check=False)
    stderr = done.stderr.decode("utf-8", "replace")
    assert "Traceback" not in stderr, stderr
    return done.returncode, done.stdout.decode("utf-8"), stderr


def parse(output, output_format):
    """The records of an output as lists of field values, None for no date."""
    if output_format == "jsonl":
        rows = [json.loads(line) for line in output.split("\n")[:-1]]
        assert all(list(row) == FIELDS for row in rows)
        return [list(row.values()) for row in rows]
    rows = list(csv.reader(io.StringIO(output, newline="")))
    assert rows[0] == FIELDS
    return [[file, int(line), int(start), int(end), text, kind, date or None, last or None, grain]
            for file, line, start, end, text, kind, date, last, grain in rows[1:]]


@pytest.fixture
def inputs(tmp_path):
    (tmp_path / "notes.txt").write_text(NOTES, encoding="utf-8")
    (tmp_path / "chat.txt").write_bytes(CHAT.encode())
    return tmp_path


@pytest.mark.parametrize("output_format", ["jsonl", "csv"])
def test_records_of_files_and_standard_input(command, inputs, output_format):
    status, out, err = run(command, "notes.txt", "-", "chat.txt", "--reference", FRIDAY,
                           "--format", output_format, stdin="hoje\n".encode(), cwd=inputs)
    assert (status, err) == (0, "")
    assert parse(out, output_format) == [
        *(["notes.txt", *r] for r in NOTES_RECORDS),
        ["-", 1, 0, 4, "hoje", "named_day", FRIDAY, FRIDAY, "day"],
        *(["chat.txt", *r] for r in CHAT_RECORDS),
    ]


@pytest.mark.parametrize(("text", "records"), [(NOTES, NOTES_RECORDS), (CHAT, CHAT_RECORDS)])
def test_columns_count_from_the_start_of_the_first_line(text, records):
    lines = text.split("\n")
    for line, start, end, phrase, *_ in records:
        assert "\n".join(lines[line - 1:])[start:end] == phrase


def test_no_files_reads_standard_input_and_output_is_utf8_whatever_the_locale(command):
    env = dict(os.environ, PYTHONIOENCODING="ascii", LC_ALL="C")
    status, out, err = run(command, "--reference", FRIDAY, stdin=NOTES.encode(), env=env)
    assert (status, err) == (0, "")
    assert parse(out, "jsonl") == [["-", *r] for r in NOTES_RECORDS]


def test_python_m_runs_the_command(inputs):
    done = subprocess.run([sys.executable, "-m", "datafala_find", "--reference", FRIDAY, "--format", "csv",
                           "notes.txt"], cwd=inputs, capture_output=True, timeout=60, check=False)
    assert (done.returncode, done.stderr) == (0, b"")
    assert parse(done.stdout.decode(), "csv") == [["notes.txt", *r] for r in NOTES_RECORDS]


def test_output_file(command, inputs):
    status, out, err = run(command, "notes.txt", "--reference", FRIDAY, "--format", "csv",
                           "--output", "days.csv", cwd=inputs)
    assert (status, out, err) == (0, "", "")
    written = (inputs / "days.csv").read_text(encoding="utf-8")
    assert parse(written, "csv") == [["notes.txt", *r] for r in NOTES_RECORDS]


@pytest.mark.parametrize(("output_format", "expected"), [("jsonl", ""), ("csv", ",".join(FIELDS) + "\n")])
@pytest.mark.parametrize("text", ["", "Nada marcado ainda.\n"])
def test_no_phrase_gives_no_record(command, text, output_format, expected):
    assert run(command, "--format", output_format, stdin=text.encode()) == (0, expected, "")


@pytest.mark.parametrize(("options", "text", "phrases"), [
    ([], "vou ter que sair", []),
    (["--grammar", "exact"], "vou ter que sair", ["ter"]),
    (["--grammar", "exact"], "aqui mesmo", []),
    (["--grammar", "exact", "--no-whole-words"], "aqui mesmo", ["qui"]),
    ([], "hojeamanhã", []),
    (["--no-whole-words"], "hojeamanhã", ["amanhã"]),
])
def test_grammar_and_whole_words(command, options, text, phrases):
    status, out, err = run(command, *options, stdin=text.encode())
    assert (status, err) == (0, "")
    assert [record[4] for record in parse(out, "jsonl")] == phrases


def test_reference_defaults_to_today(command):
    before = datetime.date.today().isoformat()
    status, out, _ = run(command, stdin=b"hoje")
    assert status == 0
    assert parse(out, "jsonl")[0][6] in {before, datetime.date.today().isoformat()}


# (case, arguments, standard input, exit status, standard error as a pattern)
ERRORS = [
    ("missing file", ["missing.txt"], b"", 1, r"missing\.txt: No such file or directory"),
    ("directory", ["."], b"", 1, r"\.: Is a directory"),
    # Opens, but every read fails.
    ("unreadable", ["/proc/self/mem"], b"", 1, r"/proc/self/mem: Input/output error"),
    ("invalid UTF-8", ["bad.txt"], b"", 1,
     r"bad\.txt: invalid UTF-8 at line 2, byte offset 3 \(11 in the file\)"),
    # In a later chunk than the first.
    ("invalid UTF-8 after 2 MB", ["late.txt"], b"", 1,
     r"late\.txt: invalid UTF-8 at line 600001, byte offset 3 \(2100003 in the file\)"),
    ("invalid UTF-8 on standard input", [], b"amanh\xe3", 1,
     r"standard input: invalid UTF-8 at line 1, byte offset 5 \(5 in the file\)"),
    ("date after 9999", ["-"], "em 3000000 dias".encode(), 1,
     r"standard input:1: 'em 3000000 dias' names a day outside the years 1 to 9999 \(against 2024-03-01\)"),
    ("date before year 1", ["--reference", "0001-01-01"], b"x\nontem", 1,
     r"standard input:2: 'ontem' names a day outside the years 1 to 9999 \(against 0001-01-01\)"),
    ("no such day", ["--reference", "2024-02-30"], b"", 2,
     r"argument --reference: '2024-02-30' is not a date of the form YYYY-MM-DD \(see datafala-find --help\)"),
    ("not the ISO form", ["--reference", "2024-3-1"], b"", 2, r"argument --reference: '2024-3-1' is not a date"),
    ("ISO basic form", ["--reference", "20240301"], b"", 2, r"argument --reference: '20240301' is not a date"),
    ("ISO week form", ["--reference", "2024-W09-5"], b"", 2, r"argument --reference: '2024-W09-5' is not a date"),
    ("unknown grammar", ["--grammar", "chat"], b"", 2, r"argument --grammar: invalid choice: 'chat'"),
    ("unknown format", ["--format", "xml"], b"", 2, r"argument --format: invalid choice: 'xml'"),
    ("unknown option", ["--colour"], b"", 2, r"unrecognized arguments: --colour"),
    ("output not writable", ["--output", "no/such/dir/out.csv"], b"", 1,
     r"no/such/dir/out\.csv: No such file or directory"),
]


@pytest.mark.parametrize(("args", "stdin", "status", "message"), [case[1:] for case in ERRORS],
                         ids=[case[0] for case in ERRORS])
def test_errors_are_one_line_naming_the_file(command, tmp_path, args, stdin, status, message):
    (tmp_path / "bad.txt").write_bytes("amanhã\nhoj".encode() + b"\xe9\n")
    (tmp_path / "late.txt").write_bytes(b"texto\n\n" * 300_000 + b"ok \xff\n")
    code, _, err = run(command, "--reference", FRIDAY, *args, stdin=stdin, cwd=tmp_path)
    assert code == status
    assert re.fullmatch(f"datafala-find: {message}.*\n", err), err


def test_output_that_cannot_be_written(command):
    with open("/dev/full", "wb") as full:
        done = subprocess.run([command], input=b"amanh\xc3\xa3", stdout=full, stderr=subprocess.PIPE,
                              timeout=60, check=False)
    assert (done.returncode, done.stderr) == (1, b"datafala-find: standard output: No space left on device\n")


def test_the_other_files_and_phrases_go_on_after_an_error(command, inputs):
    (inputs / "bad.txt").write_bytes(b"\xff amanh\xc3\xa3\n")
    status, out, err = run(command, "--reference", FRIDAY, "missing.txt", "bad.txt", "notes.txt", "-",
                           stdin="em 3000000 dias ou hoje".encode(), cwd=inputs)
    assert status == 1
    assert err.splitlines() == [
        "datafala-find: missing.txt: No such file or directory",
        "datafala-find: bad.txt: invalid UTF-8 at line 1, byte offset 0 (0 in the file)",
        "datafala-find: standard input:1: 'em 3000000 dias' names a day outside the years 1 to 9999 "
        "(against 2024-03-01)",
    ]
    assert parse(out, "jsonl") == [*(["notes.txt", *r] for r in NOTES_RECORDS),
                                   ["-", 1, 19, 23, "hoje", "named_day", FRIDAY, FRIDAY, "day"]]


def paragraphs(count, seed, long_every=0):
    """Paragraphs of text, one line in 20 with phrases, an empty line after
    each; with long_every, that many lines a paragraph. No phrase goes on past
    a line, so where the chunks end cannot change what is found."""
    words = ["Amanhã", "não", "dá,", "na", "próxima", "sexta", "ou", "dia", "20/12", "vou", "ter", "que",
             "sair", "pela", "segunda", "vez.", "ação", "👩‍💻", "ontem", "em", "3", "dias"]
    rng = random.Random(seed)
    with_phrases = [" ".join(rng.choice(words) for _ in range(rng.randint(0, 14))) + ".\n" for _ in range(500)]
    filler = "Texto comum de um manual, sem data nenhuma.\n"
    out = []
    for _ in range(count):
        for _ in range(long_every or rng.randint(1, 6)):
            out.append(rng.choice(with_phrases) if rng.random() < 0.05 else filler)
        out.append("\n")
    return "".join(out)


def expected_records(text, reference):
    """What a scan of the whole text gives, mapped to lines here."""
    import datafala_spans

    records = []
    line_starts = [0] + [m.end() for m in re.finditer("\n", text)]
    line = 0
    for span in datafala_spans.find_all(text, "pt-BR"):
        while line + 1 < len(line_starts) and line_starts[line + 1] <= span.start:
            line += 1
        start = span.start - line_starts[line]
        first, last = span.period_relative_to(reference)
        records.append(["big.txt", line + 1, start, start + len(span.text), span.text, span.kind,
                        first.isoformat(), last.isoformat(), span.grain])
    return records


@pytest.mark.parametrize(("count", "long_every", "one_line"), [
    (40_000, 0, False),  # about 7 MB of short paragraphs: chunks end at empty lines
    (1, 200_000, False),  # a paragraph of 9 MB, over the 4 MiB limit: cut at line breaks
    (1, 120_000, True),  # one line of 5 MB, over the limit too: read whole
], ids=["paragraphs", "one long paragraph", "one long line"])
def test_chunks_find_what_the_whole_text_holds(command, tmp_path, count, long_every, one_line):
    text = paragraphs(count, seed=count, long_every=long_every)
    if one_line:
        text = text.replace(".\n", ". ")
    assert len(text.encode()) > 4 << 20
    (tmp_path / "big.txt").write_text(text, encoding="utf-8")
    status, out, err = run(command, "big.txt", "--reference", FRIDAY, cwd=tmp_path)
    assert (status, err) == (0, "")
    found = parse(out, "jsonl")
    assert len(found) > 1000
    assert found == expected_records(text, datetime.date(2024, 3, 1))


@pytest.mark.parametrize("data", [
    b"a\n\nb\n" * 9,
    b"a\r\n\r\nbb\n" * 7,
    b"line\n" * 30,
    b"x" * 100 + b"\n" + b"y" * 3,
    b"x" * 100 + b"\n" + ("é" * 50).encode() + b"\n",
    b"\n" * 50,
    # The only empty line is split between two reads of 7 bytes.
    b"aaaaaa\n" * 3 + b"\n" + b"dddddd\n" * 10,
    b"aaaaaa\n" * 2 + b"ccccc\n\r" + b"\n" + b"dddddd\n" * 10,
    bytes(random.Random(4).choice(b"ab \n\r") for _ in range(5000)),
])
def test_chunks_end_at_line_breaks_and_prefer_empty_lines(monkeypatch, data):
    import datafala_find

    monkeypatch.setattr(datafala_find, "READ_BYTES", 7)
    monkeypatch.setattr(datafala_find, "CHUNK_BYTES", 16)
    monkeypatch.setattr(datafala_find, "MAX_CHUNK_BYTES", 40)
    read = []
    chunks = list(datafala_find.chunks(io.BytesIO(data), read.append))
    assert b"".join(chunks) == data and sum(read) == len(data)
    after_piece = False
    for chunk in chunks[:-1]:
        if b"\n" not in chunk:
            # A piece of a line longer than a chunk, cut once it is one.
            assert 16 * 3 // 4 <= len(chunk) < 40 + 7
            after_piece = True
            continue
        assert chunk.endswith(b"\n")
        ends_paragraph = chunk.endswith((b"\n\n", b"\n\r\n"))
        # Cut at a line break only when the chunk held no empty line, and
        # then only once it reached the limit (the rest of a line cut in
        # pieces aside).
        assert ends_paragraph or (b"\n\n" not in chunk and b"\n\r\n" not in chunk
                                  and (len(chunk) >= 40 - 7 or after_piece))
        after_piece = False


@pytest.fixture(scope="module")
def large_file(tmp_path_factory):
    """Over the 16 MB above which the progress line is shown, with few phrases."""
    path = tmp_path_factory.mktemp("large") / "large.txt"
    paragraph = ("Texto comum de um manual, sem dia nenhum, repetido até passar do tamanho.\n" * 50
                 + "Até amanhã.\n\n")
    path.write_text(paragraph * (17_000_000 // len(paragraph) + 1), encoding="utf-8")
    return path


def test_a_reader_that_goes_away_ends_the_run_quietly(command, large_file):
    done = subprocess.run(["bash", "-c", 'set -o pipefail; "$0" "$1" | head -n 1', command, large_file],
                          capture_output=True, timeout=120, check=False)
    assert (done.returncode, done.stderr) == (141, b"")
    assert len(parse(done.stdout.decode(), "jsonl")) == 1


def test_ctrl_c_exits_130_quietly(command, large_file):
    with subprocess.Popen([command, large_file], stdout=subprocess.PIPE, stderr=subprocess.PIPE) as process:
        # Once a record is out the run is under way, and it soon waits on the
        # pipe, which is read no further.
        process.stdout.readline()
        process.send_signal(signal.SIGINT)
        status = process.wait(timeout=60)
        assert (status, process.stderr.read()) == (130, b"")


class Terminal:
    """A pseudo-terminal whose output is read as it comes, so that it never fills up."""

    def __init__(self):
        self.primary, self.secondary = pty.openpty()
        self.shown = bytearray()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        while True:
            try:
                chunk = os.read(self.primary, 1 << 16)
            except OSError:  # EIO: the command has closed its side
                return
            if not chunk:
                return
            self.shown += chunk

    def text(self):
        self.reader.join(timeout=60)
        os.close(self.primary)
        return self.shown.decode("utf-8", "replace")


PERCENT = r"\rdatafala-find: +\d+% of 17\.\d MB\x1b\[K"
READ = r"\rdatafala-find: 1\d\.\d MB read\x1b\[K"


# (case, standard input is a pipe, standard error is a terminal, standard
# output is a terminal, the file is the small one, what standard error shows)
PROGRESS = [
    ("large file", False, True, False, False, PERCENT),
    ("large pipe", True, True, False, False, READ),
    ("small file", False, True, False, True, None),
    ("stderr no terminal", False, False, False, False, None),
    ("records to the terminal", False, True, True, False, None),
]


@pytest.mark.parametrize(("through_pipe", "stderr_terminal", "stdout_terminal", "small", "bar"),
                         [case[1:] for case in PROGRESS], ids=[case[0] for case in PROGRESS])
def test_progress_line(command, large_file, tmp_path, through_pipe, stderr_terminal, stdout_terminal,
                       small, bar):
    path = large_file
    if small:
        path = tmp_path / "small.txt"
        path.write_bytes(large_file.read_bytes()[:2_000_000])
    err_terminal = Terminal() if stderr_terminal else None
    out_terminal = Terminal() if stdout_terminal else None
    out_path = tmp_path / "out.jsonl"
    with open(out_path, "wb") as out_file, open(path, "rb") as source:
        feeder = subprocess.Popen(["cat"], stdin=source, stdout=subprocess.PIPE) if through_pipe else None
        with subprocess.Popen(
                [command, "--reference", FRIDAY, *([] if through_pipe else [path])],
                stdin=feeder.stdout if feeder else subprocess.DEVNULL,
                stdout=out_terminal.secondary if out_terminal else out_file,
                stderr=err_terminal.secondary if err_terminal else subprocess.PIPE) as process:
            for terminal in (err_terminal, out_terminal):
                if terminal:
                    os.close(terminal.secondary)
            if feeder:
                feeder.stdout.close()
            err = b"" if err_terminal else process.stderr.read()
            status = process.wait(timeout=120)
        if feeder:
            feeder.wait(timeout=60)
    assert (status, err) == (0, b"")
    phrases = path.read_bytes().count("amanhã".encode())
    if out_terminal:
        assert out_terminal.text().count("\n") == phrases
    else:
        assert len(parse(out_path.read_text(encoding="utf-8"), "jsonl")) == phrases
    if err_terminal:
        shown = err_terminal.text()
        if bar is None:
            assert shown == ""
        else:
            assert re.fullmatch(f"({bar})+\\r\\x1b\\[K", shown), shown


def test_version(command):
    import importlib.metadata

    assert run(command, "--version") == (0, f"datafala-find {importlib.metadata.version('datafala')}\n", "")


def test_no_arguments_on_a_terminal_prints_the_usage(command):
    # Standard input a terminal and no file named: the usage, not a wait
    # for what would be typed there.
    leader, follower = pty.openpty()
    try:
        done = subprocess.run([command], stdin=follower, capture_output=True, timeout=60, check=False)
    finally:
        os.close(leader)
        os.close(follower)
    assert (done.returncode, done.stdout) == (2, b"")
    assert done.stderr.startswith(b"usage: datafala-find ")


# (case, the shell's redirection, exit status, standard output, standard error)
CLOSED_STREAMS = [
    ("standard output", ">&-", 1, "", "datafala-find: standard output: closed\n"),
    ("standard input", "<&-", 1, "", "datafala-find: standard input: closed\n"),
    # No messages and no progress, and the records still written.
    ("standard error", "2>&-", 1, '"text": "hoje"', ""),
]


@pytest.mark.parametrize(("redirection", "status", "out", "err"), [c[1:] for c in CLOSED_STREAMS],
                         ids=[c[0] for c in CLOSED_STREAMS])
def test_closed_standard_streams(command, tmp_path, redirection, status, out, err):
    (tmp_path / "days.txt").write_bytes(b"hoje\n")
    (tmp_path / "bad.txt").write_bytes(b"\xff\n")
    files = "" if redirection == "<&-" else "days.txt bad.txt"
    done = subprocess.run(["bash", "-c", f'"$0" --reference {FRIDAY} {files} {redirection}', command],
                          cwd=tmp_path, capture_output=True, text=True, timeout=60, check=False)
    assert "Traceback" not in done.stderr
    assert (done.returncode, out in done.stdout, done.stderr) == (status, True, err)


@pytest.mark.parametrize("how", ["--output", "hard link", "standard output"])
def test_an_output_that_is_an_input_is_refused_and_left_alone(command, inputs, how):
    (inputs / "link.txt").hardlink_to(inputs / "notes.txt")
    if how == "standard output":
        with open(inputs / "notes.txt", "ab") as out:
            done = subprocess.run([command, "notes.txt"], stdout=out, stderr=subprocess.PIPE, cwd=inputs,
                                  timeout=60, check=False)
        status, err = done.returncode, done.stderr.decode()
        expected = "datafala-find: standard output: is also the input notes.txt; nothing written\n"
    else:
        target = "notes.txt" if how == "--output" else "link.txt"
        status, _, err = run(command, "--output", target, "chat.txt", "notes.txt", cwd=inputs)
        expected = f"datafala-find: {target}: is also the input notes.txt; nothing written\n"
    assert (status, err) == (1, expected)
    assert (inputs / "notes.txt").read_text(encoding="utf-8") == NOTES


# (case, options, the file's bytes, its records as (line, text), standard error)
ENCODINGS = [
    ("invalid lines left out, each reported once", [],
     b"amanh\xc3\xa3\nhoj\xe9 e \xff ontem\nem 3 dias\n\xffhoje\n",
     [(1, "amanhã"), (3, "em 3 dias")],
     "datafala-find: f.txt: invalid UTF-8 at line 2, byte offset 3 (11 in the file)\n"
     "datafala-find: f.txt: invalid UTF-8 at line 4, byte offset 0 (33 in the file)\n"),
    ("replaced", ["--errors", "replace"], b"hoj\xe9 e amanh\xc3\xa3\n", [(1, "amanhã")], ""),
    ("latin-1", ["--encoding", "latin-1"], b"amanh\xe3 ou ter\xe7a\n", [(1, "amanhã"), (1, "terça")], ""),
    ("cp1252", ["--encoding", "cp1252"], b"\x93amanh\xe3\x94\n", [(1, "amanhã")], ""),
    # A byte-order mark is no character: the phrase starts at column 0.
    ("byte-order mark", [], b"\xef\xbb\xbfhoje\n", [(1, "hoje")], ""),
]


@pytest.mark.parametrize(("options", "data", "records", "err"), [c[1:] for c in ENCODINGS],
                         ids=[c[0] for c in ENCODINGS])
def test_encodings_and_invalid_lines(command, tmp_path, options, data, records, err):
    (tmp_path / "f.txt").write_bytes(data)
    status, out, got_err = run(command, "--reference", FRIDAY, *options, "f.txt", cwd=tmp_path)
    assert (status, got_err) == (1 if err else 0, err)
    found = parse(out, "jsonl")
    assert [(r[1], r[4]) for r in found] == records
    assert all(r[2] == 0 for r in found if r[4] == "hoje")


# (case, options, standard input, the records as (text, date, last, grain), standard error)
PERIODS = [
    ("a week", [], "esta semana", [("esta semana", "2024-02-26", "2024-03-03", "week")], ""),
    ("a year and a weekend", [], "este ano, no fim de semana que vem",
     [("este ano", "2024-01-01", "2024-12-31", "year"), ("fim de semana que vem", "2024-03-02", "2024-03-03", "weekend")],
     ""),
    ("a range", [], "de 20 a 24 de dezembro", [("20 a 24 de dezembro", "2024-12-20", "2024-12-24", "range")], ""),
    ("no such occurrence", [], "quinta segunda-feira de março",
     [("quinta segunda-feira de março", None, None, "day")], ""),
    # The week starts in 9999 and ends in the year 10000: only its last day is out of range.
    ("a last day after 9999", ["--reference", "9999-12-20"], "próxima semana ou hoje",
     [("hoje", "9999-12-20", "9999-12-20", "day")],
     "datafala-find: standard input:1: 'próxima semana' names a day outside the years 1 to 9999 "
     "(against 9999-12-20)\n"),
]


@pytest.mark.parametrize("output_format", ["jsonl", "csv"])
@pytest.mark.parametrize(("options", "text", "records", "err"), [c[1:] for c in PERIODS],
                         ids=[c[0] for c in PERIODS])
def test_last_day_and_grain(command, output_format, options, text, records, err):
    status, out, got_err = run(command, "--reference", FRIDAY, *options, "--format", output_format,
                               stdin=text.encode())
    assert (status, got_err) == (1 if err else 0, err)
    assert [(r[4], *r[6:]) for r in parse(out, output_format)] == records


def bad_paragraphs(count):
    """Paragraphs of phrases with an invalid byte and a date out of range now
    and then, so that messages come from many chunks."""
    text = paragraphs(count, seed=count).encode()
    return text.replace("Texto comum de um manual".encode(), b"Texto \xff comum", 7).replace(
        "Texto comum".encode(), "em 3000000 dias".encode(), 5)


@pytest.fixture(scope="module")
def many_files(tmp_path_factory):
    """Files of many chunks and of one, a long line read in pieces, files
    that cannot be read, errors in the middle of files."""
    root = tmp_path_factory.mktemp("many")
    (root / "a.txt").write_text(paragraphs(30_000, seed=1), encoding="utf-8")
    (root / "b.txt").write_text(NOTES, encoding="utf-8")
    (root / "c.txt").write_bytes(bad_paragraphs(20_000))
    (root / "d.txt").write_text(paragraphs(1, seed=2, long_every=150_000).replace(".\n", ". "), encoding="utf-8")
    (root / "e.txt").write_bytes(CHAT.encode())
    return root


@pytest.mark.parametrize("output_format", ["jsonl", "csv"])
def test_jobs_write_what_one_job_writes(command, many_files, output_format):
    args = ["a.txt", "missing.txt", "b.txt", "c.txt", "-", "d.txt", "e.txt", "--reference", FRIDAY,
            "--format", output_format]
    stdin = "hoje\n".encode() * 1000
    one = run(command, *args, "--jobs", "1", stdin=stdin, cwd=many_files)
    assert one[0] == 1 and one[2].count("\n") > 10
    assert len(parse(one[1], output_format)) > 5000
    for jobs in ("2", "3", "8"):
        assert run(command, *args, "--jobs", jobs, stdin=stdin, cwd=many_files) == one, jobs
    # The default, the number of cores, is one of those too.
    assert run(command, *args, stdin=stdin, cwd=many_files) == one


@pytest.mark.parametrize(("value", "message"), [
    ("0", "argument --jobs: '0' is not a count of 1 or more"),
    ("-2", "argument --jobs: expected one argument"),
    ("two", "argument --jobs: 'two' is not a count of 1 or more"),
])
def test_jobs_is_a_count(command, value, message):
    status, _, err = run(command, f"--jobs={value}" if value.startswith("-") else "--jobs", *(
        [] if value.startswith("-") else [value]))
    assert status == 2 and message.split(":")[0] in err, err


def tree(root):
    """A tree of text files, a binary one and links, each with its own phrase."""
    files = {
        "b.txt": "hoje",
        "a/z.txt": "ontem",
        "a/b/c.txt": "amanhã",
        "a/m.md": "em 3 dias",
        "C.txt": "anteontem",  # upper case sorts first
        "late-nul.txt": "depois de amanhã\n" + "x" * 9000 + "\0",  # past the first 8 KiB: text
    }
    for name, text in files.items():
        (root / name).parent.mkdir(parents=True, exist_ok=True)
        (root / name).write_text(text, encoding="utf-8")
    (root / "image.png").write_bytes(b"PNG\0\0\nhoje")
    (root / "link-to-a").symlink_to(root / "a")
    (root / "link-to-b.txt").symlink_to(root / "b.txt")
    (root / "empty").mkdir()


WALKED = ["C.txt", "a/b/c.txt", "a/m.md", "a/z.txt", "b.txt", "late-nul.txt", "link-to-b.txt"]
WALKED_TEXTS = ["anteontem", "amanhã", "em 3 dias", "ontem", "hoje", "depois de amanhã", "hoje"]


# (case, arguments, the file paths and texts of the records)
RECURSIVE = [
    ("a directory", ["-r", "tree"], [(f"tree/{n}", t) for n, t in zip(WALKED, WALKED_TEXTS)]),
    ("a trailing slash", ["--recursive", "tree/"], [(f"tree/{n}", t) for n, t in zip(WALKED, WALKED_TEXTS)]),
    ("a subdirectory and a file", ["-r", "./tree/a/b", "tree/b.txt"],
     [("./tree/a/b/c.txt", "amanhã"), ("tree/b.txt", "hoje")]),
    # Named, a binary file is read as any other.
    ("a binary file named", ["-r", "tree/image.png"], [("tree/image.png", "hoje")]),
    ("an empty directory", ["-r", "tree/empty"], []),
]


@pytest.mark.parametrize(("args", "records"), [c[1:] for c in RECURSIVE], ids=[c[0] for c in RECURSIVE])
def test_recursive_walks_directories_in_name_order(command, tmp_path, args, records):
    (tmp_path / "tree").mkdir()
    tree(tmp_path / "tree")
    for jobs in ("1", "3"):
        status, out, err = run(command, "--reference", FRIDAY, "--jobs", jobs, *args, cwd=tmp_path)
        assert (status, err) == (0, "")
        assert [(r[0], r[4]) for r in parse(out, "jsonl")] == records


def test_recursive_leaves_out_the_output(command, tmp_path):
    (tmp_path / "tree").mkdir()
    tree(tmp_path / "tree")
    # The shell makes the output before the walk reaches it.
    done = subprocess.run(["bash", "-c", f'"$0" -r tree --reference {FRIDAY} > tree/days.jsonl', command],
                          cwd=tmp_path, capture_output=True, text=True, timeout=60, check=False)
    assert (done.returncode, done.stderr) == (0, "")
    found = parse((tmp_path / "tree" / "days.jsonl").read_text(encoding="utf-8"), "jsonl")
    assert [r[0] for r in found] == [f"tree/{n}" for n in WALKED]


def test_recursive_reports_a_directory_it_cannot_read_and_goes_on(command, tmp_path):
    closed = tmp_path / "tree" / "a" / "closed"
    closed.mkdir(parents=True)
    (closed / "x.txt").write_text("hoje")
    (tmp_path / "tree" / "b.txt").write_text("ontem")
    closed.chmod(0)
    try:
        if os.access(closed, os.R_OK):
            pytest.skip("running as root: no directory is closed")
        status, out, err = run(command, "-r", "tree", "--reference", FRIDAY, cwd=tmp_path)
    finally:
        closed.chmod(0o755)
    assert (status, err) == (1, "datafala-find: tree/a/closed: Permission denied\n")
    assert [r[0] for r in parse(out, "jsonl")] == ["tree/b.txt"]


def test_without_recursive_a_directory_is_an_error(command, tmp_path):
    (tmp_path / "tree").mkdir()
    tree(tmp_path / "tree")
    assert run(command, "tree", "tree/b.txt", "--reference", FRIDAY, cwd=tmp_path)[::2] == (
        1, "datafala-find: tree: Is a directory\n")


# Runs its arguments and prints their peak resident set, in KiB. A process
# started from this one would count this one's at the start (the kernel
# keeps the high-water mark of the process it was forked from), so the run
# starts from a small interpreter of its own.
PEAK_RSS = """
import os, subprocess, sys
with subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL) as p:
    _, status, usage = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
print(p.returncode, usage.ru_maxrss)
"""


def peak_rss(command, *args, cwd):
    """The peak resident set of one run, in bytes, its workers included."""
    done = subprocess.run([sys.executable, "-c", PEAK_RSS, command, *args], cwd=cwd, capture_output=True,
                          text=True, timeout=120, check=True)
    status, kib = map(int, done.stdout.split())
    assert (status, done.stderr) == (0, "")
    return kib * 1024


# Under a sanitizer freed memory is held back on purpose, and its shadow
# grows with the heap: the figures would be the sanitizer's.
@pytest.mark.skipif("ASAN_OPTIONS" in os.environ or os.environ.get("PYTHONMALLOC") == "malloc",
                    reason="memory figures are the sanitizer's under ASan or PYTHONMALLOC=malloc")
@pytest.mark.parametrize("jobs", ["1", "2"])
def test_a_long_line_takes_less_memory_than_its_size(command, tmp_path, jobs):
    # About 35 MB in one line, with accents and an emoji, so that Python
    # holds it in four bytes a character: read whole, it took eight times its
    # size; in pieces, the memory of a few pieces, however long the line.
    line = paragraphs(1, seed=3, long_every=800_000).replace(".\n", ". ") + "\n"
    (tmp_path / "line.txt").write_text(line, encoding="utf-8")
    (tmp_path / "small.txt").write_text("hoje\n", encoding="utf-8")
    size = len(line.encode())
    assert size > 30_000_000
    base = peak_rss(command, "small.txt", "--jobs", jobs, cwd=tmp_path)
    peak = peak_rss(command, "line.txt", "--jobs", jobs, cwd=tmp_path)
    assert peak - base < size, (peak - base) / size


# (case, the text of a line longer than a chunk, options): each is found as
# in the whole line, across the cuts between pieces.
LONG_LINES = [
    ("words", paragraphs(1, seed=5, long_every=200_000).replace(".\n", ". ").rstrip("\n"), []),
    # No space to cut at: pieces end between characters of two, three and
    # four bytes.
    ("no space", "ação—hoje·amanhã👩‍💻" * 300_000, []),
    ("no space, inside words", "ação—hoje·amanhã👩‍💻" * 300_000, ["--no-whole-words"]),
    # Tabs between the words, cut at a tab.
    ("tabs", "em\t3\tdias\tpróxima\tsexta,\t" * 400_000, []),
]


@pytest.mark.parametrize(("text", "options"), [c[1:] for c in LONG_LINES], ids=[c[0] for c in LONG_LINES])
def test_a_long_line_is_read_in_pieces_as_a_whole(command, tmp_path, text, options):
    import datafala_spans

    assert len(text.encode()) > 8 << 20
    (tmp_path / "big.txt").write_text(text + "\nhoje\n", encoding="utf-8")
    status, out, err = run(command, "big.txt", "--reference", FRIDAY, *options, cwd=tmp_path)
    assert (status, err) == (0, "")
    found = [(r[1], r[2], r[4]) for r in parse(out, "jsonl")]
    whole = datafala_spans.find_all(text, "pt-BR", whole_words=not options)
    assert len(whole) > 1000
    assert found == [(1, s.start, s.text) for s in whole] + [(2, 0, "hoje")]


def test_a_long_line_with_invalid_bytes_is_reported_once(command, tmp_path):
    piece = ("hoje " * 300_000).encode()  # 1.5 MB
    data = piece * 3 + b"\xff " + piece * 2 + b"\xfe " + piece + b"\nontem\n"
    (tmp_path / "big.txt").write_bytes(data)
    status, out, err = run(command, "big.txt", "--reference", FRIDAY, cwd=tmp_path)
    bad = len(piece) * 3
    assert (status, err) == (1, f"datafala-find: big.txt: invalid UTF-8 at line 1, byte offset {bad} "
                                f"({bad} in the file)\n")
    found = parse(out, "jsonl")
    # Only the pieces that hold a bad byte are left out.
    assert found[-1][:5] == ["big.txt", 2, 0, 5, "ontem"]
    assert 0 < len(found) - 1 < data.count(b"hoje")
