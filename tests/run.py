#!/usr/bin/env python3
"""Black-box tests of the vettore executable, a group at a time.

    run.py --exe PATH [--emulator COMMAND] [--crlf] [--libcxx] [--sanitized]
           [--shim LIB] [--page FOLDER] [--keep FOLDER]
           [-k TEXT | --only NAME] GROUP
    run.py --exe PATH [options as above] --ctest FILE GROUP...
    run.py --list (linux | windows | web)

GROUP is one of the groups below; --list names those that a build for the
platform runs, one a line, for CMake. COMMAND is the
emulator that runs the program, with its arguments, as a POSIX shell would
split it: Wine for a Windows program (with --crlf), qemu-user for a Linux
program built for another processor, node for the web build's
vettore.js. -k runs only the checks whose names hold TEXT, --only the one
named NAME. --keep names a folder of the build tree where the suite keeps
what it learns from run to run (the model group's examples).

--ctest writes to FILE, for CTest, one test for each check of the groups
that applies to this build, named "GROUP: NAME", which runs this command
with --only NAME GROUP; nothing is run. --ctest-env NAME=VALUE and
--ctest-fixture NAME give each of those tests an environment variable or
a fixture that it needs.

Each check prints a line, "ok", "FAIL" or "skip" and its name, with what
went wrong, or why it skipped, under it; the group closes with
"N passed, N failed, N skipped". It exits 1 on any failure, 77 (a skip,
for CTest) when every check skipped, and 0 otherwise. Every program a
check starts has a deadline and is ended on every path, and what is read
from it is capped (harness.py): a broken program gives FAIL lines, not a
hang.

The groups:
  table      every row of cases.py, from a pipe and from a file, and the
             files that feed several runs
  arguments  the command line changes nothing
  pipe       a driver that answers each prompt once it has appeared
  terminal   a pseudo-terminal
  model      the dialogue against a model of it, on generated answers
  faults     failures and refusals, the table of faults.py
  huge       hundreds of megabytes: exact output, bounded memory
  docs       the samples and texts of the documents, against the program
  build      how the program is built: hardened, and what it needs
  source     the sources themselves, once: the learner's builds, the
             style checks, the build's flags
  console    the Windows console (the Windows build)
  version    the Windows version resource (the Windows build)
  browser    the page, in a real browser (the web build)
"""

import argparse
import importlib
import os
import shlex
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from checks import Checks  # noqa: E402

# Each group: its module and function, and the labels CTest gives it (ctest
# -L LABEL). A group's module is imported only when the group runs.
GROUPS = {
    "table": ("dialogue", "group_table", ["dialogue"]),
    "arguments": ("dialogue", "group_arguments", ["dialogue"]),
    "pipe": ("dialogue", "group_pipe", ["dialogue"]),
    "terminal": ("dialogue", "group_terminal", ["dialogue"]),
    "model": ("model", "group_model", ["dialogue"]),
    "faults": ("faults", "group_faults", ["faults"]),
    "huge": ("huge", "group_huge", ["huge"]),
    "docs": ("docs", "group_docs", ["docs"]),
    "build": ("build", "group_build", ["build"]),
    "source": ("build", "group_source", ["source"]),
    "console": ("console", "group_console", ["dialogue", "windows"]),
    "version": ("pe_version", "group_version", ["build", "windows"]),
    "browser": ("browser", "group_browser", ["page"]),
}
# The groups that only a build for one platform runs, and those a build for
# a platform never runs.
ONLY = {"console": "windows", "version": "windows", "browser": "web"}
NEVER = {"build": {"web"}}
# The groups whose every check must run where they are registered: the
# console is the Windows build's home, and the browser the page's, so that
# a skip there is a failure.
MUST_RUN = {"console", "browser"}
# The groups that take longest, started first when CTest runs checks side
# by side.
SLOW = {"source": 50, "huge": 20, "model": 20, "browser": 20, "console": 10}
# The groups whose checks run one at a time, however many CTest runs side by
# side, as when each group was one test: each of huge's takes a core for
# seconds, and many times that under an emulator, within a time limit.
ONE_AT_A_TIME = {"huge"}


def group_function(group):
    module, function, _ = GROUPS[group]
    return getattr(importlib.import_module(module), function)


def listed(platform):
    """The groups of a build for platform; --ctest gives their labels."""
    return [g for g in GROUPS
            if ONLY.get(g, platform) == platform and platform not in NEVER.get(g, ())]


def main():
    if sys.argv[1:2] == ["--list"]:
        # For the build: the groups to register, one a line.
        if len(sys.argv) != 3 or sys.argv[2] not in ("linux", "windows", "web"):
            sys.exit("run.py: --list takes the platform of a build: linux, windows or web")
        print("\n".join(listed(sys.argv[2])))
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
    ap.add_argument("--keep", default="",
                    help="a folder where the suite keeps what it learns from run to run")
    pick = ap.add_mutually_exclusive_group()
    pick.add_argument("-k", dest="select", metavar="TEXT",
                      help="run only the checks whose names hold TEXT")
    pick.add_argument("--only", metavar="NAME", help="run only the check named NAME")
    pick.add_argument("--ctest", metavar="FILE",
                      help="write the CTest tests of the groups' checks to FILE")
    ap.add_argument("--ctest-env", action="append", default=[], metavar="NAME=VALUE",
                    help="an environment variable for each test that --ctest writes")
    ap.add_argument("--ctest-fixture", action="append", default=[], metavar="NAME",
                    help="a fixture that each test that --ctest writes requires")
    ap.add_argument("group", nargs="+", choices=list(GROUPS))
    opts = ap.parse_args()
    if len(opts.group) > 1 and not opts.ctest:
        ap.error("one group a run; only --ctest takes several")
    # The program, or what an emulator runs: node and Wine read theirs, and
    # the browser group drives the page, not the program.
    if not os.path.exists(opts.exe):
        sys.exit(f"run.py: --exe {opts.exe}: no such file")
    if not os.path.isfile(opts.exe):
        sys.exit(f"run.py: --exe {opts.exe}: not a file, but a folder or a device")
    run_by_us = not opts.emulator and opts.group != ["browser"]
    if not os.access(opts.exe, os.X_OK if run_by_us else os.R_OK):
        sys.exit(f"run.py: --exe {opts.exe}: not " +
                 ("a program that can be run (chmod +x?)" if run_by_us else "readable"))
    # Wine runs a Windows program; any other emulator, a Linux one built for
    # another processor (qemu-user).
    opts.wine = bool(opts.emulator) and opts.crlf
    first = os.path.basename(shlex.split(opts.emulator)[0]) if opts.emulator else ""
    opts.node = first in ("node", "nodejs")
    opts.qemu = bool(opts.emulator) and not opts.crlf and not opts.node
    known_build(opts)
    harness.WINE = opts.wine
    if opts.keep:
        harness.HUNG = os.path.join(opts.keep, "hung")
    opts.cmd = cmd = shlex.split(opts.emulator) + [os.path.abspath(opts.exe)]
    if opts.ctest:
        return write_ctest(opts)
    group = opts.group[0]
    checks = Checks(opts, opts.select, opts.only)
    try:
        group_function(group)(cmd, opts, checks)
    except Exception as e:   # noqa: BLE001 -- the group still gives its count
        where = traceback.extract_tb(e.__traceback__)[-1]
        checks.check("the group ran to its end",
                     [f"the harness stopped at {os.path.basename(where.filename)}:"
                      f"{where.lineno}: {type(e).__name__}: {e}"])
    return checks.finish()


def cmake_word(word):
    """word as one argument of CMake's language, in brackets that it
    cannot end: taken as it is, whatever it holds."""
    level = 0
    while f"]{'=' * level}]" in word:
        level += 1
    return f"[{'=' * level}[{word}]{'=' * level}]"


def write_ctest(opts):
    """The CTest tests of the groups' checks, each running one check alone,
    written to opts.ctest: the groups are listed, not run."""
    # This command again, with what the listing found of the build said.
    runner = [sys.executable, os.path.abspath(__file__), "--exe", os.path.abspath(opts.exe)]
    for flag in ("emulator", "shim", "page", "keep"):
        if getattr(opts, flag):
            runner += [f"--{flag}", getattr(opts, flag)]
    runner += [f"--{flag}" for flag in ("crlf", "libcxx", "sanitized") if getattr(opts, flag)]
    # Where this listing keeps its byte-code, and whether it writes any,
    # each test does too, and any Python that a check starts, whatever
    # CTest's own environment says (an empty PYTHONDONTWRITEBYTECODE is
    # none).
    env = [*([f"PYTHONPYCACHEPREFIX={sys.pycache_prefix}"] if sys.pycache_prefix else []),
           f"PYTHONDONTWRITEBYTECODE={'1' if sys.flags.dont_write_bytecode else ''}",
           *opts.ctest_env]
    shared = ["ENVIRONMENT", ";".join(env)]
    if opts.ctest_fixture:
        shared += ["FIXTURES_REQUIRED", ";".join(opts.ctest_fixture)]
    lines = []
    for group in opts.group:
        checks = Checks(opts, listing=True)
        group_function(group)(opts.cmd, opts, checks)
        # Every check of a group has the group's properties.
        props = ["LABELS", ";".join(GROUPS[group][2]), "TIMEOUT", "900",
                 "COST", str(SLOW.get(group, 1))]
        if group not in MUST_RUN:
            props += ["SKIP_RETURN_CODE", "77"]
        if group in ONE_AT_A_TIME:
            props += ["RESOURCE_LOCK", f"vettore-{group}"]
        props += shared
        for name in checks.listing:
            test = f"{group}: {name}"
            lines.append("add_test(" + " ".join(map(cmake_word, [
                test, *runner, "--only", name, group])) + ")")
            lines.append(f"set_tests_properties({cmake_word(test)} PROPERTIES " +
                         " ".join(map(cmake_word, props)) + ")")
    # Every run of CTest lists the checks as it starts: one that starts
    # beside another in this build tree reads the file while this writes
    # it, so the new list goes in a file of its own that then takes the
    # name, and a reader finds one whole list, the old or the new.
    fresh = f"{opts.ctest}.{os.getpid()}"
    try:
        with open(fresh, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(fresh, opts.ctest)
    finally:
        if os.path.exists(fresh):
            os.unlink(fresh)
    return 0


def known_build(opts):
    """What a build of the program tells of itself, for what the options
    leave unsaid: the C++ library (libc++ names its own namespace std::__1
    in every program it is in), the sanitizers, and the preload library
    that the build puts beside a Linux program."""
    opts.static = False
    opts.elf = None
    if opts.node:
        # emscripten's C++ library is libc++, reading through the C stream.
        opts.libcxx = True
        return
    opts.elf = harness.elf_info(opts.exe)
    # A static program loads no library: no preloaded one can reach it.
    opts.static = bool(opts.elf) and not opts.elf[1]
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
