"""The dialogue as README tells it, as a model: from the bytes on standard
input, what the program must write, its exit status and what it leaves of
a file; and a group that holds the program to the model on answers that
Hypothesis generates, built to reach every edge of the rules.

The model knows nothing of how the program reads. It is the README's rules,
in order: an answer is a whole number in decimal with an optional sign, or
else a word, up to white space, that is one wrong answer; answers are
separated by any white space; a UTF-8 byte-order mark where the run starts
reading is no answer; on Windows Ctrl+Z ends the input, wherever it comes;
a count is from 1 to 10, an element from 1 to 2147483647, and numbers of
any length never wrap; the input that ends before the dialogue does is a
failure, with its line on standard error and status 1.

A failure is shown as the smallest input that Hypothesis found for it, as
a row ready for the table of cases.py.
"""

import os
import re
import tempfile
import time

from cases import (BAD_COUNT, BAD_ELEMENT, BOM, D, E, END, NOT_NUMBER, TOO_LARGE)
from checks import Skip
from harness import MARGIN, input_file, line_ends, outcome_problems, run

MAXDIM = 10
INT_MAX = 2**31 - 1
SPACE = b" \t\n\v\f\r"
CTRL_Z = 0x1A
# The seed of the streams, unless VETTORE_MODEL=explore asks for new ones.
SEED = 20261226
# How long a failing input is made smaller, at most.
SHRINK_SECONDS = 20

# The texts by the names cases.py gives them, for a row written out.
NAMES = {D: "D", E: "E", BAD_COUNT: "BAD_COUNT", BAD_ELEMENT: "BAD_ELEMENT",
         TOO_LARGE: "TOO_LARGE", NOT_NUMBER: "NOT_NUMBER", END: "END"}


class Outcome:
    """What a run must give: the pieces of standard output in their order
    (each a text of the program, or the listing), the exit status, standard
    error, and, for a complete dialogue, where it leaves the input: just past
    the last character of its last answer."""

    def __init__(self):
        self.pieces, self.status, self.stderr, self.used = [], 0, b"", None

    @property
    def stdout(self):
        return b"".join(self.pieces)


def answers(data, windows):
    """The answers of data, in order, each (kind, value, end): kind is
    "number", with its value, or "word"; end is the offset just past it.
    The byte-order mark counts only at offset 0, and only whole: a part of
    one opens a word."""
    if windows and CTRL_Z in data:
        data = data[:data.index(CTRL_Z)]
    pos = len(BOM) if data.startswith(BOM) else 0
    number = re.compile(rb"[+-]?[0-9]+")
    while True:
        while pos < len(data) and data[pos] in SPACE:
            pos += 1
        if pos == len(data):
            return
        m = number.match(data, pos)
        if m:
            yield "number", int(m[0]), m.end()
            pos = m.end()
        else:
            end = pos
            while end < len(data) and data[end] not in SPACE:
                end += 1
            yield "word", None, end
            pos = end


def dialogue(data, windows=False):
    """The Outcome of a run whose standard input holds data."""
    got = Outcome()
    say = got.pieces.append
    given = answers(data, windows)

    def ask(prompt, verdict):
        """Asks until an answer passes verdict, which gives the error line
        of a number it rejects, or None; the number, or None at the end."""
        while True:
            say(prompt)
            kind, value, end = next(given, (None, None, None))
            if kind is None:
                got.status, got.stderr = 1, END
                return None
            if kind == "word":
                say(NOT_NUMBER)
                continue
            error = verdict(value)
            if error:
                say(error)
                continue
            got.used = end
            return value

    n = ask(D, lambda x: None if 1 <= x <= MAXDIM else BAD_COUNT)
    if n is None:
        got.used = None
        return got
    v = []
    for _ in range(n):
        x = ask(E, lambda x: BAD_ELEMENT if x <= 0 else TOO_LARGE if x > INT_MAX else None)
        if x is None:
            got.used = None
            return got
        v.append(x)
    say(b"".join(b"%d " % x for x in v))
    return got


def as_row(name, data, want):
    """A row of cases.py's table for the input data and the model's
    outcome, the program's texts by their names, and a run of one text or
    of two repeated as (A + B) * k."""
    pieces, terms, k = want.pieces, [], 0
    while k < len(pieces):
        for size in (1, 2):
            unit, times = pieces[k:k + size], 1
            while pieces[k + times * size:k + (times + 1) * size] == unit:
                times += 1
            if times > 2:
                break
        else:
            unit, times = pieces[k:k + 1], 1
        words = " + ".join(NAMES.get(p, repr(p)) for p in unit)
        terms.append(words if times == 1 else
                     f"({words}) * {times}" if len(unit) > 1 else f"{words} * {times}")
        k += len(unit) * times
    err = NAMES.get(want.stderr, repr(want.stderr))
    return f"({name!r}, {data!r}, {' + '.join(terms) or repr(b'')}, {want.status}, {err}),"


# --- The answers that Hypothesis draws.

def strategies():
    """The strategies for answer streams, by name. Imported only here, so
    that the rest of the suite needs no Hypothesis. Every answer is built
    to be what it must be, not drawn and then filtered, and white space is
    drawn once for a run of one answer: Hypothesis is slow to draw many
    small things."""
    from hypothesis import strategies as st

    edges = [0, 1, 2, 9, 10, 11, INT_MAX - 1, INT_MAX, INT_MAX + 1, 2**32 - 1, 2**32,
             2**32 + 1, 2**63 - 1, 2**64, 10**20]
    around = st.sampled_from(sorted({max(x + d, 0) for x in edges for d in (-1, 0, 0, 1)}))
    plus = st.sampled_from(["", "", "", "+"])
    zeros = st.sampled_from(["", "", "", "0", "000", "0" * 25])
    digits = st.text("0123456789", min_size=1, max_size=30)

    def written(sign, zeros, value, more=""):
        return f"{sign}{zeros}{value}{more}".encode()

    # Any number: at or around an edge, or with one to many digits after
    # one, with any sign and leading zeros.
    number = st.builds(written, st.sampled_from(["", "", "+", "-"]), zeros,
                       st.one_of(around, st.integers(0, 10**12)),
                       st.one_of(st.just(""), st.just(""), digits))
    # Past the largest int: a value above it, or eleven digits or more.
    too_large = st.one_of(
        st.builds(written, plus, zeros, st.one_of(
            st.sampled_from([x for x in edges if x > INT_MAX]),
            st.integers(INT_MAX + 1, 10**30)), st.one_of(st.just(""), digits)),
        st.builds(lambda sign, z, v, more: written(sign, z, v, more.ljust(11 - len(str(v)),
                                                                          "0")),
                  plus, zeros, st.one_of(st.just(INT_MAX), st.just(2**32), around.filter(bool),
                                         st.integers(1, INT_MAX)), digits))
    not_positive = st.one_of(
        st.builds(written, st.just("-"), zeros, st.one_of(around, st.integers(0, 10**12)),
                  st.one_of(st.just(""), digits)),
        st.builds(written, plus, zeros, st.just(0), st.sampled_from(["", "0", "000"])))
    word = st.one_of(
        st.sampled_from([b"+", b"-", b"--5", b"+-1", b"-x", b"+x5", b"abc", b".5", b"x",
                         b"\x00", b"\x7f", b"\xff", b"\xe8", b"\x1a", BOM, BOM[:1],
                         BOM[:2], "\u00e8".encode()]),
        st.binary(min_size=1, max_size=6).map(
            lambda b: bytes(c for c in b if c not in SPACE) or b"w"))
    # A number, then a word with nothing between: 12abc.
    glued = st.builds(lambda n, w: n + w, number, word)
    space = st.sampled_from([b" ", b" ", b" ", b"\t", b"\n", b"\r\n", b"\v", b"\f", b"\r",
                             b"\n\n   \n", b" \t\r\n"])
    good_count = st.builds(written, plus, zeros, st.integers(1, MAXDIM))
    bad_count = st.one_of(not_positive, too_large, word, glued,
                          st.builds(written, plus, zeros, st.integers(MAXDIM + 1, 10**6)))
    good_element = st.builds(written, plus, zeros, st.one_of(
        st.integers(1, 99), st.sampled_from([x for x in edges if 1 <= x <= INT_MAX]),
        st.integers(1, INT_MAX)))
    bad_element = st.one_of(not_positive, too_large, word, glued)

    def wrong(answer):
        """Wrong answers, each with the white space after it: none, some, or
        now and then a long run of one."""
        one = st.builds(lambda a, w: a + w, answer, space)
        return st.one_of(st.just(b""), st.just(b""), one,
                         st.lists(one, max_size=3).map(b"".join),
                         st.builds(lambda a, w, k: (a + w) * k, answer, space,
                                   st.integers(20, 80)))

    head = st.sampled_from([b"", b"", b"", b"", BOM, BOM[:2], b" " + BOM, BOM + b"\n",
                            b"\r\n"])

    @st.composite
    def whole(draw):
        """A dialogue that can be completed: wrong counts, then a count,
        then for each slot wrong elements and one that is taken, then
        anything after it."""
        data = draw(head) + draw(wrong(bad_count))
        count = draw(good_count)
        data += count + draw(space)
        for _ in range(int(count)):
            data += draw(wrong(bad_element)) + draw(good_element) + draw(space)
        return data + draw(st.sampled_from([b"", b"", b"5", b"x", b"-1 7"]))

    @st.composite
    def cut(draw):
        """A dialogue that can be completed, cut short at any point."""
        data = draw(whole())
        return data[:draw(st.integers(0, len(data)))]

    anything = st.builds(lambda h, parts: h + b"".join(parts), head, st.lists(
        st.builds(lambda a, w: a + w, st.one_of(
            number, word, glued, st.integers(-2, 12).map(lambda x: b"%d" % x)), space),
        max_size=40))
    return {"whole": whole(), "cut": cut(), "anything": anything}


# --- The group.

NO_HYPOTHESIS = ("needs Hypothesis (Debian's python3-hypothesis) in the Python that runs the "
                 "suite")


def examples(opts):
    """How many streams a check tries on this build: a run under an
    emulator, or with the sanitizers, costs ten to a hundred times a
    native one."""
    if opts.wine or opts.qemu or opts.node:
        return 60
    if opts.sanitized:
        return 120
    return 150


def group_model(cmd, opts, checks):
    """The program against the model: from a pipe, from a file (and what it
    leaves of the file), on every kind of stream."""
    def holds(name, source, from_file):
        return lambda: model_check(cmd, opts, name, source, from_file)

    for name, source in [("whole dialogues, with wrong answers at every position", "whole"),
                         ("dialogues cut short at any point", "cut"),
                         ("any answers in any order", "anything")]:
        checks.run(name, holds(name, source, False))
        checks.run(f"{name}, from a file", holds(name, source, True))


def model_check(cmd, opts, name, source, from_file):
    try:
        import hypothesis
        del hypothesis
    except ImportError:
        # Where the model must run, as in CI, a Python without it fails.
        if os.environ.get("VETTORE_MODEL") == "required":
            return [f"{NO_HYPOTHESIS}, and VETTORE_MODEL=required says that the model must run"]
        raise Skip(NO_HYPOTHESIS) from None
    with tempfile.TemporaryDirectory(prefix="vettore-model-") as tmp:
        # Hypothesis keeps what it learns, and caches of its own, in a
        # folder that it would otherwise make wherever it runs: the build
        # tree's, or one of this run's alone.
        from hypothesis.configuration import set_hypothesis_home_dir
        set_hypothesis_home_dir(os.path.join(opts.keep, "hypothesis") if opts.keep else tmp)
        return held_to_model(cmd, opts, name, source, from_file)


def held_to_model(cmd, opts, name, source, from_file):
    from hypothesis import HealthCheck, Phase, given, seed, settings
    from hypothesis.database import DirectoryBasedExampleDatabase
    from hypothesis.errors import Flaky

    strategy = strategies()[source]
    found = []
    explore = os.environ.get("VETTORE_MODEL") == "explore"
    # A run that explores keeps the streams that failed, to try them first
    # the next time it explores; Hypothesis keeps none from a seeded run,
    # which makes the same streams again anyway.
    database = None
    if opts.keep and explore:
        database = DirectoryBasedExampleDatabase(os.path.join(opts.keep, "hypothesis",
                                                              "examples"))
    windows = opts.crlf
    no_offset = opts.node

    @settings(max_examples=examples(opts), deadline=None, database=database,
              print_blob=False, suppress_health_check=list(HealthCheck),
              phases=[Phase.explicit, Phase.reuse, Phase.generate, Phase.shrink])
    @given(strategy)
    def agrees(data):
        # Once the shrinking has had its time, every input passes: the
        # smallest failing one found so far is the one reported.
        if found and time.monotonic() > found[2] + SHRINK_SECONDS:
            return
        problems = compare(cmd, opts, data, from_file, windows, no_offset)
        if problems:
            found[:] = [data, problems, found[2] if found else time.monotonic()]
            raise AssertionError("\n".join(problems))

    if not explore:
        # The same streams on every run, so that a red run is red again.
        agrees = seed(SEED)(agrees)

    try:
        agrees()
    except (AssertionError, Flaky):
        if not found:
            raise
        data, problems, _ = found
        want = dialogue(data, windows)
        row = as_row(f"found by the model: {name}", data, want)
        return [f"the smallest input found: {data!r}", *problems,
                "as a row of tests/cases.py:", f"    {row}"]
    return [], [f"{examples(opts)} streams" + (", exploring" if explore else "")]


def compare(cmd, opts, data, from_file, windows, no_offset):
    """The problems of the program's outcome on data, against the model's."""
    want = dialogue(data, windows)
    out, err = line_ends(want.stdout, opts.crlf), line_ends(want.stderr, opts.crlf)
    cap = len(out) + len(err) + MARGIN
    if not from_file:
        res = run(cmd, data, cap)
        return outcome_problems(res, out, want.status, err)
    with input_file(data) as f:
        res = run(cmd, None, cap, stdin=f)
        problems = outcome_problems(res, out, want.status, err)
        if not problems and want.used is not None and not no_offset and \
                not (windows and CTRL_Z in data):
            left = f.read(len(data) + 1)
            if left != data[want.used:]:
                problems.append(f"it left {left[:80]!r} of the file, and should leave "
                                f"{data[want.used:][:80]!r}: what follows its last answer")
    return problems
