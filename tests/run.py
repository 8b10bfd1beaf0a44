#!/usr/bin/env python3
"""Black-box tests of the vettore executable.

    run.py --exe PATH [--emulator PROGRAM] [--crlf] GROUP

GROUP is one of: table, arguments, pipe, terminal, faults, huge. Each group
prints a line per check and closes with "N passed, N failed"; it exits 1 on
any failure, and 77 (a skip, for CTest) when the group cannot run on the
platform under test, after saying why.
"""

import argparse
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import BAD_COUNT, BAD_ELEMENT, CASES, D, E, NOT_NUMBER, TOO_LARGE  # noqa: E402

TIMEOUT = 20      # seconds for one run; a hang fails instead of blocking CTest
SKIP = 77


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, problems):
        if problems:
            self.failed += 1
            print(f"FAIL {name}")
            for p in problems:
                print(f"     {p}")
        else:
            self.passed += 1
            print(f"ok   {name}")

    def finish(self):
        print(f"{self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0


def skip(reason):
    print(f"skipped: {reason}")
    return SKIP


def line_ends(data, crlf):
    return data.replace(b"\n", b"\r\n") if crlf else data


def stderr_problems(err, expected, crlf):
    """Standard error must be empty, or hold exactly one line, as expected."""
    end = b"\r\n" if crlf else b"\n"
    if not expected:
        return [f"standard error should be empty, got {err!r}"] if err else []
    if not err.endswith(end) or err.count(b"\n") != 1 or len(err) <= len(end):
        return [f"standard error should be one line, got {err!r}"]
    return []


def run(cmd, data, timeout=TIMEOUT, **kw):
    """Runs cmd with data on standard input (or with kw's stdin), capturing
    what kw does not redirect elsewhere. None if it did not end in time."""
    kw = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **kw}
    try:
        return subprocess.run(cmd, input=data, timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        return None


def outcome_problems(res, stdout, status, stderr, crlf):
    if res is None:
        return [f"did not end within {TIMEOUT} s"]
    problems = []
    if res.returncode != status:
        problems.append(f"exit status {res.returncode}, expected {status}")
    want = line_ends(stdout, crlf)
    if res.stdout != want:
        problems.append(f"stdout {res.stdout[:300]!r}")
        problems.append(f"wanted {want[:300]!r}")
    return problems + stderr_problems(res.stderr, stderr, crlf)


# Ctrl+Z and Enter, as a Windows console sends them: on Windows the end of
# text input, on Linux a word like any other.
CTRL_Z = b"2 5\r\n\x1a\r\n"
CTRL_Z_WINDOWS = ("Ctrl+Z ends the input on Windows", CTRL_Z, D + E + E, 1, True)
CTRL_Z_LINUX = ("Ctrl+Z is a word on Linux", CTRL_Z, D + E + E + NOT_NUMBER + E, 1, True)


def group_table(cmd, opts, checks):
    """Every case twice: input from a pipe, and from a file, which tells in
    another way how much input is waiting."""
    platform_case = CTRL_Z_WINDOWS if opts.crlf else CTRL_Z_LINUX
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in")
        for name, stdin, stdout, status, stderr in CASES + [platform_case]:
            res = run(cmd, stdin)
            checks.check(name, outcome_problems(res, stdout, status, stderr, opts.crlf))
            with open(src, "wb") as f:
                f.write(stdin)
            with open(src, "rb") as f:
                res = run(cmd, None, stdin=f)
            checks.check(f"{name} (from a file)",
                         outcome_problems(res, stdout, status, stderr, opts.crlf))


def group_arguments(cmd, opts, checks):
    args = ["--help", "-h", "5", "uno due", ""]
    for name, stdin, stdout, status, stderr in CASES:
        if name in ("the sample dialogue", "after a rejected count", "count 0 is rejected"):
            res = run(cmd + args, stdin)
            checks.check(f"with arguments: {name}",
                         outcome_problems(res, stdout, status, stderr, opts.crlf))


# A conversation: what the program must have written (so far, since the last
# answer) before it waits, and the answer then given. The program must be
# waiting when the text is complete: nothing more comes until the answer.
CONVERSATION = [
    (D, b"2\n"),
    (E, b"0\n"),
    (BAD_ELEMENT + E, b"5\n"),
    (E, b"abc 9\n"),
    (NOT_NUMBER + E + b"5 9 ", None),
]
QUIET = 0.3   # seconds of silence that show the program is waiting


def read_until(fd, want, deadline):
    got = b""
    while not got.endswith(want) and len(got) < len(want) + 4096:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        try:
            chunk = os.read(fd, 4096)
        except OSError:     # a pseudo-terminal whose other side has closed
            chunk = b""
        if not chunk:
            break
        got += chunk
    return got


def converse(proc, read_fd, write_fd, crlf, steps=CONVERSATION, status=0):
    problems = []
    for shown, answer in steps:
        want = line_ends(shown, crlf)
        got = read_until(read_fd, want, time.monotonic() + 10)
        if got != want:
            return [f"before answering {answer!r}: got {got!r}, wanted {want!r}"]
        if answer is None:
            break
        more = read_until(read_fd, b"\0" * 4096, time.monotonic() + QUIET)
        if more or proc.poll() is not None:
            return [f"after {got!r} the program did not wait: {more!r}, exit {proc.poll()}"]
        os.write(write_fd, answer)
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()
        return ["did not end after the last step"]
    if proc.returncode != status:
        problems.append(f"exit status {proc.returncode}, expected {status}")
    return problems


def group_pipe(cmd, opts, checks):
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, bufsize=0)
    problems = converse(proc, proc.stdout.fileno(), proc.stdin.fileno(), opts.crlf)
    err = proc.stderr.read() if proc.poll() is not None else b""
    checks.check("a driver on pipes answers each prompt once it has appeared",
                 problems + stderr_problems(err, False, opts.crlf))
    for f in (proc.stdin, proc.stdout, proc.stderr):
        f.close()


def terminal(cmd):
    """Starts the program on a pseudo-terminal with echo off, so that what
    the master reads is what the program writes."""
    master, slave = pty.openpty()
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.ONLCR
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    proc = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    return proc, master


def group_terminal(cmd, opts, checks):
    if opts.emulator:
        return skip("needs a Linux pseudo-terminal; the Windows console is not one")
    proc, master = terminal(cmd)
    problems = converse(proc, master, master, False)
    err = proc.stderr.read() if proc.poll() is not None else b""
    checks.check("on a terminal each prompt is shown before the wait",
                 problems + stderr_problems(err, False, False))
    os.close(master)
    proc.stderr.close()

    # End of input typed at the terminal: Ctrl+D after "5" sends the 5 on
    # its own, a second one ends the input. That answers the first element,
    # and the program must end at the next prompt instead of waiting there
    # for a third.
    proc, master = terminal(cmd)
    eof = termios.tcgetattr(master)[6][termios.VEOF]
    steps = [(D, b"2\n"), (E, b"5" + eof), (b"", eof), (E, None)]
    problems = converse(proc, master, master, False, steps, status=1)
    checks.check("end of input typed at the terminal ends the run with status 1",
                 problems + stderr_problems(proc.stderr.read(), True, False))
    os.close(master)
    proc.stderr.close()
    return None


def group_faults(cmd, opts, checks):
    def fault(name, stdin, **kw):
        proc = run(cmd, stdin, **kw)
        if proc is None:
            checks.check(name, [f"did not end within {TIMEOUT} s"])
            return
        problems = []
        if proc.returncode != 1:
            problems.append(f"exit status {proc.returncode}, expected 1")
        if not proc.stderr.strip():
            problems.append("nothing on standard error")
        checks.check(name, problems)

    if opts.emulator:
        print("skipped: standard output is /dev/full: needs Linux's /dev/full, "
              "which a Windows program does not see")
    else:
        with open("/dev/full", "wb") as full:
            fault("standard output is /dev/full", b"1 5", stdout=full)
            fault("standard output is /dev/full, many answers",
                  b"0\n" * 100000 + b"1 5", stdout=full)
            fault("standard output is /dev/full and the input ends", b"", stdout=full)
    fault("standard output is closed", b"1 5", preexec_fn=lambda: os.close(1))

    r, w = os.pipe()
    os.close(r)
    fault("standard output is a pipe with no reader", b"1 5", stdout=w)
    os.close(w)

    def run_with_stdin(name, opener):
        checks.check(name, outcome_problems(run(cmd, None, **opener), D, 1, True, opts.crlf))

    run_with_stdin("standard input is closed", {"preexec_fn": lambda: os.close(0)})
    fd = os.open("/", os.O_RDONLY)
    run_with_stdin("standard input is a directory", {"stdin": fd})
    os.close(fd)
    return None


TIME = "/usr/bin/time"
MiB = 1 << 20
MAX_RSS_KIB = 8 * 1024
GROWTH_KIB = 1024


def measured(cmd, stdin, tmp, strace=None):
    """Runs cmd with stdin from a file, under GNU time, which measures the
    child's peak resident memory as the kernel reports it. Returns (status,
    stdout, stderr, peak KiB, write calls on standard output or None), and
    leaves the input and the output in tmp as the files "in" and "out"."""
    src, out, err = (os.path.join(tmp, n) for n in ("in", "out", "err"))
    peak, log = os.path.join(tmp, "peak"), os.path.join(tmp, "strace")
    with open(src, "wb") as f:
        f.write(stdin)
    wrap = [TIME, "-f", "%M", "-o", peak]
    if strace:
        wrap += [strace, "-qq", "-e", "trace=write,writev", "-o", log]
    with open(src, "rb") as i, open(out, "wb") as o, open(err, "wb") as e:
        status = subprocess.run(wrap + cmd, stdin=i, stdout=o, stderr=e,
                                timeout=300).returncode
    with open(out, "rb") as o, open(err, "rb") as e, open(peak) as p:
        result = [status, o.read(), e.read(), int(p.read().split()[-1]), None]
    if strace:
        with open(log, "rb") as f:
            result[4] = sum(1 for line in f if line.startswith((b"write(1,", b"writev(1,")))
    return result


def group_huge(cmd, opts, checks):
    if opts.emulator:
        return skip("peak memory is measured by Linux for a Linux child process")
    if not os.access(TIME, os.X_OK):
        return skip(f"{TIME} (GNU time) is not installed")
    strace = shutil.which("strace")
    with tempfile.TemporaryDirectory() as tmp:
        base = measured(cmd, b"2 5 9", tmp)[3]
        # name, stdin, stdout, whether to count the write calls
        cases = [
            ("256 MiB of white space", b" \t\n" * (256 * MiB // 3) + b"2 5 9",
             D + E + E + b"5 9 ", False),
            ("64 MiB of leading zeros before the count", b"0" * (64 * MiB) + b"3 1 2 3",
             D + E * 3 + b"1 2 3 ", False),
            ("a number of 64 MiB digits is too large", b"1 " + b"7" * (64 * MiB) + b" 5",
             D + E + TOO_LARGE + E + b"5 ", False),
            ("a word of 64 MiB", b"x" * (64 * MiB) + b" 1 5",
             D + NOT_NUMBER + D + E + b"5 ", False),
            ("2,000,000 rejected answers", b"0\n" * 2_000_000 + b"1 5",
             D + (BAD_COUNT + D) * 2_000_000 + E + b"5 ", True),
        ]
        for name, stdin, stdout, count_writes in cases:
            status, out, err, rss, _ = measured(cmd, stdin, tmp)
            problems = []
            if status != 0:
                problems.append(f"exit status {status}")
            if out != stdout:
                problems.append(f"stdout differs: {len(out)} bytes, wanted {len(stdout)}")
            if err:
                problems.append(f"stderr {err[:200]!r}")
            if rss > MAX_RSS_KIB:
                problems.append(f"peak memory {rss} KiB, above {MAX_RSS_KIB} KiB")
            if rss > base + GROWTH_KIB:
                problems.append(f"peak memory {rss} KiB grew from {base} KiB on a short input")
            checks.check(f"{name}: exact output, peak {rss} KiB", problems)
            if count_writes and not strace:
                print(f"skipped: {name}: counting write calls needs strace")
            elif count_writes:
                writes = measured(cmd, stdin, tmp, strace)[4]
                # The output buffer holds 8 KiB or more; one write per prompt
                # would be millions.
                limit = 2 * len(stdout) // 8192 + 16
                checks.check(f"{name}: {writes} writes for {len(stdout)} bytes",
                             [] if writes <= limit else [f"more than {limit} writes"])
    return None


GROUPS = {
    "table": group_table,
    "arguments": group_arguments,
    "pipe": group_pipe,
    "terminal": group_terminal,
    "faults": group_faults,
    "huge": group_huge,
}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--exe", required=True)
    ap.add_argument("--emulator", default="", help="program that runs the executable")
    ap.add_argument("--crlf", action="store_true", help="lines end in CR LF")
    ap.add_argument("group", choices=sorted(GROUPS))
    opts = ap.parse_args()
    cmd = ([opts.emulator] if opts.emulator else []) + [os.path.abspath(opts.exe)]
    checks = Checks()
    if GROUPS[opts.group](cmd, opts, checks) == SKIP:
        return SKIP
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
