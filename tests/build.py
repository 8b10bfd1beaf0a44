"""How the program is built, read from the program itself (build), and what
holds of the sources whatever the build (source).

build: a Linux program is hardened as the distributions build theirs, read
by hardening-check, or by tests/hardening.py for a static one, which
hardening-check misreads, where the build adds its own hardening (a
distribution's build leaves it to its own flags); a Windows program keeps
ASLR, DEP and high-entropy addresses and needs no DLL of the runtimes it
carries. What the release's programs need of the system (its glibc, its
kernel, Windows' own DLLs) is checked on the release, by
tests/packages.py.

source, which one build runs (the default preset's): the learner's one-line
builds that README gives, each run in a folder that holds main.cpp alone;
the hardening flags that the build adds to the builder's own, or not; and
the style checks of tests/lint.
"""

import json
import os
import platform
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from cases import BAD_ELEMENT, D, E
import harness
from checks import POSIX_HOST, Need, Skip, only_on, tool
from harness import MARGIN, SHELL_ENV, difference, expect, output, run
from project import ROOT, manual_footer_problems, project_version

sys.path.insert(0, os.path.join(ROOT, "packaging"))
from pack import glibc_pin  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
README = "README.md"

# Each check of a kind of program is none of another kind's build.
LINUX_PROGRAM = only_on("linux", "the program under test is not a Linux program")
DYNAMIC = only_on("dynamic", "a static program is read by tests/hardening.py instead")
STATIC = only_on("static", "the program is not a static one")
WINDOWS = only_on("wine", "the program under test is not a Windows one")
FALSE = {"0", "OFF", "NO", "FALSE", "N", "IGNORE", "NOTFOUND", ""}
OWN_HARDENING = Need(lambda opts: None if (cached(opts.exe, "VETTORE_HARDENING") or "ON")
                     .upper() not in FALSE else
                     "the build adds no hardening of its own (VETTORE_HARDENING=OFF): the "
                     "builder's flags decide it, and tests/packages.py reads the released "
                     "programs")
MINGW_OBJDUMP = "x86_64-w64-mingw32-objdump"


def hardening_check(exe):
    """Control-flow protection cannot show: the C runtime's start files that
    every program is linked with carry no IBT or BTI property."""
    status, out = output(["hardening-check", "--nocfprotection", exe])
    lines = out.strip().splitlines()[1:]
    return ([] if status == 0 else [f"hardening-check ended with status {status}", *lines],
            [line.strip() for line in lines])


def static_hardening(exe, opts):
    """tests/hardening.py reads a static program as it is. Debian's armel
    toolchain, for the 32-bit ARM program, has no static-pie: that program
    is at a fixed address, and only it may be."""
    fixed = ["--fixed-address"] if opts.elf[0] == "armv6" else []
    status, out = output([sys.executable, os.path.join(HERE, "hardening.py"), exe, *fixed])
    lines = out.strip().splitlines()[1:]
    return ([] if status == 0 else [f"hardening.py ended with status {status}", *lines],
            [line.strip() for line in lines])


WINDOWS_FLAGS = ["DYNAMIC_BASE", "NX_COMPAT", "HIGH_ENTROPY_VA"]
WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll"}
# The DLLs of the runtimes that the build links into the program.
RUNTIME_DLL = re.compile(r"^(?:libstdc\+\+|libgcc|libwinpthread)", re.I)


def windows_flags(exe):
    """ASLR, DEP and high-entropy addresses, today the linker's defaults."""
    status, out = output([MINGW_OBJDUMP, "-p", exe])
    block = re.search(r"^DllCharacteristics.*?(?=^[A-Z]|\Z)", out, re.M | re.S)
    have = set(re.findall(r"\b[A-Z_]{6,}\b", block[0] if block else ""))
    return ([f"it lacks {f}" for f in WINDOWS_FLAGS if f not in have] +
            ([f"objdump ended with status {status}"] if status else []),
            [f"DllCharacteristics: {' '.join(sorted(have))}"])


def imported_dlls(exe):
    status, out = output([MINGW_OBJDUMP, "-p", exe])
    dlls = re.findall(r"DLL Name: (\S+)", out)
    return dlls, ([f"objdump ended with status {status}"] if status else []) + \
        ([] if dlls else ["objdump shows no DLL at all"])


def windows_dlls(exe):
    """The DLLs of the release's program: those that every Windows has."""
    dlls, problems = imported_dlls(exe)
    return ([f"it needs {d}, which Windows does not have" for d in dlls
             if d.lower() not in WINDOWS_DLLS] + problems, [f"imports {' '.join(dlls)}"])


def runtime_dlls(exe):
    """The C++ and GCC runtimes are inside the program: it needs no DLL of
    theirs, whatever C runtime the toolchain's Windows libraries name."""
    dlls, problems = imported_dlls(exe)
    return ([f"it needs {d}, a DLL of a runtime the build links in" for d in dlls
             if RUNTIME_DLL.match(d)] + problems, [f"imports {' '.join(dlls)}"])


def group_build(cmd, opts, checks):
    exe = cmd[-1]
    checks.run("the program is hardened as the distributions build theirs (hardening-check)",
               lambda: hardening_check(exe),
               [LINUX_PROGRAM, DYNAMIC, OWN_HARDENING,
                tool("hardening-check", "from Debian's devscripts")])
    checks.run("the static program is hardened, read as a static program (tests/hardening.py)",
               lambda: static_hardening(exe, opts), [STATIC, OWN_HARDENING])
    with checks.requiring(WINDOWS, tool(MINGW_OBJDUMP, "from Debian's binutils-mingw-w64")):
        checks.run("the Windows program keeps ASLR, DEP and high-entropy addresses",
                   lambda: windows_flags(exe))
        checks.run("the Windows program needs no DLL of the runtimes it carries",
                   lambda: runtime_dlls(exe))


# --- The sources.

BUILD_LINE = re.compile(r"^((?:g|clang)\+\+) (-std=c\+\+17 -O2 main\.cpp -o vettore)$", re.M)
SAMPLE_OUT = D + E + BAD_ELEMENT + E + E + b"5 9 "


def readme():
    with open(os.path.join(ROOT, README), encoding="utf-8") as f:
        return f.read()


def learners_build(compiler, args):
    """One of the README's one-line builds, in a folder that holds main.cpp
    alone, and the program it makes played the sample dialogue."""
    with tempfile.TemporaryDirectory() as tmp:
        shutil.copy(os.path.join(ROOT, "main.cpp"), tmp)
        made = run([compiler, *args.split()], None, MARGIN, timeout=120, tool=True, cwd=tmp)
        if made.problem or made.returncode != 0:
            return [made.problem or f"exit status {made.returncode}",
                    made.stderr[:500].decode(errors="replace")]
        return expect([os.path.join(tmp, "vettore")], b"2 0 5 9", SAMPLE_OUT, 0, b"", False)


# What the build adds to the builder's flags, as each case configures it:
# the hardening flags found on the program's compile and link lines, all of
# them, the builder's included. A build that the builder
# gives no flags adds its own; a fortify level of the builder's is kept;
# with VETTORE_HARDENING off, as the distributions build, the flags are
# the builder's alone, noopt's (no optimisation, so no fortify) among them.
HARDENING_FLAG = re.compile(r"-fstack-protector\S*|-fstack-clash-protection|-fcf-protection\S*"
                            r"|-mbranch-protection\S*|-[UD]_FORTIFY_SOURCE\S*|-z,relro|-z,now")
FLOW = {"x86_64": ["-fcf-protection"], "aarch64": ["-mbranch-protection=standard"]}.get(
    platform.machine(), [])
OWN = ["-fstack-protector-strong", "-fstack-clash-protection", *FLOW, "-U_FORTIFY_SOURCE",
       "-D_FORTIFY_SOURCE=2", "-z,relro", "-z,now"]
FLAG_CASES = [
    ("a build given no flags adds its own hardening", [], "", OWN),
    ("a fortify level in CXXFLAGS is kept", [], "-O2 -D_FORTIFY_SOURCE=3",
     [f for f in OWN if "FORTIFY" not in f] + ["-D_FORTIFY_SOURCE=3"]),
    ("with VETTORE_HARDENING=OFF the build adds no hardening flag to the builder's",
     ["-DVETTORE_HARDENING=OFF"], "-g -O0 -fstack-protector-strong",
     ["-fstack-protector-strong"]),
]


def added_flags(args, cxxflags, want):
    """The hardening flags of the build configured with args and given
    cxxflags alone, against want."""
    env = {k: v for k, v in os.environ.items() if k not in ("CFLAGS", "CXXFLAGS", "CPPFLAGS",
                                                            "LDFLAGS")}
    if cxxflags:
        env["CXXFLAGS"] = cxxflags
    with tempfile.TemporaryDirectory() as tmp:
        res = run(["cmake", "-S", ROOT, "-B", tmp, "-G", "Unix Makefiles", "-DBUILD_TESTING=OFF",
                   "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON", *args], None, 1 << 20, timeout=120,
                  tool=True, env=env)
        if res.problem or res.returncode != 0:
            return [res.problem or f"cmake ended with status {res.returncode}",
                    res.stderr[-500:].decode(errors="replace")]
        with open(os.path.join(tmp, "compile_commands.json"), encoding="utf-8") as f:
            lines = [c["command"] for c in json.load(f) if c["file"].endswith("main.cpp")]
        with open(os.path.join(tmp, "CMakeFiles", "vettore.dir", "link.txt"),
                  encoding="utf-8") as f:
            lines.append(f.read())
    found = sorted({m for line in lines for m in HARDENING_FLAG.findall(line)})
    return ([] if found == sorted(want) else
            [f"the build gives {' '.join(found) or 'none'}, not {' '.join(sorted(want)) or 'none'}"])


def built_beside(exe, name):
    """The folder of the build tree of the program exe that holds the file
    name: the program's own, or the one above it, where a multi-config
    build puts the program a folder below; None where neither does."""
    folder = os.path.dirname(os.path.abspath(exe))
    for where in (folder, os.path.dirname(folder)):
        if os.path.isfile(os.path.join(where, name)):
            return where
    return None


def cached(exe, name):
    """A variable of the CMakeCache.txt of the build that made exe, or None."""
    where = built_beside(exe, "CMakeCache.txt")
    if where is None:
        return None
    with open(os.path.join(where, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
        m = re.search(rf"^{re.escape(name)}:\w+=(.*)$", f.read(), re.M)
    return m[1].strip() if m else None


def build_tree(exe):
    """The build tree of the program exe, where it has compile commands."""
    where = built_beside(exe, "compile_commands.json")
    return [where] if where else []


def lint(exe):
    """tests/lint, as CI runs it, with the compile commands of this build
    where it has them: silent when all is well."""
    # In a locale every system has: bash warns of one that is not installed,
    # and lint takes whatever is said for a finding.
    res = run([os.path.join(HERE, "lint"), *build_tree(exe)], None, 1 << 20, timeout=300,
              tool=True, cwd=ROOT, env={**os.environ, **SHELL_ENV})
    said = (res.stdout + res.stderr).decode(errors="replace").strip()
    if res.problem:
        return [res.problem]
    if res.returncode == 77:
        raise Skip(said)
    return [] if res.returncode == 0 and not said else [f"exit status {res.returncode}",
                                                         *said.splitlines()[-40:]]


def group_source(cmd, opts, checks):
    builds = BUILD_LINE.findall(readme())
    checks.check(f"{README} gives the one-line builds with g++ and clang++",
                 [] if {b[0] for b in builds} == {"g++", "clang++"} else
                 [f"it gives {builds}"])
    for compiler, args in builds:
        checks.run(f"{README}: {compiler} {args}",
                   lambda compiler=compiler, args=args: learners_build(compiler, args),
                   [tool(compiler)])
    for name, args, cxxflags, want in FLAG_CASES:
        checks.run(name, lambda args=args, cxxflags=cxxflags, want=want:
                   added_flags(args, cxxflags, want), [tool("cmake")])
    checks.run("formatting, clang-tidy and the manual page (tests/lint)", lambda: lint(cmd[-1]))
    checks.run("one version, in every file that writes it", one_version)
    checks.run("a Wine server that two runs share stays up until the last of them ends",
               shared_wine_server, [POSIX_HOST, tool("sh")])
    checks.run("the list of checks is replaced whole, never written over a list being read",
               lambda: listing_replaced(cmd[-1]))


def shared_wine_server():
    """tests/wine-start and tests/wine-stop, as two runs of one build tree
    call them around their tests, each its own process, with a stand-in
    for Wine's server that notes what it is asked: the run that ends first
    must leave the server to the other, and the last must stop it."""
    with tempfile.TemporaryDirectory() as tmp:
        log = os.path.join(tmp, "asked")
        server = os.path.join(tmp, "wineserver")
        with open(server, "w") as f:
            f.write(f'#!/bin/sh\necho "$*" >>{shlex.quote(log)}\n')
        os.chmod(server, 0o755)
        env = {**os.environ, "WINEPREFIX": os.path.join(tmp, "prefix")}
        start, stop = os.path.join(HERE, "wine-start"), os.path.join(HERE, "wine-stop")
        # Each run's process calls both, as CTest calls its fixtures; true
        # stands for the command that boots the prefix.
        run = 'sh "$0" "$1" true && echo started && read go && sh "$2" "$1" && echo ended'
        first = harness.start(["sh", "-c", run, start, server, stop], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, env=env)
        try:
            deadline = time.monotonic() + 30
            said = harness.read_until(first.stdout.fileno(), b"started\n", deadline)
            second = harness.run(["sh", "-c", run, start, server, stop], b"go\n", MARGIN,
                                 tool=True, env=env)
            asked = [harness.read_text(log).split()]
            first.stdin.write(b"go\n")
            first.stdin.flush()
            said += harness.read_until(first.stdout.fileno(), b"ended\n", deadline)
            asked.append(harness.read_text(log).split())
        finally:
            harness.end(first)
    problems = []
    if said != b"started\nended\n" or second.problem or second.returncode != 0:
        problems.append(f"the runs did not go as a run of CTest goes: the first said {said!r}, "
                        f"the second {second.problem or second.returncode}")
    if "-k" in asked[0]:
        problems.append(f"the second run's end stopped the server that the first still used: "
                        f"the server was asked {asked[0]}")
    if asked[1][-1:] != ["-k"]:
        problems.append(f"the last run's end did not stop the server: it was asked {asked[1]}")
    return problems


def listing_replaced(exe):
    """run.py --ctest, as every run of CTest calls it when it starts: a run
    beside another in the same build tree reads the list while this one
    writes it, and must find it whole, the old list or the new."""
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "checks.cmake")
        before = "# the list of an earlier run\n" * 4096
        with open(listing, "w", encoding="utf-8") as f:
            f.write(before)
        with open(listing, encoding="utf-8") as reading:
            status, said = output([sys.executable, os.path.join(HERE, "run.py"), "--exe", exe,
                                   "--ctest", listing, "arguments"])
            seen = reading.read()
        after = harness.read_text(listing)
    if status != 0:
        return [f"the listing ended {status}", *said.splitlines()[-10:]]
    problems = []
    if seen != before:
        problems.append(f"a reader of the old list found {len(seen)} of its {len(before)} "
                        "characters: the new list was written over it")
    if not after.startswith("add_test("):
        problems.append(f"the new list begins {after[:60]!r}")
    return problems


def one_version():
    """The version is written once, in project(); the changelogs' newest
    entries, the spec file, the manual page and the release's file names
    in the documents must give the same, and the Windows resource must
    take it from the build: each file that disagrees is named. So is the
    version of the GNU C Library that the static programs carry, in
    packaging/glibc-version: a document or script that names a Debian
    version of glibc's packages names that one."""
    # The documents that name the release's files, and what such a name is.
    documents = ["README.md", "CONTRIBUTING.md", "packaging/web/README.txt",
                 "packaging/windows/README.txt", "vettore.spec"]
    released = re.compile(r"\bvettore(?:-dbgsym|-debuginfo|-debugsource)?[-_]"
                          r"(\d+(?:\.\d+)+)(?:-(\d+)(?=[._]))?")

    def text(name):
        with open(os.path.join(ROOT, name), encoding="utf-8") as f:
            return f.read()

    version, problems = project_version(), []
    newest = re.match(r"vettore \(([0-9.]+)-(\d+)\)", text("debian/changelog"))
    if not newest:
        return ["debian/changelog: its newest entry gives no version vettore (VERSION-N)"]
    revision = newest[2]
    if newest[1] != version:
        problems.append(f"debian/changelog: the newest entry is {newest[1]}-{revision}, "
                        f"not {version}-{revision}")
    recipe = text("vettore.spec")
    for field, want in (("Version", version), ("Release", revision + "%{?dist}")):
        got = re.findall(rf"^{field}:\s*(\S+)$", recipe, re.M)
        if got != [want]:
            problems.append(f"vettore.spec: {field}: {' '.join(got) or 'missing'}, not {want}")
    # The spec file's %changelog tells the history of debian/changelog.
    status, want = output([sys.executable, os.path.join(ROOT, "packaging", "pack.py"),
                           "--rpm-changelog", os.path.join(ROOT, "debian", "changelog")],
                          stderr=subprocess.PIPE)
    got = recipe.partition("\n%changelog\n")[2]
    if status != 0:
        problems.append(f"packaging/pack.py --rpm-changelog debian/changelog: {status}")
    elif got != want:
        problems += ["vettore.spec: its %changelog is not debian/changelog's, as "
                     "packaging/pack.py --rpm-changelog debian/changelog gives it",
                     *difference("%changelog", got.encode(), want.encode())[1:]]
    problems += manual_footer_problems(text("vettore.1"))
    rc = "packaging/windows/vettore.rc.in"
    if re.search(r"\b\d+[.,]\d+[.,]\d+", text(rc)) or "@PROJECT_VERSION@" not in text(rc):
        problems.append(f"{rc}: it writes a version of its own, not the build's "
                        "@PROJECT_VERSION@ and @VETTORE_RC_VERSION@")
    for name in documents:
        wrong = [m[0] for m in released.finditer(text(name))
                 if m[1] != version or m[2] not in (None, revision)]
        if wrong:
            problems.append(f"{name}: {len(wrong)} names of the release's files, such as "
                            f"{', '.join(sorted(set(wrong)))}, are not of {version}-{revision}")
    try:
        pin = glibc_pin()
    except ValueError as e:
        return problems + [str(e)]
    glibc = re.compile(r"\b(?:glibc[_=]|libc6-dev_|libc6-dev:\w+=)(\d[\w.+~:]*-[\w.+~]+?)"
                       r"(?=[_\s,;)`]|\.dsc|\.debian|$)", re.M)
    for name in documents + [".ci/run", "packaging/release", "debian/rules"]:
        wrong = sorted({m[1] for m in glibc.finditer(text(name)) if m[1] != pin})
        if wrong:
            problems.append(f"{name}: it names glibc {', '.join(wrong)}, not {pin} as "
                            "packaging/glibc-version pins it")
    return problems, [f"{version}-{revision}", f"glibc {pin}"]
