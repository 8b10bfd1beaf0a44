"""The dialogue, as a user meets it: the table of cases from a pipe and
from a file, and the files that feed several runs (table); the command
line (arguments); a driver that answers each prompt over pipes once it
has appeared (pipe); and a pseudo-terminal (terminal)."""

import os
import re
import subprocess
import sys
import tempfile
import time

from cases import BAD_ELEMENT, D, E, END, LINUX, NOT_NUMBER, REST, WINDOWS, cases_for, rest_row
import harness
from checks import NO_FILE_OFFSET, POSIX_HOST, TERMINAL, WINE_CALLS, Skip, not_on, tool
from harness import (MARGIN, end, expect, finish, input_file, line_ends,
                     open_terminal, outcome_problems, read_until, run, start)


def platform(opts):
    return WINDOWS if opts.crlf else LINUX


def group_table(cmd, opts, checks):
    """Every case twice: input from a pipe, and from a file, which tells in
    another way how much input is waiting. Then the files that feed several
    runs, and what each leaves for the next reader."""
    crlf = opts.crlf
    for name, stdin, stdout, status, stderr in cases_for(platform(opts)):
        checks.run(name, lambda: expect(cmd, stdin, stdout, status, stderr, crlf))
        checks.run(f"{name} (from a file)",
                   lambda: expect(cmd, stdin, stdout, status, stderr, crlf, from_file=True))
    for row in REST:
        checks.run(f"from one file: {row[0]}",
                   lambda: runs_from_one_file(cmd, crlf, *rest_row(row)[1:]), [NO_FILE_OFFSET])
    checks.run("the read-ahead goes back to the file before the last write",
               lambda: rest_given_back(cmd), [NO_FILE_OFFSET, WINE_CALLS, tool("strace")])


def runs_from_one_file(cmd, crlf, data, runs, rest):
    """One file feeds the runs, which share its offset; then the rest of it
    must be what is left for the next reader."""
    problems = []
    with input_file(line_ends(data, crlf)) as f:
        fd = f.fileno()
        for k, (stdout, status, stderr) in enumerate(runs, 1):
            problems += [f"run {k}: {p}" for p in
                         expect(cmd, None, stdout, status, stderr, crlf, stdin=fd)]
        left = os.read(fd, len(data) + MARGIN)
    if left != line_ends(rest, crlf):
        problems.append(f"left {left[:200]!r}, wanted {line_ends(rest, crlf)!r}")
    return problems


def rest_given_back(cmd):
    """The program itself moves a file back to just past its last answer, and
    does so before its last write: not the C library's exit after it, which
    another C library need not do. strace shows the seeks and the writes in
    their order; a seek that only asks where the file is does not count."""
    data, used = b"1 5 and the rest of the file\n", 3
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "strace")
        with input_file(data) as f:
            res = run(["strace", "-f", "-qq", "-o", log, "-e", "trace=lseek,write,writev",
                       *cmd], None, MARGIN, stdin=f,
                      env={**os.environ, **harness.SANITIZER_ENV})
        problems = outcome_problems(res, D + E + b"5 ", 0, b"")
        calls = harness.read_text(log, 1 << 20).splitlines()
    writes = [k for k, line in enumerate(calls) if re.search(r"\bwritev?\(1,", line)]
    seeks = [k for k, line in enumerate(calls)
             if (m := re.search(r"\blseek\(0, (-?\d+), (SEEK_\w+)\)\s+= (\d+)", line))
             and (m[1], m[2]) != ("0", "SEEK_CUR") and int(m[3]) == used]
    if not writes:
        problems.append("strace saw no write to standard output")
    elif not seeks or seeks[0] > writes[-1]:
        problems.append(f"no seek of standard input to byte {used} before the last write:")
        problems += calls[-8:]
    return problems


ARGUMENTS = ["--help", "-h", "5", "uno due", ""]


def group_arguments(cmd, opts, checks):
    rows = {row[0]: row for row in cases_for(platform(opts))}
    for name in ("the sample dialogue", "after a rejected count", "count 0 is rejected"):
        def with_arguments(name=name):
            if name not in rows:
                return [f"the table has no row {name!r}"]
            _, stdin, stdout, status, stderr = rows[name]
            return expect(cmd + ARGUMENTS, stdin, stdout, status, stderr, opts.crlf)

        checks.run(f"with arguments: {name}", with_arguments)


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


def converse(proc, read_fd, write_fd, crlf, steps):
    """Plays steps with the program; the problems, from the first step that
    went wrong. The caller ends the program, whatever this returns."""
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
    return []


def conversation(proc, read_fd, write_fd, crlf, steps=CONVERSATION, status=0, stderr=b""):
    """converse, then the program must end with status and stderr. The
    program is ended on every path."""
    try:
        problems = converse(proc, read_fd, write_fd, crlf, steps)
        if problems:
            return problems
        got, err = finish(proc, len(stderr) + MARGIN)
        if got is None:
            return ["did not end after the last step"]
        if got != status:
            problems.append(f"exit status {got}, expected {status}")
        return problems + harness.stderr_problems(err, line_ends(stderr, crlf))
    finally:
        end(proc)


def group_pipe(cmd, opts, checks):
    def on_pipes():
        proc = start(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, bufsize=0)
        return conversation(proc, proc.stdout.fileno(), proc.stdin.fileno(), opts.crlf)

    checks.run("a driver on pipes answers each prompt once it has appeared", on_pipes,
               [POSIX_HOST])


def terminal(cmd):
    """Starts the program with standard input and output on a terminal."""
    master, slave = open_terminal()
    try:
        proc = start(cmd, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
    finally:
        os.close(slave)
    return proc, master


def on_terminal(cmd):
    proc, master = terminal(cmd)
    try:
        return conversation(proc, master, master, False)
    finally:
        os.close(master)


def end_typed(cmd):
    """End of input typed at the terminal: Ctrl+D after "5" sends the 5 on
    its own, a second one ends the input. That answers the first element,
    and the program must end at the next prompt instead of waiting there
    for a third."""
    import termios
    proc, master = terminal(cmd)
    try:
        eof = termios.tcgetattr(master)[6][termios.VEOF]
        steps = [(D, b"2\n"), (E, b"5" + eof), (b"", eof), (E, None)]
        return conversation(proc, master, master, False, steps, 1, END)
    finally:
        os.close(master)


# Where none can be had, as in a build chroot: a mount namespace of its own
# whose /dev/pts is empty, made by root or in a user namespace of its own.
# The line on standard error shows that the namespace was made.
NO_PTS = ("mount -t tmpfs none /dev/pts && mount --bind /dev/null /dev/ptmx && "
          'echo "no pseudo-terminals here" >&2 && exec "$@"')


def skips_without_terminals(opts):
    """Where no pseudo-terminal can be had, the group skips every check,
    each with that reason, and exits 77."""
    inner = [sys.executable, "-B", os.path.abspath(sys.argv[0]), "--exe", opts.exe]
    if opts.emulator:
        inner += ["--emulator", opts.emulator]
    tried = []
    for unshare in (["unshare", "-m"], ["unshare", "-r", "-m"]):
        res = run([*unshare, "sh", "-c", NO_PTS, "sh", *inner, "terminal"], None, MARGIN,
                  timeout=60)
        if res.problem:
            return [res.problem]
        if b"no pseudo-terminals here" in res.stderr:
            break
        tried.append(f"{' '.join(unshare)}: {res.stderr.decode(errors='replace').strip()}")
    else:
        raise Skip("needs a mount namespace of its own, as root or in a user namespace: "
                   + "; ".join(tried))
    out = res.stdout.decode(errors="replace")
    skips = re.findall(r"^skip (.*)\n     (.*)$", out, re.M)
    problems = [] if res.returncode == 77 else [f"exit status {res.returncode}, not 77"]
    if not skips or any("no pseudo-terminal can be had here" not in why for _, why in skips):
        problems.append(f"the group said {out[-600:]!r}")
    return problems, [f"{' '.join(unshare)}: {len(skips)} checks skipped"]


def group_terminal(cmd, opts, checks):
    wine = not_on("wine", "needs a Linux pseudo-terminal; the Windows console has its own "
                  "group, console")
    with checks.requiring(wine, TERMINAL):
        checks.run("on a terminal each prompt is shown before the wait",
                   lambda: on_terminal(cmd))
        checks.run("end of input typed at the terminal ends the run with status 1",
                   lambda: end_typed(cmd))
        checks.run("without pseudo-terminals every check of the group skips",
                   lambda: skips_without_terminals(opts), [tool("unshare")])
