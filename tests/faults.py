"""Failures, as a table. Each row is one check: its name; its set-up, the
descriptors and conditions the program is started with; the answers on
standard input; what must come out (standard output, the exit status and
standard error, exactly); and what the row needs, here or of the build
under test, which makes it a skip with its reason where it is not met.

A failure must end with status 1 and exactly the lines that say what
failed; standard output must hold the dialogue, or, where a write failed
partway, a start of it (prefix). Where input and output are one object
that would hand the program its own output, the program must refuse
before it reads or writes anything, and leave the object as it was
(refused). A set-up is a context manager that gives an Io: the words that
go before the program's command (strace), the arguments of harness.run,
and how to read what the program wrote and what the object holds, where
these are not a pipe of the harness's own.
"""

import array
import contextlib
import json
import os
import select
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time
import types

from cases import (BAD_COUNT, CLEANING, D, DEVICE, E, END, FOLDER, FULL, INVALID, NO_INFORMATION,
                   NO_MEDIUM, NO_READER, NOT_OPEN, READ_ERROR, REMOTE_IO, RESET, SAME_FILE,
                   SEEK_ERROR, STALE, TOO_BIG, WINDOWS_LINES, WOULD_WAIT, WRITE_ERROR, because)
from checks import (LOOPBACK, LOOPBACK6, NO_FILE_OFFSET, POSIX_HOST, ROOT, TERMINAL, WINE_CALLS,
                    Need, Skip, not_on, tool)
from harness import (MARGIN, SANITIZER_ENV, TIMEOUT, end, finish, input_file, line_ends,
                     open_terminal, outcome_problems, output, read_until, run, start)

ANSWERS = b"1 5"
DIALOGUE = D + E + b"5 "
# Enough rejected answers, from a file, that the output fills the stream
# buffer several times before the program has to wait.
MANY = b"0\n" * 1000 + b"1 5"
MANY_OUT = D + (BAD_COUNT + D) * 1000 + E + b"5 "
# A program that fails to refuse one object on both sides reads its own
# prompt and error lines as answers until the object is full, and then
# waits: its runs end sooner than others.
LOOP_TIMEOUT = 5


class Io(types.SimpleNamespace):
    """What a set-up gives: wrap, the words before the program's command;
    kw, for harness.run; output(), what the program wrote, where it is not
    a pipe of run's; held(), what the object holds afterwards."""

    def __init__(self, wrap=(), output=None, held=None, **kw):
        super().__init__(wrap=list(wrap), output=output, held=held, kw=kw)


def reported(line, why):
    """The failure line with its cause, where the C library of the build
    reports that cause. Microsoft's, under Wine, reports only some: for the
    others it gives EINVAL, the cause it has for a system error it knows no
    errno for, which the line ends with."""
    full = because(line, why)
    return lambda opts: full if full in WINDOWS_LINES or not opts.wine else because(line, INVALID)


def row(name, setup, data, out, status, err, needs=(), prefix=False, from_file=False,
        timeout=TIMEOUT, check=None):
    """A row of the table. out, status and err may be functions of the
    options, for what differs between builds; check, a function of (cmd,
    opts, row) that runs a row in its own way."""
    return types.SimpleNamespace(name=name, setup=setup, data=data, out=out, status=status,
                                 err=err, needs=needs, prefix=prefix, from_file=from_file,
                                 timeout=timeout, check=check)


def fault(name, setup, data, out, err, needs=(), **kw):
    return row(name, setup, data, out, 1, err, needs, **kw)


def refused(name, setup, needs=()):
    return row(name, setup, None, b"", 1, SAME_FILE, needs, timeout=LOOP_TIMEOUT)


def given(value, opts):
    return value(opts) if callable(value) else value


def run_row(cmd, opts, r):
    out = line_ends(given(r.out, opts), opts.crlf)
    err = line_ends(given(r.err, opts), opts.crlf)
    data = line_ends(r.data, opts.crlf) if r.data is not None else None
    cap = len(out) + len(err) + MARGIN
    with contextlib.ExitStack() as stack:
        io = stack.enter_context(r.setup(opts))
        kw = dict(io.kw)
        if r.from_file:
            kw["stdin"] = stack.enter_context(input_file(data))
            data = None
        res = run(io.wrap + cmd, data, cap, r.timeout, **kw)
        if io.output:
            res.stdout = io.output(cap)
        problems = outcome_problems(res, out, given(r.status, opts), err, r.prefix)
        if io.held:
            now, was = io.held()
            if now != was:
                problems.append(f"it now holds {now[:200]!r}, not {was!r}")
    return problems


# --- Set-ups: what the program is started with.

@contextlib.contextmanager
def plain(opts):
    yield Io()


@contextlib.contextmanager
def dev_full(opts):
    with open("/dev/full", "wb") as full:
        yield Io(stdout=full)


DEV_FULL = Need(lambda opts: None if os.path.exists("/dev/full") else
                "this host has no /dev/full")


def closed(fd):
    """The descriptor fd closed before the program starts."""
    @contextlib.contextmanager
    def setup(opts):
        yield Io(preexec_fn=lambda: os.close(fd))
    return setup


@contextlib.contextmanager
def no_reader(opts):
    r, w = os.pipe()
    os.close(r)
    try:
        yield Io(stdout=w)
    finally:
        os.close(w)


@contextlib.contextmanager
def folder_in(opts):
    fd = os.open("/", os.O_RDONLY)
    try:
        yield Io(stdin=fd)
    finally:
        os.close(fd)


@contextlib.contextmanager
def output_file(opts, wrap=(), **kw):
    """Standard output a file, read back afterwards: (Io, its path)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "out")
        with open(path, "wb") as o:
            def output(cap):
                with open(path, "rb") as f:
                    return f.read(cap + 1)
            yield Io(wrap, output, stdout=o, watch=[o.fileno()], **kw), path


def limited(short, crlf):
    """(the whole dialogue written, the limit on the size of its file):
    short bytes below the dialogue, or None for 1000 bytes of the long
    one."""
    whole = line_ends(MANY_OUT if short is None else D + E + E + b"5 9 ", crlf)
    return whole, 1000 if short is None else len(whole) - short


def limited_file(short):
    """Standard output a file under a limit on the size of files (limited):
    past it the write fails with EFBIG, and the signal that would kill the
    program with no word is ignored (by the program itself; under Wine,
    whose process it is, by the harness)."""
    @contextlib.contextmanager
    def setup(opts):
        import resource
        limit = limited(short, opts.crlf)[1]

        def under_limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
            if opts.wine:
                signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        if opts.wine:
            # Wine's server, started by a program under the limit, would die
            # of it: it is up before, with no test's descriptors. This is a
            # run of the program like any other: one that does not end marks
            # the program as hung, and the run under the limit is not made.
            run(opts.cmd, b"", MARGIN)
        with output_file(opts, preexec_fn=under_limit) as (io, _):
            yield io
    return setup


def limited_out(short):
    """What a file limited as limited_file(short) holds: the dialogue up to
    the limit, to the byte."""
    def out(opts):
        whole, limit = limited(short, opts.crlf)
        # Unmade line ends: run_row makes them again.
        return whole[:limit].replace(b"\r\n", b"\n") if opts.crlf else whole[:limit]
    return out


def refusing(path, trace, inject):
    """The words of strace with its fault injection refusing the calls on
    path as inject says, the calls traced being trace."""
    return ["strace", "-qq", "-o", os.devnull, "-P", path, "-e", f"trace={trace}",
            "-e", f"inject={inject}"]


def strace_on_output(inject, trace):
    """Standard output a file whose calls strace's fault injection refuses
    as inject says, the calls traced being trace."""
    @contextlib.contextmanager
    def setup(opts):
        with output_file(opts) as (io, path):
            io.wrap = refusing(path, trace, inject)
            io.kw["env"] = {**os.environ, **SANITIZER_ENV}
            yield io
    return setup


def strace_on_input(inject, answers, output=None, trace="read"):
    """Standard input a file that holds answers, whose calls strace's fault
    injection refuses as inject says, the calls traced being trace;
    standard output the file output, or a pipe of the harness's."""
    @contextlib.contextmanager
    def setup(opts):
        with tempfile.TemporaryDirectory() as tmp:
            path = holding(tmp, "in", line_ends(answers, opts.crlf))
            with open(path, "rb") as i, contextlib.ExitStack() as stack:
                kw = {"stdout": stack.enter_context(open(output, "wb"))} if output else {}
                yield Io(refusing(path, trace, inject), stdin=i,
                         env={**os.environ, **SANITIZER_ENV}, **kw)
    return setup


# A count, then more blanks than the input buffer holds, then an element: the
# second read of standard input comes where the program knows that more is
# waiting, and so has not sent its output out first.
PAST_A_BUFFER = b"1" + b" " * 20000 + b"5"


@contextlib.contextmanager
def nonblocking_empty_in(opts):
    r, w = os.pipe()
    os.set_blocking(r, False)
    try:
        yield Io(stdin=r)
    finally:
        os.close(r)
        os.close(w)


@contextlib.contextmanager
def full_nonblocking_out(opts):
    """Standard output a non-blocking pipe of 4 KiB that nobody reads until
    the program has ended: a write cut short, then refused."""
    import fcntl
    r, w = os.pipe()
    fcntl.fcntl(w, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
    os.set_blocking(w, False)
    try:
        # Read without a wait: the harness holds the write end too, and a
        # run it never made wrote nothing.
        yield Io(output=lambda cap: unread(r, cap + 1), stdout=w)
    finally:
        os.close(r)
        os.close(w)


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
    return {**os.environ, **loader, **SANITIZER_ENV,
            **{k: str(v) for k, v in settings.items()}}


def with_preload(to_file=False, **settings):
    @contextlib.contextmanager
    def setup(opts):
        if to_file:
            with output_file(opts, env=preloaded(opts, **settings)) as (io, _):
                yield io
        else:
            yield Io(env=preloaded(opts, **settings))
    return setup


PRELOAD = Need(lambda opts: None if opts.shim else "no preloadable library (--shim) was built")


# One object, or two, on both sides.

def unread(fd, size):
    """What waits to be read from fd, a pipe or a socket, without a wait."""
    os.set_blocking(fd, False)
    try:
        return os.read(fd, size)
    except BlockingIOError:
        return b""


def holding(tmp, name, data):
    """The path of a file named name in the folder tmp, that holds data."""
    path = os.path.join(tmp, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def one_file(opener):
    """A file that holds the answers, opened by opener(path) as (input,
    output) descriptors, which may be one."""
    @contextlib.contextmanager
    def setup(opts):
        answers = line_ends(ANSWERS, opts.crlf)
        with tempfile.TemporaryDirectory() as tmp:
            path = holding(tmp, "f", answers)
            fds = opener(path)

            def held():
                with open(path, "rb") as f:
                    return f.read(len(answers) + MARGIN), answers
            try:
                yield Io(held=held, stdin=fds[0], stdout=fds[1], watch=[fds[1]])
            finally:
                for fd in set(fds):
                    os.close(fd)
    return setup


@contextlib.contextmanager
def beside(opts):
    """The answers in one file, the output into another."""
    answers = line_ends(ANSWERS, opts.crlf)
    with input_file(answers) as i, output_file(opts, stdin=i) as (io, _):
        yield io


@contextlib.contextmanager
def dev_null_both(opts):
    with open(os.devnull, "rb") as i, open(os.devnull, "wb") as o:
        yield Io(stdin=i, stdout=o)


@contextlib.contextmanager
def named_pipe(opts):
    answers = line_ends(ANSWERS, opts.crlf)
    with tempfile.TemporaryDirectory() as tmp:
        fifo = os.path.join(tmp, "p")
        os.mkfifo(fifo)
        fd = os.open(fifo, os.O_RDWR)
        try:
            os.write(fd, answers)
            yield Io(held=lambda: (unread(fd, len(answers) + MARGIN), answers),
                     stdin=fd, stdout=fd)
        finally:
            os.close(fd)


@contextlib.contextmanager
def one_pipe(opts):
    answers = line_ends(ANSWERS, opts.crlf)
    r, w = os.pipe()
    try:
        os.write(w, answers)
        yield Io(held=lambda: (unread(r, len(answers) + MARGIN), answers),
                 stdin=r, stdout=w)
    finally:
        os.close(r)
        os.close(w)


def block_device(second_node):
    """A loop device over a small image stands for a disk, opened through
    its own node, or also through a second node of the same device, as
    mknod or udev's aliases under /dev/disk/ make one."""
    @contextlib.contextmanager
    def setup(opts):
        answers = line_ends(ANSWERS, opts.crlf)
        with tempfile.TemporaryDirectory() as tmp:
            image = holding(tmp, "image", answers.ljust(64 * 1024, b"\0"))
            status, device = output(["losetup", "--find", "--show", image], timeout=30)
            device = device.strip()
            if status != 0:
                raise Skip(f"losetup: {device or status}")
            try:
                fd = os.open(device, os.O_RDWR)
                other = fd
                try:
                    if second_node:
                        node = os.path.join(tmp, "node")
                        os.mknod(node, 0o600 | stat.S_IFBLK, os.fstat(fd).st_rdev)
                        try:
                            other = os.open(node, os.O_WRONLY)
                        except OSError as e:
                            raise Skip(f"a node made in {tmp} cannot be opened: {e}") from None
                    yield Io(held=lambda: (os.pread(fd, len(answers), 0), answers),
                             stdin=fd, stdout=other)
                finally:
                    if other != fd:
                        os.close(other)
                    os.close(fd)
            finally:
                output(["losetup", "--detach", device], timeout=30)
    return setup


def read_all(sock, cap):
    """What sock receives until its peer shuts it, at most cap + 1 bytes."""
    sock.settimeout(5)
    got = b""
    try:
        while len(got) <= cap and (chunk := sock.recv(65536)):
            got += chunk
    except OSError:
        pass
    return got[:cap + 1]


def socket_of_ours(make):
    """One socket on both sides of the program, as a network super-server
    hands a program its connection: make() gives (our end, the program's).
    The answers go in from our end, and the output comes back there."""
    @contextlib.contextmanager
    def setup(opts):
        ours, theirs = make()
        with ours, theirs:
            ours.sendall(line_ends(ANSWERS, opts.crlf))
            ours.shutdown(socket.SHUT_WR)
            io = Io(stdin=theirs.fileno(), stdout=theirs.fileno())

            def output(cap):
                # The program has ended: ours sees the end once theirs is
                # closed here too.
                theirs.close()
                return read_all(ours, cap)
            io.output = output
            yield io
    return setup


def tcp_pair(family=socket.AF_INET, host="127.0.0.1", client_host=None):
    """The two ends of one TCP connection on loopback: (client, accepted).
    A server on "::" takes a client of either family (dual-stack)."""
    with socket.socket(family, socket.SOCK_STREAM) as server:
        if family == socket.AF_INET6:
            server.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        server.bind((host, 0))
        server.listen(1)
        port = server.getsockname()[1]
        client = socket.create_connection((client_host or host, port), timeout=5)
        accepted, _ = server.accept()
    return client, accepted


def looped(make):
    """Sockets whose writes come back to the input: make(tmp), with tmp a
    folder for names, gives (the program's input, its output, the socket
    the answers are sent from, the one they wait in), each the other's
    peer, or one socket for all."""
    @contextlib.contextmanager
    def setup(opts):
        answers = line_ends(ANSWERS, opts.crlf)
        with tempfile.TemporaryDirectory() as tmp:
            fd_in, fd_out, sender, waiting = socks = make(tmp)
            try:
                sender.sendall(answers)
                time.sleep(0.05)
                yield Io(held=lambda: (unread(waiting.fileno(), len(answers) + MARGIN), answers),
                         stdin=fd_in.fileno(), stdout=fd_out.fileno())
            finally:
                for s in socks:
                    s.close()
    return setup


def self_connected(family, kind, where):
    """One socket bound to where(tmp) and connected to the name it got."""
    def make(tmp):
        s = socket.socket(family, kind)
        s.bind(where(tmp))
        s.connect(s.getsockname())
        return s, s, s, s
    return make


LOCAL_PORT = ("127.0.0.1", 0)
# An empty name binds a Unix socket to an abstract name that the system
# picks.
ABSTRACT = ""


def two_ends(*where):
    """The two ends of one TCP connection, made by tcp_pair(*where)."""
    def make(tmp):
        client, accepted = tcp_pair(*where)
        return accepted, client, client, accepted
    return make


def reads_itself(cmd, opts, r):
    """Input and output the two ends of one connection, which cannot be
    told from two connections, and are not refused: the program takes its
    answers, then what it wrote itself as the end of the last one, and
    ends with status 0 and no line. What it wrote and did not read back
    waits in its input: the end of the dialogue, the listing at least."""
    dialogue = line_ends(DIALOGUE, opts.crlf)
    with r.setup(opts) as io:
        res = run(io.wrap + cmd, None, len(dialogue) + MARGIN, r.timeout, **io.kw)
        back, _ = io.held()
    problems = outcome_problems(res, b"", 0, b"")
    if not problems and not (len(back) >= len(b"5 ") and dialogue.endswith(back)):
        problems.append(f"its input holds {back[:200]!r}, which is not the end of the "
                        f"dialogue {dialogue!r} with its listing")
    return problems


def connection(family, server, client):
    """One stream connection of the family from a client bound to the name
    client to a server bound to the name server: (client, accepted)."""
    with socket.socket(family, socket.SOCK_STREAM) as listener:
        listener.bind(server)
        listener.listen(1)
        near = socket.socket(family, socket.SOCK_STREAM)
        near.bind(client)
        near.connect(server)
        accepted, _ = listener.accept()
    return near, accepted


def rebound_path():
    """A Unix stream client bound to a path, then connected to a listener
    bound to the same path after an unlink: its name is its peer's, and
    still it is connected to another socket. (accepted, client)."""
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "x")
        client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        client.bind(path)
        os.unlink(path)
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as listener:
            listener.bind(path)
            listener.listen(1)
            client.connect(path)
            accepted, _ = listener.accept()
    return accepted, client


def reused_paths(tmp):
    """Two Unix connections between the same two paths, the second made
    after the first one's paths were unlinked and bound again: the input is
    the first one's accepted end and the output the second one's client,
    each named as the other's peer, though the output reaches the second
    one's accepted end, never the input."""
    server, client = os.path.join(tmp, "s"), os.path.join(tmp, "c")
    first = connection(socket.AF_UNIX, server, client)
    os.unlink(server)
    os.unlink(client)
    second = connection(socket.AF_UNIX, server, client)
    return first[1], second[0], first[0], second[1]


# Run by unshare(1) in a network namespace of its own, whose loopback it
# brings up: makes one connection (family, server's name, client's name)
# and sends its two ends, the client's and the accepted one, over the Unix
# socket whose descriptor it is given.
IN_NAMESPACE = r"""
import array, json, socket, subprocess, sys
sys.path.insert(0, sys.argv[3])
from faults import connection
family, server, client = json.loads(sys.argv[1])
if family != socket.AF_UNIX:
    subprocess.run(["ip", "link", "set", "lo", "up"], check=True, timeout=30)
    server, client = tuple(server), tuple(client)
near, accepted = connection(family, server, client)
with socket.socket(fileno=int(sys.argv[2])) as back:
    fds = array.array("i", [near.fileno(), accepted.fileno()])
    back.sendmsg([b"."], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, fds.tobytes())])
"""


def in_namespace(family, server, client):
    """One connection made in a network namespace of its own, as
    IN_NAMESPACE makes it: (client, accepted). The namespace lives as long
    as its sockets do."""
    mine, theirs = socket.socketpair()
    with mine, theirs:
        status, said = output(
            ["unshare", "--net", sys.executable, "-c", IN_NAMESPACE,
             json.dumps([family, server, client]), str(theirs.fileno()),
             os.path.dirname(os.path.abspath(__file__))],
            timeout=30, pass_fds=[theirs.fileno()])
        said = said.strip()
        if status != 0 and said.startswith("unshare:"):
            raise Skip(f"no network namespace can be made here: {said[:300]}")
        if status != 0:
            raise OSError(f"the connection in a network namespace was not made: "
                          f"{said[:300] or status}")
        mine.settimeout(5)
        size = array.array("i").itemsize
        _, ancillary, _, _ = mine.recvmsg(1, socket.CMSG_LEN(2 * size))
    fds = array.array("i")
    fds.frombytes(ancillary[0][2][:2 * size])
    return tuple(socket.socket(fileno=fd) for fd in fds)


def mirrored(family, server, client):
    """Two connections alike, in two network namespaces: each from a client
    named client to a server named server. The input is the first one's
    accepted end and the output the second one's client, each named as the
    other's peer, though the output reaches the second one's accepted end,
    never the input."""
    def make(tmp):
        first = in_namespace(family, server, client)
        second = in_namespace(family, server, client)
        return first[1], second[0], first[0], second[1]
    return make


def apart(make):
    """Two connections that are not one: make(tmp), with tmp a folder for
    names, gives (the program's input, its output, the socket the answers
    are sent from, the one its output is read from). The answers go in,
    and their end after them; the output is read once the program has
    ended."""
    @contextlib.contextmanager
    def setup(opts):
        with tempfile.TemporaryDirectory() as tmp:
            fd_in, fd_out, sender, receiver = socks = make(tmp)
            try:
                sender.sendall(line_ends(ANSWERS, opts.crlf))
                sender.shutdown(socket.SHUT_WR)

                def output(cap):
                    # The program has ended: the receiver sees the end once
                    # the output is closed here too.
                    fd_out.close()
                    return read_all(receiver, cap)
                yield Io(output=output, stdin=fd_in.fileno(), stdout=fd_out.fileno())
            finally:
                for s in socks:
                    s.close()
    return setup


@contextlib.contextmanager
def reset_in(opts):
    """Standard input the accepted end of a TCP connection whose client has
    gone with a reset (a linger of 0 s), which refuses the first read."""
    client, accepted = tcp_pair()
    with client, accepted:
        client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        client.close()
        # Once the reset has come, the accepted end reads as ready.
        select.select([accepted], [], [], 5)
        yield Io(stdin=accepted.fileno())


def dev_null_rw(name):
    """/dev/null, open for reading and writing, as the stream name: as
    Python's subprocess.DEVNULL gives it, and node in place of a closed
    descriptor."""
    @contextlib.contextmanager
    def setup(opts):
        yield Io(**{name: subprocess.DEVNULL})
    return setup


@contextlib.contextmanager
def two_eventfds(opts):
    """Two eventfds, one on each side: two objects of a kind that all share
    one inode, and no store of bytes either. Not one object, so nothing is
    refused: the program goes on, and its prompt meets an eventfd already
    at its largest count, which refuses the write."""
    if not hasattr(os, "eventfd"):
        raise Skip("needs os.eventfd (Python 3.10 or later on Linux)")
    a = os.eventfd(0, os.EFD_NONBLOCK)
    b = os.eventfd(0, os.EFD_NONBLOCK)
    try:
        os.eventfd_write(b, (1 << 64) - 2)
        # Its write takes eight bytes at a time, never a prompt.
        yield Io(stdin=a, stdout=b)
    finally:
        os.close(a)
        os.close(b)


def refused_on_terminal(cmd, opts, r):
    """Standard output on a terminal, where the C library's own stream
    writes at each line end, with the program's second write refused
    (strace's fault injection): the run must fail there, not go on past
    the lost line."""
    master, slave = open_terminal()
    with input_file(MANY) as i:
        try:
            # Only the writes to the terminal count, and are refused: a
            # sanitizer's runtime writes to pipes of its own, and fails
            # if one of those is refused.
            proc = start([*refusing(os.ttyname(slave), "write,writev",
                                    "write,writev:error=EAGAIN:when=2"), *cmd],
                         stdin=i, stdout=slave, stderr=subprocess.PIPE,
                         env={**os.environ, **SANITIZER_ENV})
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
    return outcome_problems(res, MANY_OUT, 1, because(WRITE_ERROR, WOULD_WAIT), prefix=True)


# --- What a row needs, where it is not met, and why.

# strace -P knows a descriptor by its path, which it reads from /proc: where
# /proc is not mounted (a bare chroot), it refuses nothing, and quietly.
PATHS_IN_PROC = Need(lambda opts: None if os.path.isdir("/proc/self/fd") else
                     "strace -P reads the paths of descriptors from /proc, not mounted here")
STRACE = [WINE_CALLS, tool("strace"), PATHS_IN_PROC]
NO_WINE_PIPE = not_on("wine", "Windows gives a pipe no identity that its two ends share")
NO_WINE_SOCKET = not_on("wine", "on Windows a socket is of the pipe type, which has no "
                        "identity that the program can compare")
NO_NODE_SOCKET = not_on("node", "emscripten's sockets are its own, and its getsockname "
                        "cannot ask the system of a socket it did not make, so the program "
                        "built with it does not compare sockets")
NO_WINE_EAGAIN = not_on("wine", "Wine waits on non-blocking descriptors itself, so a "
                        "Windows program never meets EAGAIN")
LINUX_PRELOAD = [
    not_on("wine", "the preloaded library is a Linux one, for the Linux builds"),
    not_on("node", "the program is WebAssembly that node runs, and a preloaded library "
           "would reach node's own calls, not the program's; \"standard output is a full "
           "non-blocking pipe\" cuts a write short and refuses the next without one"),
    not_on("static", "a static program loads no library, so the preloaded one cannot "
           "reach it; \"standard output is a full non-blocking pipe\" cuts a write short "
           "and refuses the next without one"),
    PRELOAD]
LOSETUP = [ROOT, tool("losetup")]
NAMESPACES = [ROOT, tool("unshare"), tool("ip")]

FULL_ERROR = reported(WRITE_ERROR, FULL)


def named_by_number(cause, words, web_words):
    """A read and a write refused for cause, an error that node's table has
    no name for: the line ends with the C library's words, glibc's words,
    or web_words, those of the web build's C library."""
    def err(line):
        return lambda opts: because(line, web_words if opts.node else words)
    return [fault(f"a read refused with {cause}", strace_on_input(f"read:error={cause}",
                                                                  ANSWERS),
                  None, D, err(READ_ERROR), STRACE),
            fault(f"a write refused with {cause}", strace_on_output(f"write:error={cause}",
                                                                    "write"),
                  ANSWERS, b"", err(WRITE_ERROR), STRACE)]


FAULTS = [
    # Standard output that cannot be written.
    fault("standard output is /dev/full", dev_full, ANSWERS, b"", FULL_ERROR, [DEV_FULL]),
    fault("standard output is /dev/full, many answers", dev_full, b"0\n" * 100000 + b"1 5",
          b"", FULL_ERROR, [DEV_FULL]),
    # The prompt goes out before the read that finds the end, and that
    # write fails first.
    fault("standard output is /dev/full and the input ends", dev_full, b"", b"", FULL_ERROR,
          [DEV_FULL]),
    # From a file that holds more than the dialogue needs, the program never
    # waits, so nothing goes out before the listing: only the check of the
    # last write can catch the full disk.
    fault("standard output is /dev/full, caught by the last write", dev_full, b"1 5 6", b"",
          FULL_ERROR, [DEV_FULL], from_file=True),
    # Under node, a closed standard output is node's /dev/null, open for
    # reading and writing as a caller's may be (below): the run succeeds.
    row("standard output is closed", closed(1), ANSWERS, b"",
        lambda opts: 0 if opts.node else 1,
        lambda opts: b"" if opts.node else reported(WRITE_ERROR, NOT_OPEN)(opts)),
    row("standard output is /dev/null open for reading and writing", dev_null_rw("stdout"),
        ANSWERS, b"", 0, b""),
    row("standard error is /dev/null open for reading and writing", dev_null_rw("stderr"),
        ANSWERS, DIALOGUE, 0, b""),
    fault("standard output is a pipe with no reader", no_reader, ANSWERS, b"",
          reported(WRITE_ERROR, NO_READER)),
    fault("standard output is a file limited to 1000 bytes", limited_file(None), MANY,
          limited_out(None), reported(WRITE_ERROR, TOO_BIG), from_file=True),
    # Only the last write, after the last answer, meets the limit: a program
    # that did not check its final write would end with status 0.
    fault("standard output is a file one byte too small for the dialogue", limited_file(1),
          b"2 5 9\n", limited_out(1), reported(WRITE_ERROR, TOO_BIG), from_file=True),
    # As a file system that reports a lost write only at the close makes it
    # fail: the dialogue is all out, and still the run fails.
    fault("a close of standard output that fails ends the run with status 1",
          strace_on_output("close:error=EIO", "close"), ANSWERS, DIALOGUE,
          because(WRITE_ERROR, DEVICE), STRACE),
    # What was read ahead of the last answer cannot be given back to the
    # file: its next reader would start in the wrong place. The first seek
    # asks where the input is, the second puts it there.
    fault("the seek that gives back the read-ahead fails after the listing",
          strace_on_input("lseek:error=EIO:when=2", ANSWERS + b" rest", trace="lseek"), None,
          DIALOGUE, because(SEEK_ERROR, DEVICE), [*STRACE, NO_FILE_OFFSET]),
    # A call refused for any cause fails the run with that cause: a cause of
    # the program's own words, or the C library's text for any other. Under
    # node, whose own names for errors leave some out, none is taken for a
    # call that was done, made again for ever, or handed the last bytes.
    fault("a write refused for a full quota", strace_on_output("write:error=EDQUOT", "write"),
          ANSWERS, b"", FULL_ERROR, STRACE),
    fault("a write refused with a remote device's error",
          strace_on_output("write:error=EREMOTEIO", "write"), ANSWERS, b"",
          because(WRITE_ERROR, REMOTE_IO), STRACE),
    *named_by_number("ENOMEDIUM", NO_MEDIUM, NO_MEDIUM),
    # musl, the web build's C library, has no words for EUCLEAN.
    *named_by_number("EUCLEAN", CLEANING, NO_INFORMATION),
    fault("the second read refused for a stale file handle",
          strace_on_input("read:error=ESTALE:when=2", b"3 5 9"), None, D + E + E,
          because(READ_ERROR, STALE), STRACE),
    fault("standard input a TCP connection that its peer has reset", reset_in, None, D,
          reported(READ_ERROR, RESET), [LOOPBACK]),
    # Under node, a closed standard input is node's /dev/null, an empty input.
    fault("standard input is closed", closed(0), None, D,
          lambda opts: END if opts.node else reported(READ_ERROR, NOT_OPEN)(opts)),
    fault("standard input is a directory", folder_in, None, D, reported(READ_ERROR, FOLDER)),
    # The read fails, and then so does the write of what the dialogue had
    # written: a line for each. libc++ sends its output out before every
    # read, so the full disk stops it first.
    fault("a refused read, and the output lost with it, give a line each",
          strace_on_input("read:error=EIO:when=2", PAST_A_BUFFER, "/dev/full"), None, b"",
          because(READ_ERROR, DEVICE) + because(WRITE_ERROR, FULL),
          [*STRACE, DEV_FULL, not_on("libcxx", "libc++ sends the output out before every "
                                     "read, so the full disk stops the run first"),
           not_on("node", "strace would refuse node's own reads of the file")]),
    # A non-blocking descriptor is not waited on: EAGAIN is a failure.
    fault("standard input is a non-blocking pipe with nothing in it", nonblocking_empty_in,
          None, D, because(READ_ERROR, WOULD_WAIT), [NO_WINE_EAGAIN]),
    fault("standard output is a full non-blocking pipe", full_nonblocking_out, MANY, MANY_OUT,
          because(WRITE_ERROR, WOULD_WAIT), [NO_WINE_EAGAIN], prefix=True, from_file=True),
    row("a refused write on a terminal ends the run", None, None, None, 1, None,
        [*STRACE, not_on("wine", "under Wine a terminal is a Windows console, which Wine's "
                         "conhost writes, not the program"), TERMINAL],
        check=lambda cmd, opts, r: refused_on_terminal(cmd, opts, r)),
    # A write cut short, then refused: what got out must not be written
    # again, neither when the program ends nor by the runtime after it.
    fault("a write cut short at 4096 bytes, then refused, is not repeated",
          with_preload(to_file=True, PARTIAL_WRITE=4096), MANY, MANY_OUT[:4096],
          because(WRITE_ERROR, WOULD_WAIT),
          [*LINUX_PRELOAD, not_on("libcxx", "libc++ writes through the C library's stdio, "
                                  "whose internal writes a preloaded write does not reach")],
          from_file=True),
    row("stdout's buffering is set before any other use of it", with_preload(STDIO_ORDER=1),
        ANSWERS, DIALOGUE, 0, b"", LINUX_PRELOAD),

    # One object on both sides, refused; other objects, ordinary use.
    refused("input and output the same file, opened twice, as < f >> f", one_file(
        lambda path: (os.open(path, os.O_RDONLY), os.open(path, os.O_WRONLY | os.O_APPEND)))),
    refused("input and output the same file on one descriptor, as <> f >&0",
            one_file(lambda path: (os.open(path, os.O_RDWR),) * 2)),
    row("output to another file beside the input", beside, None, DIALOGUE, 0, b""),
    row("/dev/null as input and output", dev_null_both, None, b"", 1, END),
    refused("input and output one named pipe, as <> p >&0", named_pipe, [NO_WINE_PIPE]),
    refused("input the read end and output the write end of one pipe", one_pipe,
            [NO_WINE_PIPE]),
    refused("input and output one block device, as <> /dev/loopN >&0", block_device(False),
            LOSETUP),
    refused("input and output one block device through two nodes of it", block_device(True),
            [*LOSETUP, not_on("wine", "Windows has no second node of a device, and Wine "
                              "gives each node a file id of its own")]),
    row("input and output one socket, as a super-server gives them",
        socket_of_ours(socket.socketpair), None, DIALOGUE, 0, b""),
    row("input and output one end of a TCP connection, as a super-server gives them",
        socket_of_ours(tcp_pair), None, DIALOGUE, 0, b"", [LOOPBACK]),
    # One socket connected to its own name, whose writes come back.
    refused("input and output one UDP socket connected to itself",
            looped(self_connected(socket.AF_INET, socket.SOCK_DGRAM, lambda tmp: LOCAL_PORT)),
            [NO_WINE_SOCKET, NO_NODE_SOCKET, LOOPBACK]),
    refused("input and output one TCP socket connected to its own port",
            looped(self_connected(socket.AF_INET, socket.SOCK_STREAM, lambda tmp: LOCAL_PORT)),
            [NO_WINE_SOCKET, NO_NODE_SOCKET, LOOPBACK]),
    refused("input and output one Unix datagram socket connected to its own path",
            looped(self_connected(socket.AF_UNIX, socket.SOCK_DGRAM,
                                  lambda tmp: os.path.join(tmp, "d"))),
            [NO_WINE_SOCKET, NO_NODE_SOCKET]),
    refused("input and output one Unix datagram socket connected to its own abstract name",
            looped(self_connected(socket.AF_UNIX, socket.SOCK_DGRAM, lambda tmp: ABSTRACT)),
            [NO_WINE_SOCKET, NO_NODE_SOCKET]),
    # Two sockets, each named as the other's peer, are not refused: that
    # may be one connection, or two.
    row("input and output the two ends of one TCP connection are not refused",
        looped(two_ends()), None, None, 0, b"", [LOOPBACK], check=reads_itself),
    row("input and output the two ends of one TCP connection over IPv6 are not refused",
        looped(two_ends(socket.AF_INET6, "::1")), None, None, 0, b"", [LOOPBACK6],
        check=reads_itself),
    # A dual-stack listener names its IPv4 client, and its own end, as IPv6
    # addresses that hold IPv4 ones (::ffff:127.0.0.1).
    row("input and output the two ends of one TCP connection, one end dual-stack, "
        "are not refused", looped(two_ends(socket.AF_INET6, "::", "127.0.0.1")), None, None,
        0, b"", [LOOPBACK, LOOPBACK6], check=reads_itself),
    row("input and output one Unix stream socket named as its peer, as a super-server "
        "gives it", socket_of_ours(rebound_path), None, DIALOGUE, 0, b""),
    row("input and output two Unix connections between paths bound again",
        apart(reused_paths), None, DIALOGUE, 0, b""),
    row("input and output two TCP connections alike in two network namespaces",
        apart(mirrored(socket.AF_INET, ("127.0.0.1", 4000), ("127.0.0.1", 4001))), None,
        DIALOGUE, 0, b"", NAMESPACES),
    row("input and output two Unix connections alike in two network namespaces, "
        "by abstract names", apart(mirrored(socket.AF_UNIX, "\0vettore-s", "\0vettore-c")),
        None, DIALOGUE, 0, b"", NAMESPACES),
    row("input and output two eventfds are not one object", two_eventfds, None, b"", 1,
        because(WRITE_ERROR, INVALID), [not_on("wine", "Wine gives a Windows program no eventfd")]),
]


def group_faults(cmd, opts, checks):
    with checks.requiring(POSIX_HOST):
        for r in FAULTS:
            check = r.check or run_row
            checks.run(r.name, lambda r=r, check=check: check(cmd, opts, r), r.needs)
