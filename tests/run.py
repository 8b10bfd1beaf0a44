#!/usr/bin/env python3
"""Black-box tests of the vettore executable.

    run.py --exe PATH [--emulator COMMAND] [--crlf] [--libcxx] [--sanitized]
           [--shim LIB] [--page FOLDER] GROUP
    run.py --list (linux | windows | web)

GROUP is one of: table, arguments, pipe, terminal, faults, huge, console,
docs, version, browser; --list names those that a build for the platform
runs.
COMMAND is the emulator that runs the program, with its arguments, as a
POSIX shell would split it: Wine for a Windows program (with --crlf),
qemu-user for a Linux program built for another processor, node for the
web build's vettore.js.
Each group prints a line per check and closes with "N passed, N failed";
it exits 1 on any failure, and 77 (a skip, for CTest) when the group
cannot run on the platform under test, after saying why. Every
program a check starts has a deadline and is ended on every path, and what
is read from it is capped (harness.py): a broken program gives FAIL lines,
not a hang.
"""

import argparse
import os
import re
import shlex
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import traceback
import types

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import (BAD_COUNT, BAD_ELEMENT, D, DEVICE, E, END, FOLDER, FULL,  # noqa: E402
                   LINUX, NO_READER, NOT_NUMBER, NOT_OPEN, READ_ERROR, REST, SAME_FILE,
                   TOO_BIG, TOO_LARGE, WINDOWS, WINDOWS_LINES, WOULD_WAIT, WRITE_ERROR,
                   because, cases_for, rejected_counts)
import harness  # noqa: E402
from browser import group_browser  # noqa: E402
from docs import group_docs  # noqa: E402
from pe_version import group_version  # noqa: E402
from harness import (MARGIN, POSIX, SHELL_ENV, SKIP, TIME, TIMEOUT, Checks, MiB,  # noqa: E402
                     end, expect, finish, input_file, line_ends, measured,
                     measured_problems, native_tool, outcome_problems, read_until, run,
                     run_from_file, shell_words, skip, start, stderr_problems,
                     write_pieces)


def platform(opts):
    return WINDOWS if opts.crlf else LINUX


def group_table(cmd, opts, checks):
    """Every case twice: input from a pipe, and from a file, which tells in
    another way how much input is waiting. Then the files that feed several
    runs, and what each leaves for the next reader."""
    crlf = opts.crlf
    for name, stdin, stdout, status, stderr in cases_for(platform(opts)):
        checks.check(name, expect(cmd, stdin, stdout, status, stderr, crlf))
        checks.check(f"{name} (from a file)",
                     expect(cmd, stdin, stdout, status, stderr, crlf, from_file=True))

    if opts.node:
        print("skipped: the files that feed several runs, and what each leaves for the next "
              "reader: node has no call that sets a file's offset, so a program under node "
              "cannot give back what it read ahead")
        return
    for name, data, runs, rest in REST:
        problems = []
        with input_file(line_ends(data, crlf)) as f:
            # The runs and the reading of the rest share the file's offset.
            fd = f.fileno()
            for k, (stdout, status, stderr) in enumerate(runs, 1):
                problems += [f"run {k}: {p}" for p in
                             expect(cmd, None, stdout, status, stderr, crlf, stdin=fd)]
            left = os.read(fd, len(data) + MARGIN)
        if left != line_ends(rest, crlf):
            problems.append(f"left {left[:200]!r}, wanted {line_ends(rest, crlf)!r}")
        checks.check(f"from one file: {name}", problems)
    rest_given_back(cmd, opts, checks)


def rest_given_back(cmd, opts, checks):
    """The program itself moves a file back to just past its last answer, and
    does so before its last write: not the C library's exit after it, which
    another C library need not do. strace shows the seeks and the writes in
    their order; a seek that only asks where the file is does not count."""
    name = "the read-ahead goes back to the file before the last write"
    strace = native_tool(name, "strace", opts, "under Wine the system calls are Wine's")
    if not strace:
        return
    data, used = b"1 5 and the rest of the file\n", 3
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "strace")
        with input_file(data) as f:
            # LeakSanitizer cannot work under ptrace, and says so.
            res = run([strace, "-f", "-qq", "-o", log, "-e", "trace=lseek,write,writev",
                       *cmd], None, MARGIN, stdin=f,
                      env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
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
    checks.check(name, problems)


def group_arguments(cmd, opts, checks):
    args = ["--help", "-h", "5", "uno due", ""]
    rows = {row[0]: row for row in cases_for(platform(opts))}
    for name in ("the sample dialogue", "after a rejected count", "count 0 is rejected"):
        if name not in rows:
            checks.check(f"with arguments: {name}", [f"the table has no row {name!r}"])
            continue
        _, stdin, stdout, status, stderr = rows[name]
        checks.check(f"with arguments: {name}",
                     expect(cmd + args, stdin, stdout, status, stderr, opts.crlf))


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
        return problems + stderr_problems(err, line_ends(stderr, crlf))
    finally:
        end(proc)


def group_pipe(cmd, opts, checks):
    if not POSIX:
        return skip("waits on pipes with select(), which takes pipes only on a POSIX host")
    proc = start(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                 stderr=subprocess.PIPE, bufsize=0)
    checks.check("a driver on pipes answers each prompt once it has appeared",
                 conversation(proc, proc.stdout.fileno(), proc.stdin.fileno(), opts.crlf))
    return None


class NoTerminal(Exception):
    """No pseudo-terminal can be had here, as in a build chroot."""


def open_terminal():
    """A pseudo-terminal with echo off and no translation of line ends, so
    that what the master reads is what the program writes. (master, slave);
    NoTerminal where none can be had."""
    import pty
    import termios
    try:
        master, slave = pty.openpty()
    except OSError as e:
        raise NoTerminal(f"no pseudo-terminal can be had here: {e}") from None
    attrs = termios.tcgetattr(slave)
    attrs[1] &= ~termios.ONLCR
    attrs[3] &= ~termios.ECHO
    termios.tcsetattr(slave, termios.TCSANOW, attrs)
    return master, slave


def terminal(cmd):
    """Starts the program with standard input and output on a terminal."""
    master, slave = open_terminal()
    try:
        proc = start(cmd, stdin=slave, stdout=slave, stderr=subprocess.PIPE)
    finally:
        os.close(slave)
    return proc, master


def group_terminal(cmd, opts, checks):
    if opts.wine:
        return skip("needs a Linux pseudo-terminal; the Windows console has its own "
                    "group, console")
    try:
        import termios
    except ImportError:
        return skip("needs Python's pty and termios modules, which this platform lacks")
    try:
        proc, master = terminal(cmd)
    except NoTerminal as e:
        return skip(str(e))
    try:
        checks.check("on a terminal each prompt is shown before the wait",
                     conversation(proc, master, master, False))
    finally:
        os.close(master)

    # End of input typed at the terminal: Ctrl+D after "5" sends the 5 on
    # its own, a second one ends the input. That answers the first element,
    # and the program must end at the next prompt instead of waiting there
    # for a third.
    proc, master = terminal(cmd)
    try:
        eof = termios.tcgetattr(master)[6][termios.VEOF]
        steps = [(D, b"2\n"), (E, b"5" + eof), (b"", eof), (E, None)]
        checks.check("end of input typed at the terminal ends the run with status 1",
                     conversation(proc, master, master, False, steps, 1, END))
    finally:
        os.close(master)
    return None


# Enough rejected answers, from a file, that the output fills the stream
# buffer several times before the program has to wait.
MANY = b"0\n" * 1000 + b"1 5"
MANY_OUT = D + (BAD_COUNT + D) * 1000 + E + b"5 "


def with_file_stdout(cmd, data, cap, **kw):
    """Runs cmd with stdin and stdout files, the output held to cap bytes;
    the result's stdout is the file's."""
    with tempfile.TemporaryFile() as o:
        res = run_from_file(cmd, data, cap, stdout=o, watch=[o.fileno()], **kw)
        o.seek(0)
        res.stdout = o.read(cap + 1)
        return res


def reported(opts, line, why):
    """The failure line with its cause, where the C library that the
    program is built on reports that cause: Microsoft's, under Wine,
    reports only some of them."""
    full = because(line, why)
    return full if full in WINDOWS_LINES or not opts.wine else line


def group_faults(cmd, opts, checks):
    """Failures: each must end with status 1 and exactly the lines that say
    what failed; standard output must hold the dialogue, or a start of it
    where a write failed partway."""
    if not POSIX:
        return skip("sets up its faults with POSIX process attributes, which this host lacks")
    crlf = opts.crlf

    def fault(name, data, out, err, prefix=False, **kw):
        checks.check(name, expect(cmd, data, out, 1, err, crlf, prefix, **kw))

    FULL_ERROR = reported(opts, WRITE_ERROR, FULL)
    if not os.path.exists("/dev/full"):
        print("skipped: standard output is /dev/full: this host has no /dev/full")
    else:
        with open("/dev/full", "wb") as full:
            fault("standard output is /dev/full", b"1 5", b"", FULL_ERROR, stdout=full)
            fault("standard output is /dev/full, many answers", b"0\n" * 100000 + b"1 5",
                  b"", FULL_ERROR, stdout=full)
            # The prompt goes out before the read that finds the end, and
            # that write fails first.
            fault("standard output is /dev/full and the input ends", b"", b"", FULL_ERROR,
                  stdout=full)
            # From a file that holds more than the dialogue needs, the program
            # never waits, so nothing goes out before the listing: only the
            # check of the last write can catch the full disk.
            fault("standard output is /dev/full, caught by the last write", b"1 5 6",
                  b"", FULL_ERROR, from_file=True, stdout=full)
    fault("standard output is closed", b"1 5", b"",
          reported(opts, WRITE_ERROR, NOT_OPEN),
          preexec_fn=lambda: os.close(1))

    r, w = os.pipe()
    os.close(r)
    fault("standard output is a pipe with no reader", b"1 5", b"",
          reported(opts, WRITE_ERROR, NO_READER), stdout=w)
    os.close(w)

    # Under node, a closed standard input is node's /dev/null, an empty input.
    fault("standard input is closed", None, D,
          END if opts.node else reported(opts, READ_ERROR, NOT_OPEN),
          preexec_fn=lambda: os.close(0))
    fd = os.open("/", os.O_RDONLY)
    fault("standard input is a directory", None, D, reported(opts, READ_ERROR, FOLDER), stdin=fd)
    os.close(fd)

    same_file(cmd, opts, checks)
    size_limits(cmd, opts, checks)
    failed_close(cmd, opts, checks)

    if opts.wine:
        print("skipped: non-blocking descriptors: Wine waits on them itself, so a Windows "
              "program never meets EAGAIN")
        print("skipped: a refused write on a terminal: under Wine a terminal is a Windows "
              "console, which Wine's conhost writes, not the program")
        print("skipped: a write cut short, and stdout's buffering: the preloaded library "
              "is a Linux one, for the Linux builds")
        return None

    # A non-blocking descriptor is not waited on: EAGAIN is a failure.
    r, w = os.pipe()
    os.set_blocking(r, False)
    fault("standard input is a non-blocking pipe with nothing in it", None, D,
          because(READ_ERROR, WOULD_WAIT),
          stdin=r)
    os.close(r)
    os.close(w)

    import fcntl
    r, w = os.pipe()
    fcntl.fcntl(w, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
    os.set_blocking(w, False)
    res = run_from_file(cmd, MANY, len(MANY_OUT), stdout=w)
    os.close(w)
    res.stdout = os.read(r, 1 << 20)
    os.close(r)
    checks.check("standard output is a full non-blocking pipe",
                 outcome_problems(res, MANY_OUT, 1, because(WRITE_ERROR, WOULD_WAIT),
                                  prefix=True))

    refused_on_terminal(cmd, checks)

    # A write cut short, then refused: what got out must not be written
    # again, neither when the program ends nor by the runtime after it.
    if opts.node:
        print("skipped: a write cut short, and stdout's buffering: the program is "
              "WebAssembly that node runs, and a preloaded library would reach node's own "
              "calls, not the program's; \"standard output is a full non-blocking pipe\" "
              "above cuts a write short and refuses the next without one")
        return None
    if opts.static:
        print("skipped: a write cut short, and stdout's buffering: a static program "
              "loads no library, so the preloaded one cannot reach it; \"standard output "
              "is a full non-blocking pipe\" above cuts a write short and refuses the next "
              "without one")
        return None
    if opts.libcxx:
        print("skipped: a write cut short: libc++ writes through the C library's "
              "stdio, whose internal writes a preloaded write does not reach")
    elif not opts.shim:
        print("skipped: a write cut short: no preloadable library (--shim) was built")
    else:
        part = 4096
        checks.check(f"a write cut short at {part} bytes, then refused, is not repeated",
                     outcome_problems(with_file_stdout(cmd, MANY, len(MANY_OUT),
                                                       env=preloaded(opts, PARTIAL_WRITE=part)),
                                      MANY_OUT[:part], 1,
                                      because(WRITE_ERROR, WOULD_WAIT)))
    if not opts.shim:
        print("skipped: stdout's buffering is set first: no preloadable library (--shim) "
              "was built")
    else:
        fault_free = expect(cmd, b"1 5", D + E + b"5 ", 0, b"", crlf,
                            env=preloaded(opts, STDIO_ORDER=1))
        checks.check("stdout's buffering is set before any other use of it", fault_free)
    return None


# Files too small for the dialogue: (name, stdin, the whole dialogue, how
# many bytes short of it the limit is, or None for a limit of 1000 bytes).
SHORT_FILES = [
    ("standard output is a file limited to 1000 bytes", MANY, MANY_OUT, None),
    # Only the last write, after the last answer, meets the limit: a program
    # that did not check its final write would end with status 0.
    ("standard output is a file one byte too small for the dialogue", b"2 5 9\n",
     D + E + E + b"5 9 ", 1),
]


def size_limits(cmd, opts, checks):
    """Standard output a file under a limit on the size of files: past it
    the write fails with EFBIG, and the signal that would kill the program
    with no word is ignored (by the program itself; under Wine, whose
    process it is, by the harness). The file holds the limit's worth of the
    dialogue, to the byte."""
    import resource
    if opts.wine:
        # Wine's server, started by a program under the limit, would die
        # of it: it is up before, with no test's descriptors.
        proc = start(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        try:
            proc.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            pass
        finally:
            end(proc)
    for name, data, dialogue, short in SHORT_FILES:
        out = line_ends(dialogue, opts.crlf)
        limit = 1000 if short is None else len(out) - short

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            if opts.wine:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        res = with_file_stdout(cmd, data, len(out), preexec_fn=limited)
        checks.check(name, outcome_problems(res, out[:limit], 1,
                                            line_ends(reported(opts, WRITE_ERROR, TOO_BIG),
                                                      opts.crlf)))


def preloaded(opts, **settings):
    """The environment that preloads the library --shim with settings. The
    library goes by its name, found through LD_LIBRARY_PATH: LD_PRELOAD
    splits its value at blanks, and the folder's path may hold some. Under
    qemu-user, itself a program of this machine, the two go to the program
    alone, through QEMU_SET_ENV."""
    folder, name = os.path.split(os.path.abspath(opts.shim))
    path = os.environ.get("LD_LIBRARY_PATH")
    loader = {"LD_PRELOAD": name,
              "LD_LIBRARY_PATH": folder + (os.pathsep + path if path else "")}
    if opts.qemu:
        loader = {"QEMU_SET_ENV": ",".join(f"{k}={v}" for k, v in loader.items())}
    return {**os.environ, **loader, "ASAN_OPTIONS": "verify_asan_link_order=0",
            **{k: str(v) for k, v in settings.items()}}


def same_file(cmd, opts, checks):
    """Standard input and output on one file: the program would read its own
    output as answers. It must refuse before it reads or writes anything,
    and leave the file as it was. Other files, and /dev/null on both sides,
    are ordinary use."""
    answers = line_ends(b"1 5", opts.crlf)
    with tempfile.TemporaryDirectory() as tmp:
        path, other = os.path.join(tmp, "f"), os.path.join(tmp, "g")

        def one(name, stdout, status, stderr, opener):
            with open(path, "wb") as f:
                f.write(answers)
            fds = opener()
            try:
                res = run(cmd, None, len(answers) + MARGIN, stdin=fds[0], stdout=fds[1],
                          watch=[fds[1]])
            finally:
                for fd in set(fds):
                    os.close(fd)
            problems = outcome_problems(res, b"", status, line_ends(stderr, opts.crlf))
            with open(path, "rb") as f:
                held = f.read(len(answers) + MARGIN)
            if held != answers:
                problems.append(f"the file now holds {held[:200]!r}, not {answers!r}")
            if stdout is not None:
                with open(other, "rb") as f:
                    got = f.read(len(stdout) + MARGIN)
                if got != line_ends(stdout, opts.crlf):
                    problems.append(f"the other file holds {got[:200]!r}")
            checks.check(name, problems)

        one("input and output the same file, opened twice, as < f >> f", None, 1,
            SAME_FILE, lambda: (os.open(path, os.O_RDONLY),
                                os.open(path, os.O_WRONLY | os.O_APPEND)))
        one("input and output the same file on one descriptor, as <> f >&0", None, 1,
            SAME_FILE, lambda: (os.open(path, os.O_RDWR),) * 2)
        one("output to another file beside the input", D + E + b"5 ", 0, b"",
            lambda: (os.open(path, os.O_RDONLY),
                     os.open(other, os.O_WRONLY | os.O_CREAT | os.O_TRUNC)))
    with open(os.devnull, "rb") as i, open(os.devnull, "wb") as o:
        checks.check("/dev/null as input and output",
                     expect(cmd, None, b"", 1, END, opts.crlf, stdin=i, stdout=o))
    same_pipe(cmd, opts, checks, answers)
    same_device(cmd, opts, checks, answers)
    same_socket(cmd, opts, checks, answers)
    looped_sockets(cmd, opts, checks, answers)
    other_eventfds(cmd, opts, checks)


# A program that fails to refuse a pipe on both sides reads its own prompt
# and error lines as answers until the pipe is full, and then waits.
LOOP_TIMEOUT = 5


def refused_on(cmd, opts, fd_in, fd_out, held, answers):
    """Runs cmd with fd_in as its input and fd_out as its output, one object
    that holds answers: it must refuse with nothing read or written. held()
    reads what the object holds afterwards. The problems."""
    res = run(cmd, None, MARGIN, LOOP_TIMEOUT, stdin=fd_in, stdout=fd_out)
    problems = outcome_problems(res, b"", 1, line_ends(SAME_FILE, opts.crlf))
    now = held()
    if now != answers:
        problems.append(f"it now holds {now[:200]!r}, not {answers!r}")
    return problems


def same_pipe(cmd, opts, checks, answers):
    """One pipe as input and output, named or not: the program would read its
    own output as answers, for ever."""
    if opts.wine:
        print("skipped: one pipe as input and output: Windows gives a pipe no identity "
              "that its two ends share")
        return

    def unread(fd):
        os.set_blocking(fd, False)
        try:
            return os.read(fd, len(answers) + MARGIN)
        except BlockingIOError:
            return b""

    with tempfile.TemporaryDirectory() as tmp:
        fifo = os.path.join(tmp, "p")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDWR)
        try:
            os.write(fd, answers)
            checks.check("input and output one named pipe, as <> p >&0",
                         refused_on(cmd, opts, fd, fd, lambda: unread(fd), answers))
        finally:
            os.close(fd)
    r, w = os.pipe()
    try:
        os.write(w, answers)
        checks.check("input the read end and output the write end of one pipe",
                     refused_on(cmd, opts, r, w, lambda: unread(r), answers))
    finally:
        os.close(r)
        os.close(w)


def same_device(cmd, opts, checks, answers):
    """One block device as input and output: the prompt would overwrite the
    answers on it. A loop device over a small image stands for a disk,
    opened through its own node and through a second node of the same
    device, as mknod or udev's aliases under /dev/disk/ make one."""
    names = ["input and output one block device, as <> /dev/loopN >&0",
             "input and output one block device through two nodes of it"]
    losetup = shutil.which("losetup")
    if not losetup or os.geteuid() != 0:
        for name in names:
            print(f"skipped: {name}: needs losetup, run as root")
        return
    with tempfile.TemporaryDirectory() as tmp:
        image = os.path.join(tmp, "image")
        with open(image, "wb") as f:
            f.write(answers.ljust(64 * 1024, b"\0"))
        made = subprocess.run([losetup, "--find", "--show", image], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=30)
        device = made.stdout.decode(errors="replace").strip()
        if made.returncode != 0:
            for name in names:
                print(f"skipped: {name}: losetup: {device}")
            return
        try:
            fd = os.open(device, os.O_RDWR)
            try:
                def held():
                    return os.pread(fd, len(answers), 0)

                checks.check(names[0], refused_on(cmd, opts, fd, fd, held, answers))
                if opts.wine:
                    print(f"skipped: {names[1]}: Windows has no second node of a device, "
                          "and Wine gives each node a file id of its own")
                    return
                node = os.path.join(tmp, "node")
                os.mknod(node, 0o600 | stat.S_IFBLK, os.fstat(fd).st_rdev)
                try:
                    other = os.open(node, os.O_WRONLY)
                except OSError as e:
                    print(f"skipped: {names[1]}: a node made in {tmp} cannot be opened: {e}")
                    return
                try:
                    checks.check(names[1], refused_on(cmd, opts, fd, other, held, answers))
                finally:
                    os.close(other)
            finally:
                os.close(fd)
        finally:
            subprocess.run([losetup, "--detach", device], timeout=30)


def other_eventfds(cmd, opts, checks):
    """Two eventfds, one on each side: two objects of a kind that all share
    one inode, and no store of bytes either. Not one object, so nothing is
    refused: the program goes on, and its prompt meets an eventfd already
    at its largest count, which refuses the write."""
    name = "input and output two eventfds are not one object"
    if opts.wine:
        print(f"skipped: {name}: Wine gives a Windows program no eventfd")
        return
    if not hasattr(os, "eventfd"):
        print(f"skipped: {name}: needs os.eventfd (Python 3.10 or later on Linux)")
        return
    a = os.eventfd(0, os.EFD_NONBLOCK)
    b = os.eventfd(0, os.EFD_NONBLOCK)
    try:
        os.eventfd_write(b, (1 << 64) - 2)
        # Its write takes eight bytes at a time, never a prompt.
        checks.check(name, expect(cmd, None, b"", 1, WRITE_ERROR, opts.crlf, stdin=a,
                                  stdout=b))
    finally:
        os.close(a)
        os.close(b)


def same_socket(cmd, opts, checks, answers):
    """One socket as input and output, as a network super-server hands a
    program its connection: ordinary use, the dialogue goes on."""
    import socket
    ours, theirs = socket.socketpair()
    with ours, theirs:
        ours.sendall(answers)
        ours.shutdown(socket.SHUT_WR)
        res = run(cmd, None, MARGIN, stdin=theirs.fileno(), stdout=theirs.fileno())
        theirs.close()
        ours.settimeout(5)
        got = b""
        try:
            while chunk := ours.recv(65536):
                got += chunk
                if len(got) > MARGIN:
                    break
        except OSError as e:
            res.problem = res.problem or f"reading the socket: {e}"
        res.stdout = got
        checks.check("input and output one socket, as a super-server gives them",
                     outcome_problems(res, line_ends(D + E + b"5 ", opts.crlf), 0, b""))


def looped_sockets(cmd, opts, checks, answers):
    """Sockets whose writes come back to the input: one connected to itself,
    and the two ends of one connection, each the other's peer. The program
    would read its own prompts as answers, for ever: it must refuse, with
    the answers left unread."""
    import socket
    names = ["input and output one datagram socket connected to itself",
             "input and output the two ends of one TCP connection"]
    if opts.wine or opts.node:
        why = ("on Windows a socket is of the pipe type, which has no identity that the "
               "program can compare") if opts.wine else (
               "emscripten's sockets are its own, and its getsockname cannot ask the "
               "system of a socket it did not make, so the program built with it does "
               "not compare sockets")
        for name in names:
            print(f"skipped: {name}: {why}")
        return

    def unread(sock):
        sock.setblocking(False)
        try:
            return sock.recv(len(answers) + MARGIN)
        except BlockingIOError:
            return b""

    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        s.connect(s.getsockname())
        s.send(answers)
        checks.check(names[0], refused_on(cmd, opts, s.fileno(), s.fileno(),
                                          lambda: unread(s), answers))
    with socket.create_server(("127.0.0.1", 0)) as server, \
            socket.create_connection(server.getsockname()[:2], timeout=5) as ours:
        theirs, _ = server.accept()
        with theirs:
            ours.sendall(answers)
            time.sleep(0.05)
            checks.check(names[1], refused_on(cmd, opts, theirs.fileno(), ours.fileno(),
                                              lambda: unread(theirs), answers))


def failed_close(cmd, opts, checks):
    """The close of standard output fails, as a file system that reports a
    lost write only then makes it fail (strace's fault injection, on the
    output file alone): the dialogue is all out, and still the run fails."""
    name = "a close of standard output that fails ends the run with status 1"
    strace = native_tool(name, "strace", opts, "under Wine the system calls are Wine's")
    if not strace:
        return
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out")
        with open(out, "wb") as o:
            res = run([strace, "-qq", "-o", os.devnull, "-P", out, "-e", "trace=close",
                       "-e", "inject=close:error=EIO", *cmd], b"1 5", MARGIN, stdout=o,
                      env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
        with open(out, "rb") as f:
            res.stdout = f.read(MARGIN)
    checks.check(name, outcome_problems(res, D + E + b"5 ", 1, because(WRITE_ERROR, DEVICE)))


def refused_on_terminal(cmd, checks):
    """Standard output on a terminal, where the C library's own stream
    writes at each line end, with the program's second write refused
    (strace's fault injection): the run must fail there, not go on past
    the lost line."""
    strace = shutil.which("strace")
    name = "a refused write on a terminal ends the run"
    if not strace:
        print(f"skipped: {name}: needs strace")
        return
    try:
        master, slave = open_terminal()
    except NoTerminal as e:
        print(f"skipped: {name}: {e}")
        return
    with input_file(MANY) as i:
        try:
            # Only the writes to the terminal count, and are refused: a
            # sanitizer's runtime writes to pipes of its own, and fails
            # if one of those is refused.
            proc = start([strace, "-qq", "-o", os.devnull, "-P", os.ttyname(slave),
                          "-e", "trace=write,writev",
                          "-e", "inject=write,writev:error=EAGAIN:when=2", *cmd],
                         stdin=i, stdout=slave, stderr=subprocess.PIPE,
                         env={**os.environ, "ASAN_OPTIONS": "detect_leaks=0"})
        finally:
            os.close(slave)
    try:
        out = read_until(master, None, time.monotonic() + 20, len(MANY_OUT))
        status, err = finish(proc, len(WRITE_ERROR) + MARGIN)
    finally:
        end(proc)
        os.close(master)
    res = types.SimpleNamespace(returncode=status, stdout=out, stderr=err,
                                problem=None if status is not None else "did not end")
    checks.check(name, outcome_problems(res, MANY_OUT, 1, because(WRITE_ERROR, WOULD_WAIT),
                                        prefix=True))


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


def group_huge(cmd, opts, checks):
    if opts.wine:
        return skip("peak memory is measured by Linux for a Linux child process")
    if opts.sanitized:
        return skip("the sanitizers' shadow memory would be the peak measured")
    if not os.access(TIME, os.X_OK):
        return skip(f"{TIME} (GNU time) is not installed")
    if opts.qemu:
        print(f"skipped: peak memory below {MAX_RSS_KIB} KiB: under qemu-user the peak "
              "measured is the emulator's, which holds about 18 MiB of its own; the "
              f"growth from a short input is still held to {GROWTH_KIB} KiB")
    if opts.node:
        print(f"skipped: peak memory below {MAX_RSS_KIB} KiB, and its growth from a short "
              "input: under node the peak measured is node's, which holds some 40 MiB of "
              "its own and grows with the input it passes through; the program's own "
              "memory is WebAssembly's, 16 MiB that cannot grow")
    strace = shutil.which("strace")
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "in")
        base = measured(cmd, write_pieces(src, [(b"2 5 9", 1)]), tmp, cap=MARGIN)[3]
        for name, stdin, stdout, count_writes in HUGE:
            write_pieces(src, stdin)
            cap = sum(len(piece) * times for piece, times in stdout) + MARGIN
            status, out, err, rss, _ = measured(cmd, src, tmp, cap=cap)
            problems = measured_problems(status, out, stdout)
            if err:
                problems.append(f"stderr {err[:200]!r}")
            if rss > MAX_RSS_KIB and not (opts.qemu or opts.node):
                problems.append(f"peak memory {rss} KiB, above {MAX_RSS_KIB} KiB")
            if rss > base + GROWTH_KIB and not opts.node:
                problems.append(f"peak memory {rss} KiB grew from {base} KiB on a short input")
            checks.check(f"{name}: exact output, bounded memory", problems,
                         [f"peak {rss} KiB"])
            if not count_writes:
                continue
            if opts.libcxx:
                print(f"skipped: {name}: write count: libc++'s standard input cannot "
                      "tell what is waiting, so the program writes before every read")
            elif not strace:
                print(f"skipped: {name}: counting write calls needs strace")
            else:
                status, out, _, _, writes = measured(cmd, src, tmp, strace, cap=cap)
                problems = measured_problems(status, out, stdout)
                # The output buffer holds 8 KiB or more; one write per prompt
                # would be millions.
                size = os.path.getsize(out)
                limit = 2 * size // 8192 + 16
                if writes > limit:
                    problems.append(f"more than {limit} writes")
                checks.check(f"{name}: a buffer of output a write", problems,
                             [f"{writes} writes for {size} bytes"])
    return None


def group_console(cmd, opts, checks):
    """The Windows console, as a person sees it. Under Wine, a program whose
    standard input and output are a pseudo-terminal gets a real Windows
    console, with its own line editing and echo; tmux renders the screen."""
    if not opts.wine:
        return skip("the Windows console: needs the Windows build, run under Wine")
    tmux = shutil.which("tmux")
    if not tmux:
        return skip("the Windows console: needs tmux to render the screen")
    width = 200
    # Each scenario: its name, its steps and the exit status. A step is (the
    # keys typed, as tmux send-keys names them; what the console echoes of
    # them; what the program then writes before it waits again or ends).
    scenarios = [
        ("the dialogue at the console: prompts, echo, errors and the listing", [
            (None, b"", D),
            (["12", "Enter"], b"12\n", BAD_COUNT + D),
            (["3 7 0", "Enter"], b"3 7 0\n", E + E + BAD_ELEMENT + E),
            (["abc", "Enter"], b"abc\n", NOT_NUMBER + E),
            (["8 9", "Enter"], b"8 9\n", E + b"7 8 9 "),
        ], 0),
        ("several answers on one line answer the questions in turn", [
            (None, b"", D),
            (["3 4 5 6", "Enter"], b"3 4 5 6\n", E + E + E + b"4 5 6 "),
        ], 0),
        ("Ctrl+Z then Enter ends the input", [
            (None, b"", D),
            (["2 5", "Enter"], b"2 5\n", E + E),
            (["C-z", "Enter"], b"^Z\n", END),
        ], 1),
    ]
    with tempfile.TemporaryDirectory() as tmp:
        conf = os.path.join(tmp, "tmux.conf")
        with open(conf, "w") as f:
            # The pane stays when the program ends, so that its screen and
            # its exit status can be read.
            # Its shell is sh, whatever the user's own: a build user may have
            # none (nologin), and tmux would start that.
            f.write("set -g remain-on-exit on\nset -g history-limit 10000\n"
                    "set -g default-shell /bin/sh\n")
        for k, (name, steps, status) in enumerate(scenarios):
            sock = os.path.join(tmp, f"tmux{k}")
            checks.check(name, console_scenario(tmux, sock, conf, cmd, width, steps, status))
    return None


def lines_of(lines):
    """Lines as a screen shows them: no blanks at their ends, and none of
    the empty lines below the last one written."""
    lines = [line.rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


STEP = 15   # seconds for the console's screen to show what a step wants


def console_scenario(tmux, sock, conf, cmd, width, steps, status):
    def tm(*args):
        try:
            return subprocess.run([tmux, "-S", sock, *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=15, env=env
                                  ).stdout.decode(errors="replace")
        except subprocess.TimeoutExpired:
            raise TmuxTimeout(f"tmux {args[0]} did not answer within 15 s") from None

    def screen():
        # The whole history: the console may redraw and scroll the window.
        # tmux's own note on a pane whose program has ended is not the
        # program's.
        text = tm("capture-pane", "-p", "-S", "-", "-t", "t")
        return lines_of(line for line in text.split("\n") if not line.startswith("Pane is dead"))

    def dead():
        return tm("display", "-p", "-t", "t", "#{pane_dead} #{pane_dead_status}").split()

    # The terminal's suspend character is Ctrl+Z, which Linux would turn into
    # a signal before Wine ever saw it.
    shell = "stty susp undef && exec " + shell_words(cmd)
    # Wine's error lines would land on the screen: a console starts Wine's
    # desktop process, which has no display here and says so.
    env = {**os.environ, **SHELL_ENV, "WINEDEBUG": "-all", "SHELL": "/bin/sh"}
    try:
        tm("-f", conf, "new-session", "-d", "-x", str(width), "-y", "50", "-s", "t", shell)
        text = b""
        for k, (keys, echo, shown) in enumerate(steps):
            if keys:
                tm("send-keys", "-t", "t", *keys)
            text += echo + shown
            want = lines_of(text.decode().split("\n"))
            got, deadline = screen(), time.monotonic() + STEP
            while got != want and time.monotonic() < deadline:
                time.sleep(0.1)
                got = screen()
            if got != want:
                return [f"after typing {keys}: the screen shows", *map(repr, got),
                        "wanted", *map(repr, want), f"pane: {dead()}"]
            if k == len(steps) - 1:
                break
            time.sleep(QUIET)
            if screen() != want or dead()[0] != "0":
                return [f"after typing {keys} the program did not wait: {screen()!r}, "
                        f"pane {dead()}"]
        deadline = time.monotonic() + STEP
        while dead()[0] != "1" and time.monotonic() < deadline:
            time.sleep(0.1)
        state = dead()
        if state[0] != "1":
            return ["the program did not end after the last step"]
        if screen() != want:
            return ["the screen changed as the program ended:", *map(repr, screen())]
        return [] if state[1] == str(status) else [f"exit status {state[1]}, expected {status}"]
    except TmuxTimeout as e:
        return [str(e)]
    finally:
        try:
            tm("kill-server")
        except TmuxTimeout:
            pass


class TmuxTimeout(Exception):
    pass


GROUPS = {
    "table": group_table,
    "arguments": group_arguments,
    "pipe": group_pipe,
    "terminal": group_terminal,
    "faults": group_faults,
    "huge": group_huge,
    "console": group_console,
    "docs": group_docs,
    "version": group_version,
    "browser": group_browser,
}
# The groups that only a Windows build, or only a web build, can run; the
# build registers them there alone.
WINDOWS_ONLY = {"console", "version"}
WEB_ONLY = {"browser"}


def main():
    if sys.argv[1:2] == ["--list"] and len(sys.argv) == 3:
        # For the build: the groups to register, one a line.
        only = {"windows": WINDOWS_ONLY, "web": WEB_ONLY}.get(sys.argv[2], set())
        print("\n".join(g for g in GROUPS if g in only or g not in WINDOWS_ONLY | WEB_ONLY))
        return 0
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--exe", required=True)
    ap.add_argument("--emulator", default="",
                    help="the command, with its arguments, that runs the executable")
    ap.add_argument("--crlf", action="store_true", help="a Windows program: lines end in CR LF")
    ap.add_argument("--libcxx", action="store_true",
                    help="the program is built on libc++ (found in the program when not given)")
    ap.add_argument("--sanitized", action="store_true",
                    help="the program is built with the sanitizers (found in the program "
                    "when not given)")
    ap.add_argument("--shim", default="",
                    help="the library the fault tests preload (tests/preload.cpp); by "
                    "default the one built beside the program, if there is one")
    ap.add_argument("--page", default="",
                    help="the folder of the page, for the browser group (a web build's pagina/)")
    ap.add_argument("group", choices=sorted(GROUPS))
    opts = ap.parse_args()
    if not os.path.isfile(opts.exe):
        sys.exit(f"run.py: --exe {opts.exe}: no such file")
    # Wine runs a Windows program; any other emulator, a Linux one built for
    # another processor (qemu-user).
    opts.wine = bool(opts.emulator) and opts.crlf
    first = os.path.basename(shlex.split(opts.emulator)[0]) if opts.emulator else ""
    opts.node = first in ("node", "nodejs")
    opts.qemu = bool(opts.emulator) and not opts.crlf and not opts.node
    known_build(opts)
    harness.WINE = opts.wine
    cmd = shlex.split(opts.emulator) + [os.path.abspath(opts.exe)]
    checks = Checks()
    try:
        if GROUPS[opts.group](cmd, opts, checks) == SKIP:
            return SKIP
    except Exception as e:   # noqa: BLE001 -- the group still gives its count
        where = traceback.extract_tb(e.__traceback__)[-1]
        checks.check("the group ran to its end",
                     [f"the harness stopped at {os.path.basename(where.filename)}:"
                      f"{where.lineno}: {type(e).__name__}: {e}"])
    return checks.finish()


def known_build(opts):
    """What a build of the program tells of itself, for what the options
    leave unsaid: the C++ library (libc++ names its own namespace std::__1
    in every program it is in), the sanitizers, and the preload library
    that the build puts beside a Linux program."""
    opts.static = False
    if opts.node:
        # emscripten's C++ library is libc++, reading through the C stream.
        opts.libcxx = True
        return
    elf = harness.elf_info(opts.exe)
    # A static program loads no library: no preloaded one can reach it.
    opts.static = bool(elf) and not elf[1]
    if opts.crlf:
        return
    with open(opts.exe, "rb") as f:
        program = f.read(64 << 20)
    opts.libcxx = opts.libcxx or b"St3__1" in program
    opts.sanitized = opts.sanitized or b"__asan_init" in program
    beside = os.path.join(os.path.dirname(os.path.abspath(opts.exe)), "libpreload.so")
    if not opts.shim and os.path.isfile(beside) and not opts.static:
        opts.shim = beside


if __name__ == "__main__":
    sys.exit(main())
