"""A group's checks: each named, run or skipped, and counted.

A check is run with Checks.run(name, fn, needs): fn() gives its problems
(a list, empty when it passed), or (problems, figures), the figures being
what it measured, shown under it either way. Before fn runs, each of the
needs is asked whether it is met here; the first that is not makes the
check a skip, with its reason. fn may also find, once started, that it
cannot run here, and raise Skip. A check that raises anything else is a
failure that names where it stopped; the group goes on with its next check.

Each check gives one line, and its problems or figures indented under it:

    ok   NAME
    FAIL NAME
    skip NAME
         the reason

and the group ends with its count, "26 passed, 0 failed, 2 skipped". Its
exit status is 1 if a check failed or the group ran none at all, 77 (a
skip, for CTest) if every check it has skipped, and 0 otherwise.

With a selection (run.py -k TEXT), only the checks whose names hold TEXT
are run, skipped or counted; with run.py --only NAME, only the check of that
name, as CTest runs each check; a selection that takes none is a failure.

A group can also be listed instead of run (run.py --ctest): its checks are
named, and none is run. A check is listed only where it applies to the
build under test: a need made by only_on() is of the build itself, and a
check that lacks one, such as a Windows program's check on a Linux build,
is left out of the list, and a skip there if it is asked for by name.
Every other need unmet makes a skip, which a list keeps, with its reason.
"""

import functools
import os
import shutil
import sys
import traceback

SKIP = 77


class Skip(Exception):
    """Raised by a check that cannot run here: the reason."""


class Need:
    """What a check needs, of the build under test or of this machine.
    unmet(opts) gives None where it is met, and otherwise the reason that
    the check skips. A need of the build's own kind (build) decides whether
    the check applies to the build at all."""

    def __init__(self, unmet, build=False):
        self.unmet = unmet
        self.build = build


def not_on(kind, why):
    """Not on a build of this kind, for the reason why. The kinds are the
    flags that run.py finds for the program under test: wine (a Windows
    program, under Wine), node (the web build's program, under node), qemu
    (a Linux program for another processor, under qemu-user), static (a
    static Linux program), libcxx (built on libc++), sanitized (with the
    sanitizers)."""
    return Need(lambda opts: why if getattr(opts, kind, False) else None)


def only_on(kind, why):
    """Only on a build of this kind, one of not_on()'s or "dynamic" (a
    dynamic Linux program) or "linux" (a Linux program, of any processor):
    a check that cannot apply to any other build, and is not listed there."""
    def unmet(opts):
        if kind == "dynamic":
            have = bool(opts.elf) and not opts.static
        elif kind == "linux":
            have = bool(opts.elf)
        else:
            have = getattr(opts, kind, False)
        return None if have else why
    return Need(unmet, build=True)


# Needs that several groups share.
POSIX_HOST = Need(lambda opts: None if os.name == "posix" else
                  "needs a POSIX host: its pipes, terminals and process attributes, and "
                  "select() on them")
WINE_CALLS = not_on("wine", "under Wine the system calls are Wine's")
NO_FILE_OFFSET = not_on("node", "node has no call that sets a file's offset, so a run under "
                        "node leaves the file where its last read ended, not after its "
                        "last answer")


def tool(name, why=""):
    """A program on PATH."""
    return Need(lambda opts: None if shutil.which(name) else
                f"needs {name}" + (f", {why}" if why else ""))


def _root(opts):
    return None if hasattr(os, "geteuid") and os.geteuid() == 0 else "needs root"


ROOT = Need(_root)


@functools.lru_cache(maxsize=None)
def _terminal():
    try:
        import pty
        import termios
        del termios  # the tests set a terminal's modes with it
    except ImportError:
        return "needs Python's pty and termios modules, which this platform lacks"
    try:
        master, slave = pty.openpty()
    except OSError as e:
        return f"no pseudo-terminal can be had here: {e}"
    os.close(master)
    os.close(slave)
    return None


TERMINAL = Need(lambda opts: _terminal())


@functools.lru_cache(maxsize=None)
def _loopback():
    import socket
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
            s.bind(("127.0.0.1", 0))
            s.listen(1)
            with socket.create_connection(s.getsockname()[:2], timeout=5):
                pass
    except OSError as e:
        return f"needs the loopback network, which is down here: {e}"
    return None


LOOPBACK = Need(lambda opts: _loopback())


@functools.lru_cache(maxsize=None)
def _loopback6():
    import socket
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
            s.bind(("::1", 0))
    except OSError as e:
        return f"needs IPv6 on the loopback network, which is not here: {e}"
    return None


LOOPBACK6 = Need(lambda opts: _loopback6())


class Checks:
    def __init__(self, opts=None, select=None, only=None, listing=False):
        self.opts = opts
        self.select = select
        self.only = only
        self.passed = self.failed = self.skipped = 0
        self.needs = []
        # When listing: the names of the checks, in their order.
        self.listing = {} if listing else None
        # The names of the checks reported so far: one name is one check.
        self.reported = set()

    def wanted(self, name):
        """Whether the check of this name is selected: never while the group
        is listed, which lists the name instead."""
        if self.listing is not None:
            self.listing[name] = None
            return False
        if self.only is not None:
            return name == self.only
        return self.select is None or self.select in name

    def around(self, needs):
        """needs, after those of every context they are checked in."""
        return [n for group in self.needs for n in group] + list(needs)

    def applies(self, needs):
        """Whether every need of the build's own kind, of needs and of the
        context's, is met."""
        return all(need.unmet(self.opts) is None for need in self.around(needs) if need.build)

    def absent(self, name, why):
        """A check that does not apply here, though the group has it: left
        out of a list, and a skip with its reason when it is asked for."""
        if self.listing is None:
            self.skip(name, why)

    def requiring(self, *needs):
        """A context in which every check run also needs these."""
        checks = self

        class Requiring:
            def __enter__(self):
                checks.needs.append(needs)

            def __exit__(self, *exc):
                checks.needs.pop()

        return Requiring()

    def unmet(self, needs):
        """The reason of the first of needs, or of the context's, that is
        not met here; None when all are."""
        for need in self.around(needs):
            reason = need.unmet(self.opts)
            if reason:
                return reason
        return None

    def run(self, name, fn, needs=()):
        """Runs the check name, fn, unless one of needs is not met."""
        if self.listing is not None:
            if self.applies(needs):
                self.wanted(name)
            return
        if not self.wanted(name):
            return
        reason = self.unmet(needs)
        if reason:
            self.skip(name, reason)
            return
        try:
            result = fn()
        except Skip as e:
            self.skip(name, str(e))
            return
        except Exception as e:   # noqa: BLE001 -- one check's surprise, not the group's
            where = traceback.extract_tb(e.__traceback__)[-1]
            result = [f"the check stopped at {os.path.basename(where.filename)}:"
                      f"{where.lineno}: {type(e).__name__}: {e}"]
        problems, figures = result if isinstance(result, tuple) else (result, ())
        self.check(name, problems, figures)

    def check(self, name, problems, figures=()):
        """The line of a check whose problems are known: for checks that are
        computed together, each of which the caller has asked wanted()."""
        if self.wanted(name):
            self.line(name, problems, figures)

    def line(self, name, problems, figures=()):
        """A check's line, and its count."""
        problems = [*problems, *self.once(name)]
        if problems:
            self.failed += 1
            print(f"FAIL {name}")
        else:
            self.passed += 1
            print(f"ok   {name}")
        for p in [*problems, *figures]:
            print(f"     {p}")
        # Out before the next check starts, so that a group that CTest
        # stops still shows how far it got.
        sys.stdout.flush()

    def skip(self, name, reason):
        if not self.wanted(name):
            return
        if name in self.reported:
            self.line(name, [])
            return
        self.reported.add(name)
        self.skipped += 1
        print(f"skip {name}\n     {reason}")
        sys.stdout.flush()

    def once(self, name):
        """The problem of a name that an earlier check of the group had
        already: CTest runs each check by its name alone."""
        if name in self.reported:
            return ["an earlier check of the group has this name too"]
        self.reported.add(name)
        return []

    def finish(self):
        """The closing line, and the group's exit status. A group that ran
        no check fails, since it proves nothing: a selection that took none
        too."""
        ran = self.passed + self.failed + self.skipped
        if self.only is not None and ran == 0:
            self.line(f"no check of the group is named {self.only!r}",
                      ["nothing was checked"])
            ran = 1
        if self.select is not None:
            print(f"{ran} check{'s' * (ran != 1)} whose names hold {self.select!r}")
        if ran == 0:
            self.line("the group ran no check" if self.select is None else
                      f"no check of the group has a name that holds {self.select!r}",
                      ["nothing was checked"])
        print(f"{self.passed} passed, {self.failed} failed, {self.skipped} skipped")
        if self.failed:
            return 1
        return SKIP if self.passed == 0 else 0
