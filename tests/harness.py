"""How the tests start, watch and end the program under test.

Every program started here is ended on every path out of the check that
started it: killed, with whatever it started in turn, and reaped. What is
read from it is capped at what the check expects plus a margin, and every
wait has a deadline. A program that hangs gives a FAIL line within its
deadline; one that runs on gives a FAIL line as soon as it passes the cap,
never a test driver that grows without bound.
"""

import contextlib
import hashlib
import os
import re
import shlex
import signal
import subprocess
import tempfile
import threading
import time
import types

TIMEOUT = 20        # seconds for one run
MARGIN = 64 * 1024  # bytes a run may write beyond what the check expects
POSIX = os.name == "posix"
# The shells the tests start get a locale that every system has: one that
# is not installed makes bash warn on standard error.
SHELL_ENV = {"LC_ALL": "C"}
# What a build with the sanitizers is told where the program runs under
# strace, where LeakSanitizer cannot work and says so, or with a library
# preloaded before the sanitizers' own, which AddressSanitizer would
# refuse. Other builds ignore it.
SANITIZER_ENV = {"ASAN_OPTIONS": "detect_leaks=0:verify_asan_link_order=0"}

# Once one run has not ended in time, the program hangs where others would
# too: the runs after it fail at once instead of each waiting out its own
# deadline, so that a hanging program fails in about one deadline, not in
# one for each run. The checks that CTest runs each in a process of its own
# share it through a file of the build tree (HUNG, set by run.py), which a
# CTest fixture removes before the checks start. A tool of the suite's
# (a compiler, cmake, readelf) that does not end says nothing of the
# program: its runs neither wait on the mark nor leave one (run()'s tool).
hung = []
HUNG = None


def hung_already():
    """Why a run need not be made: an earlier one did not end, in this
    process or, through HUNG, in another check of this run of CTest."""
    if not hung and HUNG and os.path.exists(HUNG):
        hung.append(read_text(HUNG, 1000).strip() or "an earlier run did not end")
    return hung[0] if hung else None


def mark_hung(why):
    hung.append(why)
    if HUNG:
        try:
            os.makedirs(os.path.dirname(HUNG), exist_ok=True)
            with open(HUNG, "w") as f:
                f.write(why)
        except OSError:
            pass

# Whether the program runs under Wine, whose own error lines (WINEDEBUG=
# -all,err+all, as the tests set it) come out on the program's standard
# error: run() keeps them apart from the program's lines, which are what
# the checks compare, and shows them with a failure. Set by run.py.
WINE = False
WINE_LINE = re.compile(rb"^(?:[0-9a-f]{4}:)?(?:err|fixme|warn|trace):[\w-]+:.*\n?", re.M)
# Wine's error line when it fails before the program's first instruction:
# it could not map the page that Windows keeps at a fixed address, which
# something of Linux's had taken (see cmake/mingw-w64-x86_64.cmake).
NEVER_RAN = re.compile(rb"^(?:[0-9a-f]{4}:)?err:virtual:virtual_alloc_first_teb ", re.M)


def shell_words(cmd):
    """cmd as one line for a POSIX shell, each word quoted as it needs."""
    return shlex.join(cmd)


def line_ends(data, crlf):
    return data.replace(b"\n", b"\r\n") if crlf else data


def start(cmd, **kw):
    """Starts cmd in a process group of its own, so that end() reaches what
    it starts in turn: the program under a wrapper such as GNU time."""
    if POSIX:
        kw.setdefault("start_new_session", True)
    return subprocess.Popen(cmd, **kw)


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


def kill(proc):
    """Kills proc's process group, proc with it if it is still running: what
    it started in turn goes too, even once proc itself has ended, as a
    driver that leaves a browser behind would have it. The group keeps
    proc's number while any of it is left, so that no other process can
    have taken that number."""
    try:
        if POSIX:
            os.killpg(proc.pid, signal.SIGKILL)
        elif proc.poll() is None:
            proc.kill()
    except OSError:
        pass


def end(proc, keep=()):
    """Kills proc's process group, reaps proc and closes its pipes, but
    those in keep: a reader that has not ended still reads them, and a
    descriptor closed under it could be reused by the next check."""
    kill(proc)
    proc.wait()
    for f in (proc.stdin, proc.stdout, proc.stderr):
        if f and f not in keep:
            f.close()


def read_some(fd, size):
    """One read of up to size bytes; b"" at the end, and also from a
    pseudo-terminal whose other side has closed, which fails instead."""
    try:
        return os.read(fd, size)
    except OSError:
        return b""


def read_capped(fd, cap, on_overflow, stop=None):
    """Reads fd to its end, keeping at most cap + 1 bytes; past cap it calls
    on_overflow and stops. On a POSIX host it also stops soon after the
    event stop is set, though the pipe is still open. Returns the bytes
    kept."""
    import select
    got, size = [], 0
    while size <= cap:
        if POSIX and stop is not None:
            if not select.select([fd], [], [], 0.05)[0]:
                if stop.is_set():
                    break
                continue
        chunk = read_some(fd, 65536)
        if not chunk:
            break
        got.append(chunk)
        size += len(chunk)
    if size > cap:
        on_overflow()
    return b"".join(got)[:cap + 1]


def run(cmd, data, cap, timeout=TIMEOUT, watch=(), tool=False, **kw):
    """Runs cmd with data on standard input (or with kw's stdin), capturing
    standard output and standard error unless kw sends them elsewhere, at
    most cap bytes of each. watch lists descriptors of regular files the
    program writes, whose size is held to cap as well. Returns an object with
    returncode, stdout, stderr, wine (Wine's own lines, taken out of stderr)
    and problem: None, or why the run gave no outcome (it did not end in
    time, or it wrote more than cap). tool says that cmd is not the
    program, nor a command that runs it, but one of the suite's tools.

    Under Wine, a run that Wine's own error line shows never reached the
    program is made once more, with a note that says so: the program read
    and wrote nothing. A run that reached the program is never made again,
    whatever it gave."""
    res = run_once(cmd, data, cap, timeout, watch, tool, **kw)
    if WINE and res.returncode == 1 and not res.stdout and not res.stderr \
            and NEVER_RAN.search(res.wine):
        print(f"note: Wine did not start the program ({res.wine.strip()[:120]!r}); "
              "trying once more")
        res = run_once(cmd, data, cap, timeout, watch, tool, **kw)
    return res


def run_once(cmd, data, cap, timeout, watch, tool, **kw):
    """One run, as run() describes it."""
    res = types.SimpleNamespace(returncode=None, stdout=b"", stderr=b"", wine=b"",
                                problem=None)
    if not tool and hung_already():
        res.problem = f"not run: {hung[0]}, and this run would wait as long"
        return res
    kw = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **kw}
    if data is not None:
        kw["stdin"] = subprocess.PIPE
    ran_on = []
    stop = threading.Event()
    readers = {}
    proc = start(cmd, **kw)
    try:
        def overflow(what):
            ran_on.append(what)
            kill(proc)

        def feed():
            try:
                proc.stdin.write(data)
                proc.stdin.close()
            except OSError:     # the program ended without reading it all
                pass

        def collect(name, f):
            # The reader closes its own pipe when it is done with it, never
            # the check while it still reads.
            what = {"stdout": "standard output", "stderr": "standard error"}[name]
            try:
                got = read_capped(f.fileno(), cap, lambda: overflow(what), stop)
                setattr(res, name, got)
            finally:
                f.close()

        feeder = None
        if data is not None:
            feeder = threading.Thread(target=feed, daemon=True)
            feeder.start()
        for name in ("stdout", "stderr"):
            if kw[name] == subprocess.PIPE:
                f = getattr(proc, name)
                readers[f] = threading.Thread(target=collect, args=(name, f), daemon=True)
                readers[f].start()
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            try:
                proc.wait(timeout=min(left, 0.05) if watch else left)
                break
            except subprocess.TimeoutExpired:
                pass
            for fd in watch:
                if os.fstat(fd).st_size > cap:
                    overflow("a file it writes")
            if time.monotonic() >= deadline:
                res.problem = f"did not end within {timeout} s"
                if not tool:
                    mark_hung(f"an earlier run did not end within {timeout} s: "
                              f"{shell_words(cmd)[-200:]}")
                kill(proc)
                break
        proc.wait()
        for f, t in readers.items():
            t.join(5)
            if t.is_alive():
                # Something the program started holds its output open.
                res.problem = res.problem or ("its output stayed open after it ended" +
                                              holders(f.fileno()))
                stop.set()
                t.join(1)
        if feeder:
            feeder.join(1)
        res.returncode = proc.returncode
        if ran_on:
            res.problem = (f"{ran_on[0]} ran on past {cap} bytes, the expected "
                           "length and a margin: the program was ended")
        if WINE:
            res.wine = b"".join(m[0] for m in WINE_LINE.finditer(res.stderr))
            res.stderr = WINE_LINE.sub(b"", res.stderr)
        return res
    finally:
        stop.set()
        end(proc, keep=[f for f, t in readers.items() if t.is_alive()] +
            ([proc.stdin] if feeder and feeder.is_alive() else []))


def output(cmd, timeout=60, cap=64 << 20, data=None, **kw):
    """What a tool says, standard output and error together, as text, and
    its exit status: a run with run()'s deadline and cap, with data on its
    standard input, or none. A tool that did not end, or said more than
    cap, gives why as its status, a text."""
    if data is None:
        kw.setdefault("stdin", subprocess.DEVNULL)
    kw.setdefault("stderr", subprocess.STDOUT)
    res = run(cmd, data, cap, timeout, tool=True, **kw)
    return res.problem or res.returncode, res.stdout.decode(errors="replace")


def holders(fd):
    """The processes other than this one that hold the pipe that fd reads
    from, as ", held by PID COMMAND; ...", from /proc where there is one."""
    try:
        pipe = os.readlink(f"/proc/self/fd/{fd}")
    except OSError:
        return ""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        if int(pid) == os.getpid():
            continue
        try:
            fds = os.listdir(f"/proc/{pid}/fd")
            if not any(os.readlink(f"/proc/{pid}/fd/{n}") == pipe for n in fds):
                continue
            with open(f"/proc/{pid}/cmdline", "rb") as c:
                cmd = c.read(300).replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        found.append(f"{pid} {cmd}")
    return f", held by {'; '.join(found)}" if found else ""


@contextlib.contextmanager
def input_file(data):
    """A file that holds data, open at its start, removed afterwards."""
    with tempfile.TemporaryFile() as f:
        f.write(data)
        f.seek(0)
        yield f


def run_from_file(cmd, data, cap, **kw):
    """run, with data on standard input from a file rather than a pipe."""
    with input_file(data) as f:
        return run(cmd, None, cap, stdin=f, **kw)


CONTEXT = 40   # bytes shown before the first one that differs


def first_difference(a, b):
    """The offset of the first byte where a and b differ; the length of the
    shorter one where one is a start of the other."""
    n = 0
    while n < min(len(a), len(b)) and a[n] == b[n]:
        n += 1
    return n


def difference(what, got, want):
    """Where got and wanted part, as two excerpts that start a little before
    the first byte that differs, with that byte's offset: the problems, or
    none if they are the same."""
    if got == want:
        return []
    at = first_difference(got, want)
    start = max(0, at - CONTEXT)
    return [f"{what} differs at byte {at}: {len(got)} bytes, wanted {len(want)}",
            f"  got    from byte {start}: {got[start:at + 160]!r}",
            f"  wanted from byte {start}: {want[start:at + 160]!r}"]


def outcome_problems(res, stdout, status, stderr, prefix=False):
    """The exact status, standard output and standard error, all three
    given with the line ends the program writes. With prefix, standard
    output need only be a start of stdout, and not an empty one."""
    out = res.stdout or b""
    said = [f"Wine said {line!r}" for line in getattr(res, "wine", b"").splitlines()[:5]]
    if res.problem:
        return [res.problem, f"stdout ends {out[-200:]!r}", f"stderr {res.stderr[:300]!r}",
                *said]
    problems = []
    if res.returncode != status:
        problems.append(f"exit status {res.returncode}, expected {status}")
    if prefix and not (out and stdout.startswith(out)):
        problems += difference("stdout, which should be a start of the dialogue,", out,
                               stdout[:max(len(out), 1)])
    elif not prefix:
        problems += difference("stdout", out, stdout)
    problems += stderr_problems(res.stderr, stderr)
    if problems and WINE and res.returncode in (0, 1) and not out and not res.stderr \
            and not said:
        problems.append("Wine ended the program before it wrote a byte, and said nothing: it "
                        "does so when the prefix's server stops under a run, as another "
                        "run's wineserver -k would stop it (tests/wine-stop leaves it to "
                        "the last run that uses it)")
    return problems + said if problems else []


def stderr_problems(err, want):
    return difference("stderr", err, want)


def expect(cmd, data, out, status, err, crlf, prefix=False, from_file=False, **kw):
    """Runs cmd with data on standard input, from a pipe or from a file, and
    gives the problems with its outcome: out on standard output, the exit
    status and err on standard error, both written with b"\\n" line ends.
    kw goes to run."""
    out, err = line_ends(out, crlf), line_ends(err, crlf)
    cap = len(out) + len(err) + MARGIN
    res = (run_from_file if from_file else run)(cmd, data, cap, **kw)
    return outcome_problems(res, out, status, err, prefix)


def read_until(fd, want, deadline, cap=None):
    """Reads fd until what was read ends with want (with want None, until
    the end of fd), or it holds more than cap bytes (by default the length
    of want and a page), or the deadline passes. POSIX only: it waits with
    select()."""
    import select
    if cap is None:
        cap = len(want or b"") + 4096
    got = b""
    while not (want is not None and got.endswith(want)) and len(got) <= cap:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            break
        chunk = read_some(fd, 4096)
        if not chunk:
            break
        got += chunk
    return got


def finish(proc, cap, timeout=10):
    """For a program started on pipes or a terminal: waits for it to end,
    killing it when the timeout passes, then reads what is left on its
    standard error, capped, with a deadline. Returns (exit status, or None
    if it had to be killed; standard error)."""
    try:
        status = proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        status = None
    kill(proc)
    proc.wait()
    err = read_until(proc.stderr.fileno(), None, time.monotonic() + 5, cap)
    return status, err


# Runs measured on huge inputs, shared by the huge group and the benchmark.

TIME = "/usr/bin/time"
MiB = 1 << 20
CHUNK = MiB


def chunks(pieces):
    """The bytes of pieces, a list of (bytes, times repeated), in chunks of
    about CHUNK bytes, so that no input or output is ever whole in memory."""
    for piece, times in pieces:
        per = max(1, CHUNK // max(1, len(piece)))
        while times > 0:
            k = min(per, times)
            yield piece * k
            times -= k


def write_pieces(path, pieces):
    with open(path, "wb") as f:
        for c in chunks(pieces):
            f.write(c)
    return path


def digest(blocks):
    """(size, SHA-256) of a stream of byte blocks."""
    h, size = hashlib.sha256(), 0
    for b in blocks:
        h.update(b)
        size += len(b)
    return size, h.hexdigest()


def file_blocks(path):
    with open(path, "rb") as f:
        while block := f.read(CHUNK):
            yield block


def measured(cmd, src, tmp, strace=None, cap=None, timeout=30):
    """Runs cmd with standard input from the file src and standard output to
    the file "out" in tmp, under GNU time, which measures the child's peak
    resident memory as the kernel reports it. The run is ended after timeout
    seconds, or as soon as its output passes cap bytes. Returns (status,
    output path, stderr, peak KiB, write calls on standard output or None);
    the status is the exit status, or a text that says why the run had to
    be ended."""
    out, err = os.path.join(tmp, "out"), os.path.join(tmp, "err")
    peak, log = os.path.join(tmp, "peak"), os.path.join(tmp, "strace")
    wrap = [TIME, "-f", "%M", "-o", peak]
    if strace:
        # Every thread, and each descriptor with its path: under Wine the
        # program's standard output is another descriptor than 1.
        wrap += [strace, "-f", "-y", "-qq", "-e", "trace=write,writev", "-o", log]
    with open(src, "rb") as i, open(out, "wb") as o, open(err, "wb") as e:
        res = run(wrap + cmd, None, MARGIN if cap is None else cap, timeout,
                  watch=[o.fileno()] if cap is not None else [], stdin=i, stdout=o, stderr=e,
                  env={**os.environ, **SANITIZER_ENV})
    # A run that was never made, or was ended early, may have left no peak
    # and no log.
    words = read_text(peak).split()
    with open(err, "rb") as e:
        result = [res.problem or res.returncode, out, e.read(MARGIN),
                  int(words[-1]) if words and words[-1].isdigit() else 0, None]
    if strace:
        to_out = re.compile(rb"\bwritev?\(\d+<" + re.escape(os.path.realpath(out).encode())
                            + rb">")
        if os.path.exists(log):
            with open(log, "rb") as f:
                result[4] = sum(1 for line in f if to_out.search(line))
        else:
            result[4] = 0
    return result


def read_text(path, cap=1 << 26):
    """The text of the file at path, at most cap bytes of it; empty if
    there is no such file."""
    try:
        with open(path, "rb") as f:
            return f.read(cap).decode(errors="replace")
    except FileNotFoundError:
        return ""


def measured_problems(status, out, pieces):
    """A measured run must end with status 0 and leave in the file out
    exactly the bytes of pieces."""
    if isinstance(status, str):
        return [status]
    problems = [] if status == 0 else [f"exit status {status}"]
    got, want = digest(file_blocks(out)), digest(chunks(pieces))
    if got != want:
        problems.append(f"stdout differs: {got[0]} bytes, wanted {want[0]}")
    return problems


# What an ELF program is, read from its headers by readelf, which reads a
# program of any processor.

# The processor, by readelf's name for it, as the downloads name it.
ELF_MACHINES = {"Intel 80386": "i386", "ARM": "armv6",
                "Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}


def elf_info(path):
    """(processor, whether it asks for a program interpreter, the ELF type:
    2 for a program at a fixed address, 3 for a position-independent one)
    of the ELF program at path; None if it is no ELF program, or readelf
    cannot say."""
    with open(path, "rb") as f:
        if f.read(4) != b"\x7fELF":
            return None
    status, said = output(["readelf", "--file-header", "--program-headers", "-W", path])
    machine = re.search(r"^\s*Machine:\s*(.*?)\s*$", said, re.M)
    kind = re.search(r"^\s*Type:\s*(EXEC|DYN)\b", said, re.M)
    if status != 0 or not machine or not kind:
        return None
    interpreter = re.search(r"^\s*INTERP\s", said, re.M) is not None
    return (ELF_MACHINES.get(machine[1], machine[1]), interpreter,
            {"EXEC": 2, "DYN": 3}[kind[1]])
