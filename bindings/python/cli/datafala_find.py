"""datafala-find: the day phrases of text files, one record per phrase.

    datafala-find [FILE ...] [--reference YYYY-MM-DD] [--grammar {everyday,exact}]
                  [--format {jsonl,csv}] [--output FILE] [--no-whole-words]
                  [--encoding NAME] [--errors {strict,replace}] [--version]

Reads each FILE (standard input when there is none, or for "-") as UTF-8
(a byte-order mark skipped) or as --encoding says; a line that does not
decode is reported and left out, and the others are read (--errors replace
reads its bad bytes as U+FFFD instead). An output that is one of the inputs
is refused, and the file left alone. With no argument on a terminal, prints
the usage. Finds its phrases with datafala_spans.find_all and writes one record per
phrase, in JSON Lines (the default) or CSV with a header row, always UTF-8.
The fields, in this order:

    file   the path as given, "-" for standard input
    line   the line of the phrase's first character, from 1 (lines end at
           line feeds)
    start  the column of that character, from 0, in characters (code points,
           as Python counts them in a str)
    end    start plus the phrase's length in characters: for a phrase on one
           line, line_text[start:end] == text; a phrase of the everyday
           grammar may go on past a line break, and then end counts on from
           the start of its first line, past that line's end
    text   the phrase as written
    kind   Span.kind
    date   Span.relative_to(reference) as YYYY-MM-DD; JSON null or an empty
           CSV cell for an occurrence the month lacks

Chunks: a file is scanned in chunks so that memory stays bounded however
large it is. A chunk ends after an empty line once it holds 1 MiB; when
4 MiB hold no empty line, after the last line break; never inside a line, so
a single line is read whole, however long. Each chunk is scanned on its own:
a phrase that straddles a chunk boundary (across an empty line, or across a
line break of a paragraph longer than 4 MiB) is not found as one, and the
context rules of the everyday grammar do not look across the boundary.

Exit status: 0 when every file was read (whether or not phrases were found);
1 when a file could not be opened or read, was not UTF-8, or held a phrase
whose date falls outside the years 1 to 9999 (each reported on standard
error, "datafala-find: FILE: ...", and the run goes on: with the next file
after an unreadable one, with the next phrase after a date out of range), or
when the output could not be written; 2 for a usage error (an unknown
option, a bad --reference date); 130 on Ctrl-C; 141 when the reader of the
output goes away (`datafala-find big.txt | head`), which ends the run
quietly.

Progress: when standard error is a terminal that the records do not go to,
and the input is more than 16 MB (or its size is unknown, as for a pipe, and
more than that has been read), a line on standard error shows how far the
run is.
"""

import argparse
import codecs
import csv
import datetime
import errno
import importlib.metadata
import json
import os
import re
import stat
import sys
import time
from collections.abc import Callable, Iterator, Sequence
from typing import BinaryIO, Literal, NoReturn, TextIO

import datafala_spans

PROG = "datafala-find"
FIELDS = ("file", "line", "start", "end", "text", "kind", "date")
STDIN = "-"

EXIT_INPUT = 1
EXIT_USAGE = 2
EXIT_INTERRUPTED = 130
EXIT_BROKEN_PIPE = 141

# See the module docstring.
CHUNK_BYTES = 1 << 20
MAX_CHUNK_BYTES = 4 << 20
READ_BYTES = 1 << 20
PROGRESS_MIN_BYTES = 16_000_000
PROGRESS_INTERVAL = 0.2

BOM = b"\xef\xbb\xbf"

ISO_DATE = re.compile(r"\d{4}-\d{2}-\d{2}", re.ASCII)

Record = tuple[str, int, int, int, str, str, datetime.date | None]


class InputError(Exception):
    """A file that cannot be read to its end; the message names no file."""


class Progress:
    """The progress line on standard error, redrawn at most every PROGRESS_INTERVAL."""

    def __init__(self, stream: TextIO | None, total: int | None) -> None:
        self.stream = stream
        self.total = total
        self.done = 0
        self.drawn_at: float | None = None

    def advance(self, count: int) -> None:
        self.done += count
        if self.stream is None or (self.total is None and self.done <= PROGRESS_MIN_BYTES):
            return
        now = time.monotonic()
        if self.drawn_at is not None and now - self.drawn_at < PROGRESS_INTERVAL:
            return
        self.drawn_at = now
        done = self.done / 1e6
        if self.total is None:
            line = f"{PROG}: {done:.1f} MB read"
        else:
            share = min(self.done / self.total, 1.0)
            line = f"{PROG}: {share:4.0%} of {self.total / 1e6:.1f} MB"
        self.stream.write(f"\r{line}\x1b[K")
        self.stream.flush()

    def clear(self) -> None:
        if self.stream is not None and self.drawn_at is not None:
            self.stream.write("\r\x1b[K")
            self.stream.flush()
            self.drawn_at = None


def _end_of_last(data: bytearray, needle: bytes, start: int) -> int:
    at = data.rfind(needle, start)
    return at + len(needle) if at >= 0 else 0


def chunks(stream: BinaryIO, on_read: Callable[[int], None]) -> Iterator[bytes]:
    """The stream's bytes, cut at line boundaries as the module docstring says."""
    pending = bytearray()
    searched = 0  # pending[:searched] has been searched for cut positions
    after_empty_line = after_line = 0  # the last cut positions found, 0 for none
    while True:
        try:
            block = stream.read(READ_BYTES)
        except OSError as error:
            raise InputError(error.strerror or str(error)) from None
        if not block:
            break
        on_read(len(block))
        pending += block
        if len(pending) < CHUNK_BYTES:
            continue
        # Only the new bytes are searched, so that a line of many blocks costs
        # one pass; the overlap finds an empty line split between two blocks.
        after_empty_line = max(after_empty_line,
                               _end_of_last(pending, b"\n\n", max(searched - 1, 0)),
                               _end_of_last(pending, b"\n\r\n", max(searched - 2, 0)))
        after_line = max(after_line, _end_of_last(pending, b"\n", searched))
        searched = len(pending)
        cut = after_empty_line or (after_line if len(pending) >= MAX_CHUNK_BYTES else 0)
        if cut:
            yield bytes(pending[:cut])
            del pending[:cut]
            searched = after_empty_line = after_line = 0
    if pending:
        yield bytes(pending)


def decode(chunk: bytes, first_line: int, offset: int, encoding: str, errors: str) -> tuple[str, list[str]]:
    """The chunk as text, and a message for each line that does not decode:
    such a line is left out (its line break kept, so that the lines after it
    keep their numbers), and the others are read as usual."""
    try:
        return chunk.decode(encoding, errors), []
    except UnicodeDecodeError:
        pass
    lines, problems, start = [], [], 0
    for number, line in enumerate(chunk.splitlines(keepends=True), first_line):
        try:
            lines.append(line.decode(encoding, errors))
        except UnicodeDecodeError as error:
            lines.append("\n" if line.endswith(b"\n") else "")
            name = "UTF-8" if encoding == "utf-8" else encoding
            problems.append(f"invalid {name} at line {number}, byte offset {error.start} "
                            f"({offset + start + error.start} in the file)")
        start += len(line)
    return "".join(lines), problems


def spans_by_line(text: str, first_line: int,
                  spans: list[datafala_spans.Span]) -> Iterator[tuple[int, int, datafala_spans.Span]]:
    """(line, column, span) of each span of a chunk whose first line is first_line."""
    line, line_start, position = first_line, 0, 0
    for span in spans:
        breaks = text.count("\n", position, span.start)
        if breaks:
            line += breaks
            line_start = text.rfind("\n", position, span.start) + 1
        position = span.start
        yield line, span.start - line_start, span


class Finder:
    """Scans files and writes their records; remembers whether any failed."""

    def __init__(self, options: argparse.Namespace, write: Callable[[Record], None],
                 progress: Progress) -> None:
        self.reference: datetime.date = options.reference
        self.grammar: Literal["everyday", "exact"] = "exact" if options.grammar == "exact" else "everyday"
        self.whole_words: bool = options.whole_words
        self.encoding: str = options.encoding
        self.errors: str = options.errors
        self.write = write
        self.progress = progress
        self.failed = False

    def complain(self, message: str) -> None:
        self.failed = True
        self.progress.clear()
        complain(message)

    def scan(self, name: str, where: str, stream: BinaryIO) -> None:
        """Writes the records of one file; InputError where it cannot be read on."""
        line = 1
        offset = 0
        for chunk in chunks(stream, self.progress.advance):
            if offset == 0 and self.encoding == "utf-8" and chunk.startswith(BOM):
                # A byte-order mark is no character of the first line.
                chunk, offset = chunk[len(BOM):], len(BOM)
            text, problems = decode(chunk, line, offset, self.encoding, self.errors)
            for problem in problems:
                self.complain(f"{where}: {problem}")
            spans = datafala_spans.find_all(text, "pt-BR", whole_words=self.whole_words,
                                            grammar=self.grammar)
            for span_line, column, span in spans_by_line(text, line, spans):
                try:
                    date = span.relative_to(self.reference)
                except OverflowError:
                    self.complain(f"{where}:{span_line}: {span.text!r} names a day outside "
                                  f"the years 1 to 9999 (against {self.reference.isoformat()})")
                    continue
                self.write((name, span_line, column, column + span.end - span.start, span.text, span.kind, date))
            line += chunk.count(b"\n")
            offset += len(chunk)

    def scan_path(self, name: str) -> None:
        where = "standard input" if name == STDIN else name
        try:
            # Only opening and reading are this file's errors: a write that
            # fails is the output's, and goes up.
            if name == STDIN and sys.stdin is None:
                raise OSError(errno.EBADF, "closed")
            stream = sys.stdin.buffer if name == STDIN else open(name, "rb")
        except OSError as error:
            self.complain(f"{where}: {error.strerror or error}")
            return
        try:
            self.scan(name, where, stream)
        except InputError as error:
            self.complain(f"{where}: {error}")
        finally:
            if name != STDIN:
                stream.close()


def json_lines(out: TextIO) -> Callable[[Record], None]:
    # What json.dumps(..., ensure_ascii=False) writes for the record's dict,
    # put together by hand: dumps builds an encoder per call, which took
    # most of the run on a text dense with phrases.
    quote = json.encoder.encode_basestring
    quoted_file = ("", "")

    def write(record: Record) -> None:
        nonlocal quoted_file
        file, line, start, end, text, kind, date = record
        if quoted_file[0] != file:
            quoted_file = (file, quote(file))
        iso = "null" if date is None else f'"{date.isoformat()}"'
        out.write(f'{{"file": {quoted_file[1]}, "line": {line}, "start": {start}, "end": {end}, '
                  f'"text": {quote(text)}, "kind": "{kind}", "date": {iso}}}\n')
    return write


def csv_rows(out: TextIO) -> Callable[[Record], None]:
    writer = csv.writer(out, lineterminator="\n")
    writer.writerow(FIELDS)

    def write(record: Record) -> None:
        date = record[-1]
        writer.writerow((*record[:-1], "" if date is None else date.isoformat()))
    return write


def complain(message: str) -> None:
    """One line on standard error; nothing when standard error is closed."""
    if sys.stderr is not None:
        print(f"{PROG}: {message}", file=sys.stderr, flush=True)


def same_file(a: os.stat_result, b: os.stat_result) -> bool:
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def output_among_inputs(files: Sequence[str], output: str | None) -> str | None:
    """The input that the output would overwrite, by device and inode: the
    --output file, or a regular file that standard output points to."""
    try:
        target = os.fstat(sys.stdout.fileno()) if output is None else os.stat(output)
    except (OSError, ValueError, AttributeError):
        return None  # a new file, or no standard output: nothing to lose
    if not stat.S_ISREG(target.st_mode):
        return None
    for name in files:
        try:
            info = os.fstat(sys.stdin.fileno()) if name == STDIN else os.stat(name)
        except (OSError, ValueError, AttributeError):
            continue
        if same_file(info, target):
            return name
    return None


def reference_date(value: str) -> datetime.date:
    try:
        if ISO_DATE.fullmatch(value):
            return datetime.date.fromisoformat(value)
    except ValueError:
        pass
    raise argparse.ArgumentTypeError(f"{value!r} is not a date of the form YYYY-MM-DD")


class Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        self.exit(EXIT_USAGE, f"{self.prog}: {message} (see {self.prog} --help)\n")


def parser() -> argparse.ArgumentParser:
    p = Parser(prog=PROG, description="Finds the day phrases of Brazilian Portuguese text files "
               "and writes one record per phrase: file, line, start, end, text, kind, date.",
               epilog="Exit status: 0 when every file was read, 1 when one could not be (the "
               "others are still read), 2 for a usage error.")
    p.add_argument("files", nargs="*", metavar="FILE", default=[STDIN],
                   help='UTF-8 text files; none, or "-", for standard input')
    p.add_argument("--reference", type=reference_date, default=None, metavar="YYYY-MM-DD",
                   help="the day the phrases are resolved against (default: today)")
    p.add_argument("--grammar", choices=("everyday", "exact"), default="everyday",
                   help="as datafala_spans.find_all (default: everyday)")
    p.add_argument("--no-whole-words", dest="whole_words", action="store_false",
                   help="also find phrases inside words")
    p.add_argument("--format", choices=("jsonl", "csv"), default="jsonl",
                   help="JSON Lines or CSV with a header row (default: jsonl)")
    p.add_argument("--output", metavar="FILE", help="write there instead of to standard output")
    p.add_argument("--encoding", default="utf-8", metavar="NAME",
                   help="of the input files, one that keeps ASCII's line feeds (default: utf-8; "
                        "e.g. latin-1, cp1252)")
    p.add_argument("--errors", choices=("strict", "replace"), default="strict",
                   help="strict: report a line that does not decode and leave it out; replace: "
                        "read its bad bytes as U+FFFD (default: strict)")
    p.add_argument("--version", action="version", version=f"%(prog)s {version()}")
    return p


def version() -> str:
    try:
        return importlib.metadata.version("datafala")
    except importlib.metadata.PackageNotFoundError:
        return "unknown"


def known_size(name: str) -> int | None:
    """The size of a regular file (or of standard input redirected from one); None when unknown."""
    try:
        info = os.fstat(sys.stdin.fileno()) if name == STDIN else os.stat(name)
    except (OSError, ValueError, AttributeError):
        return 0  # an error of its own comes when the file is opened
    return info.st_size if stat.S_ISREG(info.st_mode) else None


def progress_for(files: Sequence[str], out: TextIO) -> Progress:
    if sys.stderr is None or not (sys.stderr.isatty() and not out.isatty()):
        return Progress(None, None)
    sizes = [known_size(name) for name in files]
    total = None if None in sizes else sum(size or 0 for size in sizes)
    if total is not None and total <= PROGRESS_MIN_BYTES:
        return Progress(None, None)
    return Progress(sys.stderr, total)


def silence_stdout() -> None:
    """Points standard output at /dev/null, so that what is still buffered
    for a reader that went away is flushed at exit without an error."""
    null = os.open(os.devnull, os.O_WRONLY)
    os.dup2(null, sys.stdout.fileno())
    os.close(null)


def close(out: TextIO, to_stdout: bool) -> None:
    try:
        out.close()
    except OSError:
        if to_stdout:
            silence_stdout()


def run(argv: Sequence[str] | None) -> int:
    p = parser()
    options = p.parse_intermixed_args(argv)
    if (argv if argv is not None else sys.argv[1:]) == [] and sys.stdin is not None and sys.stdin.isatty():
        # Nothing to read but what would be typed: the usage, not a wait.
        if sys.stderr is not None:
            p.print_usage(sys.stderr)
        return EXIT_USAGE
    if options.reference is None:
        options.reference = datetime.date.today()
    try:
        codecs.lookup(options.encoding)
    except LookupError:
        p.error(f"argument --encoding: unknown encoding {options.encoding!r}")
    options.encoding = codecs.lookup(options.encoding).name
    to_stdout = options.output is None
    out_name = "standard output" if to_stdout else options.output
    if to_stdout and sys.stdout is None:
        complain(f"{out_name}: closed")
        return EXIT_INPUT
    overwritten = output_among_inputs(options.files, options.output)
    if overwritten is not None:
        complain(f"{out_name}: is also the input {overwritten}; nothing written")
        return EXIT_INPUT
    try:
        # A stream of our own on standard output's descriptor: UTF-8 whatever
        # the locale, and no newline translation, which the csv module wants.
        # A file name that is no UTF-8 is written back as the bytes it was.
        out = open(sys.stdout.fileno() if to_stdout else options.output, "w", encoding="utf-8",
                   newline="", errors="surrogateescape", closefd=not to_stdout)
    except OSError as error:
        complain(f"{out_name}: {error.strerror or error}")
        return EXIT_INPUT
    progress = progress_for(options.files, out)
    write = csv_rows(out) if options.format == "csv" else json_lines(out)
    finder = Finder(options, write, progress)
    try:
        for name in options.files:
            finder.scan_path(name)
        progress.clear()
        out.close()
    except BrokenPipeError:
        progress.clear()
        if to_stdout:
            silence_stdout()
        return EXIT_BROKEN_PIPE
    except KeyboardInterrupt:
        progress.clear()
        # Into a file the records found so far are kept; a pipe or terminal
        # gets no more, since a reader that has stopped reading would hold
        # the run here until it read again.
        if to_stdout and not stat.S_ISREG(os.fstat(sys.stdout.fileno()).st_mode):
            silence_stdout()
        close(out, to_stdout)
        return EXIT_INTERRUPTED
    except OSError as error:
        progress.clear()
        complain(f"{out_name}: {error.strerror or error}")
        close(out, to_stdout)
        return EXIT_INPUT
    return EXIT_INPUT if finder.failed else 0


def main(argv: Sequence[str] | None = None) -> int:
    """The command: the arguments are sys.argv[1:] when argv is None; returns the exit status."""
    try:
        return run(argv)
    except KeyboardInterrupt:
        return EXIT_INTERRUPTED


if __name__ == "__main__":
    sys.exit(main())
