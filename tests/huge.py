"""Hundreds of megabytes through the program: exact output, with its peak
memory held below a bound and grown little from a short input, and
output that goes out a buffer at a time."""

import functools
import os
import tempfile

from cases import D, E, NOT_NUMBER, TOO_LARGE, rejected_counts
from checks import Need, not_on, tool
from harness import MARGIN, TIME, MiB, measured, measured_problems, write_pieces

MAX_RSS_KIB = 8 * 1024
GROWTH_KIB = 1024

# The huge inputs, as pieces: name, stdin, stdout, whether to count writes.
HUGE = [
    ("256 MiB of white space", [(b" \t\n", 256 * MiB // 3), (b"2 5 9", 1)],
     [(D + E + E + b"5 9 ", 1)], False),
    ("64 MiB of leading zeros before the count", [(b"0", 64 * MiB), (b"3 1 2 3", 1)],
     [(D + E * 3 + b"1 2 3 ", 1)], False),
    ("a number of 64 MiB digits is too large",
     [(b"1 ", 1), (b"7", 64 * MiB), (b" 5", 1)], [(D + E + TOO_LARGE + E + b"5 ", 1)], False),
    ("a word of 64 MiB", [(b"x", 64 * MiB), (b" 1 5", 1)],
     [(D + NOT_NUMBER + D + E + b"5 ", 1)], False),
    ("2,000,000 rejected answers", *rejected_counts(2_000_000), True),
]

TIME_NEED = Need(lambda opts: None if os.access(TIME, os.X_OK) else
                 f"{TIME} (GNU time) is not installed")
PEAK_NEEDS = [
    not_on("sanitized", "the sanitizers' shadow memory would be the peak measured; the "
           f"growth from a short input is still held to {GROWTH_KIB} KiB"),
    not_on("qemu", "under qemu-user the peak measured is the emulator's, which holds "
           f"about 18 MiB of its own; the growth from a short input is still held to "
           f"{GROWTH_KIB} KiB"),
    not_on("node", "under node the peak measured is node's, which holds some 40 MiB of "
           "its own and grows with the input it passes through; the program's own memory "
           "is WebAssembly's, 16 MiB that cannot grow")]


def group_huge(cmd, opts, checks):
    tmp = tempfile.TemporaryDirectory()
    src = os.path.join(tmp.name, "in")

    @functools.lru_cache(maxsize=None)
    def base():
        """The peak on a short input."""
        return measured(cmd, write_pieces(src, [(b"2 5 9", 1)]), tmp.name, cap=MARGIN)[3]

    @functools.lru_cache(maxsize=1)
    def measure(name, stdin, stdout, strace):
        """One measured run of an input: (problems, peak KiB, writes)."""
        write_pieces(src, stdin)
        cap = sum(len(piece) * times for piece, times in stdout) + MARGIN
        status, out, err, rss, writes = measured(cmd, src, tmp.name, strace, cap=cap)
        problems = measured_problems(status, out, stdout)
        if err:
            problems.append(f"stderr {err[:200]!r}")
        return problems, rss, writes, os.path.getsize(out)

    def bounded(name, stdin, stdout):
        base_rss = base()
        problems, rss, _, _ = measure(name, tuple(stdin), tuple(stdout), None)
        problems = list(problems)
        if rss > base_rss + GROWTH_KIB and not opts.node:
            problems.append(f"peak memory {rss} KiB grew from {base_rss} KiB on a short input")
        return problems, [f"peak {rss} KiB"]

    def below(name, stdin, stdout):
        problems, rss, _, _ = measure(name, tuple(stdin), tuple(stdout), None)
        problems = list(problems)
        if rss > MAX_RSS_KIB:
            problems.append(f"peak memory {rss} KiB, above {MAX_RSS_KIB} KiB")
        return problems, [f"peak {rss} KiB"]

    def a_buffer_a_write(name, stdin, stdout):
        problems, _, writes, size = measure(name, tuple(stdin), tuple(stdout), "strace")
        problems = list(problems)
        # The output buffer holds 8 KiB or more; one write per prompt
        # would be millions.
        limit = 2 * size // 8192 + 16
        if writes > limit:
            problems.append(f"more than {limit} writes")
        return problems, [f"{writes} writes for {size} bytes"]

    with tmp, checks.requiring(
            not_on("wine", "peak memory is measured by Linux for a Linux child process"),
            TIME_NEED):
        for name, stdin, stdout, count_writes in HUGE:
            args = (name, stdin, stdout)
            checks.run(f"{name}: exact output, bounded memory", lambda a=args: bounded(*a))
            checks.run(f"{name}: peak memory below {MAX_RSS_KIB} KiB",
                       lambda a=args: below(*a), PEAK_NEEDS)
            if count_writes:
                checks.run(f"{name}: a buffer of output a write",
                           lambda a=args: a_buffer_a_write(*a),
                           [not_on("libcxx", "libc++'s standard input cannot tell what is "
                                   "waiting, so the program writes before every read"),
                            tool("strace", "to count write calls")])
