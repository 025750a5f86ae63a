"""datafala-find: the day phrases of text files, one record per phrase.

    datafala-find [FILE ...] [--reference YYYY-MM-DD] [--grammar {everyday,exact}]
                  [--format {jsonl,csv}] [--output FILE] [--no-whole-words]
                  [--encoding NAME] [--errors {strict,replace}] [-r] [--jobs N]
                  [--version]

Reads each FILE (standard input when there is none, or for "-") as UTF-8
(a byte-order mark skipped) or as --encoding says; a line that does not
decode is reported and left out, and the others are read (--errors replace
reads its bad bytes as U+FFFD instead). An output that is one of the inputs
is refused, and the file left alone. With no argument on a terminal, prints
the usage. With -r, a directory is read as the files under it, in the order
of their names (links to directories not followed), and a file among them
whose first 8 KiB hold a NUL byte is left out as binary, as is the output.
Finds its phrases as datafala_spans.find_all does and writes one record per
phrase (both in C++, datafala_spans._find_records), in JSON Lines (the
default) or CSV with a header row, always UTF-8.
--jobs N scans N chunks at once in threads (default: the cores this process
may use): the scan and the writing of a chunk's records run without the
interpreter's lock, so they need neither processes nor copies of the text;
the records are written in the order of the files and of their text, the
same whatever N. The fields, in this order:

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
    last   the last day of what the phrase names, Span.period_relative_to's
           second day (date itself for a single day), null where date is
    grain  Span.grain: day, week, weekend, month, quarter, semester, year
           or range

Chunks: a file is scanned in chunks so that memory stays bounded however
large it is. A chunk ends after an empty line once it holds 1 MiB; when
4 MiB hold no empty line, after the last line break; when 1 MiB holds no line
break at all, after its last space or tab of the last quarter (else at a
character boundary). Each chunk is scanned on its own: a phrase that straddles a chunk
boundary (across an empty line, or across a line break of a paragraph longer
than 4 MiB) is not found as one, and the context rules of the everyday
grammar do not look across the boundary. The pieces of a line longer than
1 MiB are the exception: each piece is scanned with the 64 KiB before it and after it
(OVERLAP_BYTES), and keeps the phrases that start in it, so that a phrase of
up to 64 KiB is found across a cut as in the whole line. Its invalid bytes
leave out only their piece, and the line is reported once.

Exit status: 0 when every file was read (whether or not phrases were found);
1 when a file could not be opened or read, was not UTF-8, or held a phrase
whose date (or last day) falls outside the years 1 to 9999 (each reported on standard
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
import collections
import concurrent.futures
import csv
import datetime
import errno
import io
import json
import os
import re
import stat
import sys
import time
from collections.abc import Callable, Iterator, Sequence
from typing import BinaryIO, Literal, NamedTuple, NoReturn, TextIO, TypeAlias, cast

import datafala_spans

PROG = "datafala-find"
FIELDS = ("file", "line", "start", "end", "text", "kind", "date", "last", "grain")
STDIN = "-"

EXIT_INPUT = 1
EXIT_USAGE = 2
EXIT_INTERRUPTED = 130
EXIT_BROKEN_PIPE = 141

# See the module docstring.
CHUNK_BYTES = 1 << 20
MAX_CHUNK_BYTES = 4 << 20
# The context read on each side of a piece of a long line: longer than any
# phrase but one with thousands of spaces between its words.
OVERLAP_BYTES = 64 << 10
READ_BYTES = 1 << 20
PROGRESS_MIN_BYTES = 16_000_000
PROGRESS_INTERVAL = 0.2

BOM = b"\xef\xbb\xbf"
# A file met in a walk is skipped as binary when a NUL byte is among these.
BINARY_PROBE_BYTES = 8192

ISO_DATE = re.compile(r"\d{4}-\d{2}-\d{2}", re.ASCII)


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


def _end_of_last(data: bytearray, needle: bytes, start: int, end: int) -> int:
    at = data.rfind(needle, start, end)
    return at + len(needle) if at >= 0 else 0


def _piece_end(data: bytearray, end: int) -> int:
    """Where to cut a line that holds no line break, data[:end]: after its
    last space or tab in the last quarter, so that the next piece starts a
    word; else before the last character, which may not be whole."""
    floor = end - end // 4
    cut = max(data.rfind(b" ", floor, end), data.rfind(b"\t", floor, end))
    if cut >= 0:
        return cut + 1
    return _character_start(data, end - 1, -1)


def _character_start(data: bytes | bytearray, at: int, step: int) -> int:
    """`at`, moved by `step` (1 or -1) past at most three UTF-8 continuation
    bytes, so that data[:at] and data[at:] hold no cut character. Harmless in
    a single-byte encoding."""
    for _ in range(3):
        if 0 < at < len(data) and 0x80 <= data[at] < 0xC0:
            at += step
    return at


def chunks(stream: io.BufferedIOBase, on_read: Callable[[int], None]) -> Iterator[bytes]:
    """The stream's bytes, cut as the module docstring says: at line
    boundaries, but for a line too long for a chunk, which is cut into pieces
    (and only such a piece ends with no line feed, the file's end aside)."""
    # The bytes not yet cut are pending[:filled]. The stream is read into
    # pending in place, so that a byte is copied once on its way to its
    # chunk; pending grows only for a line far longer than a chunk.
    pending = bytearray(CHUNK_BYTES + READ_BYTES)
    filled = 0
    searched = 0  # pending[:searched] has been searched for cut positions
    after_empty_line = after_line = 0  # the last cut positions found, 0 for none
    while True:
        if len(pending) - filled < READ_BYTES:
            pending += bytes(filled + READ_BYTES - len(pending))
        try:
            with memoryview(pending) as view:
                count = stream.readinto(view[filled:filled + READ_BYTES])
        except OSError as error:
            raise InputError(error.strerror or str(error)) from None
        if not count:
            break
        on_read(count)
        filled += count
        if filled < CHUNK_BYTES:
            continue
        # Only the new bytes are searched, so that a line of many blocks costs
        # one pass; the overlap finds an empty line split between two blocks.
        empty_line = _end_of_last(pending, b"\n\n", max(searched - 1, 0), filled)
        # A "\r\n" empty line is looked for only after that one: one that ends
        # before it is of no use, and a file of "\n" line breaks has none to
        # find, which would cost a search of every byte.
        empty_line = max(empty_line, _end_of_last(pending, b"\n\r\n", max(searched - 2, empty_line - 2, 0), filled))
        after_empty_line = max(after_empty_line, empty_line)
        after_line = max(after_line, _end_of_last(pending, b"\n", searched, filled))
        searched = filled
        cut = after_empty_line
        if not cut and not after_line:
            cut = _piece_end(pending, filled)
        elif not cut and filled >= MAX_CHUNK_BYTES:
            cut = after_line
        if cut:
            with memoryview(pending) as view:
                chunk = bytes(view[:cut])
                view[:filled - cut] = view[cut:filled]
            filled -= cut
            yield chunk
            searched = after_empty_line = after_line = 0
    if filled:
        with memoryview(pending) as view:
            chunk = bytes(view[:filled])
        yield chunk


class Settings(NamedTuple):
    """What a scan needs besides its bytes; the same for every job of a run."""
    reference: datetime.date
    grammar: Literal["everyday", "exact"]
    whole_words: bool
    encoding: str
    errors: str
    csv: bool


class Job(NamedTuple):
    """Bytes to scan, and where they stand: `data` is the text whose records
    are written, `before` and `after` are context around it, read but not
    reported (both empty but for the pieces of a long line and the bytes
    next to them)."""
    name: str
    data: bytes
    line: int  # of data's first byte
    offset: int  # in the file, of data's first byte
    column: int = 0  # of data's first character, in its line
    line_offset: int = 0  # of data's first byte, in bytes from the start of its line
    before: bytes = b""
    after: bytes = b""


class Result(NamedTuple):
    name: str
    records: bytes  # the job's records, JSON Lines or CSV rows in UTF-8
    # (line, message): the messages the job's file gets, each after ": " or
    # ":" as it starts; a line that does not decode is given by its number.
    problems: list[tuple[int | None, str]]


def decode(chunk: bytes, first_line: int, offset: int, encoding: str, errors: str,
           line_offset: int = 0) -> tuple[str, list[tuple[int, str]]]:
    """The chunk as text, and (line, message) for each line that does not
    decode: such a line is left out (its line break kept, so that the lines
    after it keep their numbers), and the others are read as usual. The
    chunk's first line starts `line_offset` bytes before the chunk does."""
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
            in_line = error.start + (line_offset if start == 0 else 0)
            problems.append((number, f"invalid {name} at line {number}, byte offset {in_line} "
                                     f"({offset + start + error.start} in the file)"))
        start += len(line)
    return "".join(lines), problems


def decode_context(data: bytes, encoding: str, keep_end: bool) -> str:
    """Context bytes as text, up to (keep_end: from) the first (the last) byte
    that does not decode: context is only looked at."""
    while True:
        try:
            return data.decode(encoding, "replace" if encoding != "utf-8" else "strict")
        except UnicodeDecodeError as error:
            data = data[error.end:] if keep_end else data[:error.start]


def csv_quoted_characters() -> str:
    """The characters that make csv.writer quote a field: a comma, a quote, a
    line feed, and from Python 3.13 on a carriage return."""
    row = io.StringIO(newline="")
    writer = csv.writer(row, lineterminator="\n")
    quoted = ""
    for character in ',"\r\n':
        row.seek(0)
        row.truncate()
        writer.writerow((character,))
        if row.getvalue().startswith('"'):
            quoted += character
    return quoted


CSV_QUOTED = csv_quoted_characters()


def record_head(name: str, csv_format: bool) -> bytes:
    """What each record of the file `name` starts with: its file field and
    what follows it. A file name that is no UTF-8 is written back as the
    bytes it was."""
    if csv_format:
        row = io.StringIO(newline="")
        csv.writer(row, lineterminator="\n").writerow((name, ""))
        head = row.getvalue()[:-1]
    else:
        head = f'{{"file": {json.encoder.encode_basestring(name)}, "line": '
    return head.encode("utf-8", "surrogateescape")


def scan(settings: Settings, job: Job) -> Result:
    """The records of one job: its text scanned with its context, and the
    phrases that start in the text itself kept."""
    head = record_head(job.name, settings.csv)
    csv_quoted = CSV_QUOTED if settings.csv else None
    reference = settings.reference
    found: tuple[bytes, list[tuple[int, str]]] | None = None
    problems: list[tuple[int | None, str]] = []
    if settings.encoding == "utf-8":
        # Read as it is, context and all: None when any of it does not decode.
        whole_bytes = job.before + job.data + job.after if job.before or job.after else job.data
        found = datafala_spans._find_records(whole_bytes, len(job.before), len(job.before) + len(job.data), head,
                                             job.line, job.column, reference, settings.grammar,
                                             settings.whole_words, csv_quoted)
        del whole_bytes
    if found is None:
        whole, invalid = decode(job.data, job.line, job.offset, settings.encoding, settings.errors,
                                job.line_offset)
        problems = [(line, f": {message}") for line, message in invalid]
        own_start, own_end = 0, len(whole)
        if job.before or job.after:
            before = decode_context(job.before, settings.encoding, keep_end=True)
            own_start, own_end = len(before), len(before) + len(whole)
            whole = before + whole + decode_context(job.after, settings.encoding, keep_end=False)
            del before
        found = datafala_spans._find_records(whole, own_start, own_end, head, job.line, job.column, reference,
                                             settings.grammar, settings.whole_words, csv_quoted)
    records, out_of_range = found
    for line, phrase in out_of_range:
        problems.append((None, f":{line}: {phrase!r} names a day outside the years 1 to 9999 "
                               f"(against {reference.isoformat()})"))
    return Result(job.name, records, problems)


def jobs_of(name: str, stream: io.BufferedIOBase, encoding: str, on_read: Callable[[int], None],
            binary_skipped: bool) -> Iterator[Job]:
    """The jobs of one file, in order. A piece of a long line waits for the
    next chunk, whose first bytes are its context after; the chunk after a
    piece gets the piece's last bytes as its context before. With
    binary_skipped, a file whose first bytes hold a NUL gives none."""
    line, offset = 1, 0
    column = line_offset = 0  # where the next chunk starts in its line
    held: Job | None = None  # a piece, waiting for its context after
    previous = b""  # the last chunk, when it was a piece
    for chunk in chunks(stream, on_read):
        if offset == 0:
            if binary_skipped and b"\0" in chunk[:BINARY_PROBE_BYTES]:
                return
            if encoding == "utf-8" and chunk.startswith(BOM):
                # A byte-order mark is no character of the first line.
                chunk, offset = chunk[len(BOM):], len(BOM)
        if held is not None:
            yield held._replace(after=chunk[:_character_start(chunk, min(OVERLAP_BYTES, len(chunk)), -1)])
            held = None
        before = b""
        if previous:
            before = previous[_character_start(previous, max(len(previous) - OVERLAP_BYTES, 0), 1):]
        job = Job(name, chunk, line, offset, column, line_offset, before)
        if chunk.endswith(b"\n"):
            yield job
            column = line_offset = 0
            previous = b""
        else:
            # A piece of a line (or the file's last bytes, which go out as
            # they are when no chunk follows).
            held = job
            column += len(chunk.decode(encoding, "replace"))
            line_offset += len(chunk)
            previous = chunk
        line += datafala_spans._line_breaks(chunk)
        offset += len(chunk)
    if held is not None:
        yield held


def walk(top: str, on_error: Callable[[str, OSError], None]) -> Iterator[str]:
    """The files under a directory, depth first, each directory's entries in
    the order of their names; links to directories are not followed."""
    try:
        with os.scandir(top) as listing:
            entries = sorted(listing, key=lambda entry: entry.name)
    except OSError as error:
        on_error(top, error)
        return
    for entry in entries:
        path = os.path.join(top, entry.name)
        try:
            if entry.is_dir(follow_symlinks=False):
                yield from walk(path, on_error)
            elif entry.is_file():
                yield path
        except OSError as error:
            on_error(path, error)


# What waits to be written: a message, a job's result, or a job's result
# to come.
Pending: TypeAlias = "str | Result | concurrent.futures.Future[Result]"


class Finder:
    """Scans files and writes their records, in the order of the files and of
    their bytes whatever the number of jobs; remembers whether any failed."""

    def __init__(self, options: argparse.Namespace, out: BinaryIO, progress: Progress) -> None:
        self.settings = Settings(options.reference, "exact" if options.grammar == "exact" else "everyday",
                                 options.whole_words, options.encoding, options.errors,
                                 options.format == "csv")
        self.jobs: int = options.jobs
        self.recursive: bool = options.recursive
        self.skipped: os.stat_result | None = None  # the output, when it is a file a walk may find
        self.out = out
        self.progress = progress
        self.failed = False
        self.pool = concurrent.futures.ThreadPoolExecutor(self.jobs) if self.jobs > 1 else None

    def complain(self, message: str) -> None:
        self.failed = True
        self.progress.clear()
        complain(message)

    def items(self, names: Sequence[str]) -> Iterator[Job | str]:
        """The jobs of every file, and the message of each file that cannot
        be read, in order."""
        for name in names:
            if self.recursive and name != STDIN and os.path.isdir(name):
                problems: list[str] = []
                for path in walk(name, lambda path, error: problems.append(
                        f"{path}: {error.strerror or error}")):
                    yield from problems
                    problems.clear()
                    yield from self.file_items(path, walked=True)
                yield from problems
            else:
                yield from self.file_items(name, walked=False)

    def file_items(self, name: str, walked: bool) -> Iterator[Job | str]:
        where = "standard input" if name == STDIN else name
        try:
            # Only opening and reading are this file's errors: a write that
            # fails is the output's, and goes up.
            if name == STDIN and sys.stdin is None:
                raise OSError(errno.EBADF, "closed")
            # Standard input's buffer is a BufferedReader too, though typed as less.
            stream = cast(io.BufferedIOBase, sys.stdin.buffer) if name == STDIN else open(name, "rb")
        except OSError as error:
            yield f"{where}: {error.strerror or error}"
            return
        try:
            if walked and self.skipped is not None and same_file(os.fstat(stream.fileno()), self.skipped):
                return
            yield from jobs_of(name, stream, self.settings.encoding, self.progress.advance, walked)
        except InputError as error:
            yield f"{where}: {error}"
        finally:
            if name != STDIN:
                stream.close()

    def run(self, names: Sequence[str]) -> None:
        """Writes the records of every file. Up to twice as many jobs as
        threads are in flight, so that a thread finds its next job waiting
        while the records before it are written."""
        in_flight: collections.deque[Pending] = collections.deque()
        try:
            for item in self.items(names):
                if isinstance(item, str):
                    in_flight.append(item)
                elif self.pool is None:
                    in_flight.append(scan(self.settings, item))
                else:
                    in_flight.append(self.pool.submit(scan, self.settings, item))
                while len(in_flight) > 2 * self.jobs:
                    self.emit(in_flight.popleft())
            while in_flight:
                self.emit(in_flight.popleft())
        finally:
            if self.pool is not None:
                self.pool.shutdown(wait=False, cancel_futures=True)

    def emit(self, item: "Pending") -> None:
        if isinstance(item, str):
            self.complain(item)
            return
        result = item.result() if isinstance(item, concurrent.futures.Future) else item
        name = result.name
        where = "standard input" if name == STDIN else name
        for line, message in result.problems:
            if line is not None and (name, line) == self.last_bad_line:
                continue  # another piece of a long line already reported
            if line is not None:
                self.last_bad_line = (name, line)
            self.complain(f"{where}{message}")
        if result.records:
            self.out.write(result.records)

    last_bad_line: tuple[str, int] | None = None


def complain(message: str) -> None:
    """One line on standard error; nothing when standard error is closed."""
    if sys.stderr is not None:
        print(f"{PROG}: {message}", file=sys.stderr, flush=True)


def same_file(a: os.stat_result, b: os.stat_result) -> bool:
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def regular_file(fd_or_path: int | str) -> os.stat_result | None:
    """The status of a regular file; None for anything else or none at all."""
    try:
        info = os.fstat(fd_or_path) if isinstance(fd_or_path, int) else os.stat(fd_or_path)
    except (OSError, ValueError):
        return None
    return info if stat.S_ISREG(info.st_mode) else None


def output_among_inputs(files: Sequence[str], output: str | None) -> str | None:
    """The input that the output would overwrite, by device and inode: the
    --output file, or a regular file that standard output points to."""
    try:
        target = regular_file(sys.stdout.fileno() if output is None else output)
    except (ValueError, AttributeError):
        return None  # no standard output
    if target is None:
        return None  # a new file, or no file: nothing to lose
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
    p.add_argument("-r", "--recursive", action="store_true",
                   help="read the files under each directory named, in the order of their names, "
                        "binary files (a NUL byte in their first 8 KiB) left out")
    p.add_argument("--jobs", type=job_count, default=cpu_count(), metavar="N",
                   help="threads that scan at once (default: the cores this process may use, "
                        f"{cpu_count()} here); the records are the same whatever N")
    p.add_argument("--version", action=VersionAction)
    return p


def job_count(value: str) -> int:
    if value.isdigit() and int(value) > 0:
        return int(value)
    raise argparse.ArgumentTypeError(f"{value!r} is not a count of 1 or more")


def cpu_count() -> int:
    count = getattr(os, "process_cpu_count", None)
    if count is not None:
        return count() or 1
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count() or 1


def version() -> str:
    # Imported here: importlib.metadata takes longer to import than the
    # command's other imports together, and only --version needs it.
    import importlib.metadata

    try:
        return importlib.metadata.version("datafala")
    except importlib.metadata.PackageNotFoundError:
        return "unknown"


class VersionAction(argparse.Action):
    """argparse's "version" action, with the version looked up only when asked for."""

    def __init__(self, option_strings: Sequence[str], dest: str, **kwargs: object) -> None:
        super().__init__(option_strings, dest=argparse.SUPPRESS, default=argparse.SUPPRESS, nargs=0,
                         help="show program's version number and exit")

    def __call__(self, parser: argparse.ArgumentParser, namespace: argparse.Namespace, values: object,
                 option_string: str | None = None) -> None:
        print(f"{parser.prog} {version()}")
        parser.exit()


def known_size(name: str) -> int | None:
    """The size of a regular file (or of standard input redirected from one); None when unknown."""
    try:
        info = os.fstat(sys.stdin.fileno()) if name == STDIN else os.stat(name)
    except (OSError, ValueError, AttributeError):
        return 0  # an error of its own comes when the file is opened
    return info.st_size if stat.S_ISREG(info.st_mode) else None


def progress_for(files: Sequence[str], out: BinaryIO) -> Progress:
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


def close(out: BinaryIO, to_stdout: bool) -> None:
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
        # A stream of our own on standard output's descriptor, of bytes: the
        # records come as UTF-8, whatever the locale.
        out = open(sys.stdout.fileno() if to_stdout else options.output, "wb", closefd=not to_stdout)
    except OSError as error:
        complain(f"{out_name}: {error.strerror or error}")
        return EXIT_INPUT
    progress = progress_for(options.files, out)
    finder = Finder(options, out, progress)
    finder.skipped = regular_file(out.fileno())
    try:
        if options.format == "csv":
            out.write(",".join(FIELDS).encode() + b"\n")
        finder.run(options.files)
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
