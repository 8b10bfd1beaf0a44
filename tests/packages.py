#!/usr/bin/env python3
"""Checks a release folder as packaging/release leaves it, each package as
a user, a packager or a distribution gets it.

    tests/packages.py [--install-here] [-k TEXT] FOLDER

From the source tree whose release FOLDER is (this one's): the files the
release holds and their sums; each tarball, zip and package, its files,
their modes and owners, its notices and copyright; what README says each
program needs of the system (its glibc, its kernel, Windows' own DLLs)
against what it asks for; the programs, hardened
and stripped, each run through the table group (tests/run.py) alone in an
empty root, under qemu-user, under Wine or in a browser; the Debian
packages and the RPMs installed and removed in scratch roots of their own
(as root or under fakeroot), nothing of them left; lintian at the pedantic
level and rpmlint on the packages and the spec file; the debug packages
against the programs they belong to; the sources of the GNU C Library that
the static programs carry; and that the families' own tools, run on the
released sources as a packager runs them, give the released packages byte
for byte: `dpkg-buildpackage -us -uc -b` in the unpacked source release,
and `rpmbuild --rebuild` of the source RPM with packaging/rpm/macros;
and that a binary build, debian/rules clean and a source build leave the
unpacked source release as it was.

--install-here also installs each Debian package on this machine with
apt, tries it (man finds its page, its program runs the table) and purges
it, leaving nothing: it changes the machine, and needs root.

Each check prints a line, "ok", "FAIL" or "skip" and its name, with what
went wrong, or why it skipped (a missing tool, not root), under it; the
run closes with "N passed, N failed, N skipped" and exits 1 on a failure,
77 when every check skipped, and 0 otherwise. Every program it starts has
a deadline and is ended, and what it reads of each is capped.
"""

import argparse
import binascii
import os
import re
import shlex
import shutil
import subprocess
import sys
import tarfile
import tempfile
import traceback
import types
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import harness  # noqa: E402
from build import MINGW_OBJDUMP, hardening_check, windows_dlls, windows_flags  # noqa: E402
from checks import ROOT as AS_ROOT, Checks, Need, Skip, tool  # noqa: E402
from project import project_version  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(HERE), "packaging"))
from pack import glibc_pin, rpm_command, rpm_knows_packages, sha256  # noqa: E402

SOURCE = os.path.dirname(HERE)
CAP = 64 << 20      # bytes read of one tool's output
MINUTE = 60


class Problem(Exception):
    """What makes a check fail, found where it cannot go on."""


def attempt(fn):
    """fn's problems, or the Problem that stopped it."""
    try:
        return fn()
    except Problem as e:
        return [str(e)]


def call(cmd, timeout=5 * MINUTE, ok=(0,), data=None, **kw):
    """Runs cmd to its end, with data on its standard input, standard
    error with standard output, within timeout, and gives that output; a
    run that fails or does not end is a Problem that shows the end of it."""
    try:
        status, said = harness.output(cmd, timeout, CAP, data, **kw)
    except FileNotFoundError:
        raise Problem(f"there is no {cmd[0]}") from None
    if status not in ok:
        tail = said.strip().splitlines()[-30:]
        raise Problem("\n".join([f"{shlex.join(cmd[:8])}{' ...' * (len(cmd) > 8)}: "
                                 f"{status if isinstance(status, str) else f'exit status {status}'}",
                                 *tail]))
    return said


def text_of(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def same_bytes(made, released):
    """Whether the file made is the released one, byte for byte; with
    diffoscope's view of the difference where it is installed."""
    if not os.path.isfile(made):
        return [f"{os.path.basename(made)} was not made"]
    if sha256(made) == sha256(released):
        return []
    problems = [f"{os.path.basename(made)} differs from the released one"]
    if shutil.which("diffoscope"):
        try:
            said = call(["diffoscope", "--text", "-", made, released], ok=(0, 1))
            problems += said.splitlines()[:60]
        except Problem as e:
            problems.append(str(e))
    return problems


def listing(folder):
    """The files under folder, by their paths relative to it."""
    return sorted(os.path.relpath(os.path.join(where, f), folder)
                  for where, _, files in os.walk(folder) for f in files)


def differences(have, want):
    """What a list of files has beyond the one it should be, and lacks."""
    extra, missing = sorted(set(have) - set(want)), sorted(set(want) - set(have))
    return ([f"it also holds {' '.join(extra)}"] if extra else []) + \
        ([f"it lacks {' '.join(missing)}"] if missing else [])


def holds_exactly(folder, want):
    have = listing(folder)
    return differences(have, want), [f"holds {' '.join(have)}"]


# The release's version, as the sources give it.

def debian_revision():
    m = re.match(r"vettore \([0-9.]+-(\d+)\)", text_of(os.path.join(SOURCE, "debian",
                                                                    "changelog")))
    return m[1]


def changelog_epoch():
    return int(call(["dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian", "changelog"),
                     "-STimestamp"]).strip())


V = project_version()
R = debian_revision()
# Each processor of the Linux programs: its name in the tarball's and the
# RPM's, its name for Debian, the command that runs its programs here (none
# for this machine's own), that command with the C library of the cross
# toolchain for a dynamic program, and the static build's folder.
PROCESSORS = {
    "x86_64": ("amd64", [], [], "build-static"),
    "aarch64": ("arm64", ["qemu-aarch64"], ["qemu-aarch64", "-L", "/usr/aarch64-linux-gnu"],
                "build-static-arm64"),
    "armv6": ("armhf", ["qemu-arm", "-cpu", "arm1176"], None, "build-static-armv6"),
}
TARBALL_FILES = ["bin/vettore", "share/man/man1/vettore.1.gz", "share/doc/vettore/README.md",
                 "share/doc/vettore/LICENSE", "share/doc/vettore/THIRD-PARTY-NOTICES.txt"]


def names():
    """The release's files but the glibc sources, which the notices name."""
    found = ["SHA256SUMS", f"vettore-{V}.tar.gz", f"vettore-{V}-{R}.src.rpm",
             f"vettore-{V}-windows-x86_64.zip", f"vettore-{V}-web.zip"]
    for arch, (deb, *_) in PROCESSORS.items():
        found += [f"vettore-{V}-linux-{arch}.tar.gz", f"vettore_{V}-{R}_{deb}.deb"]
        if arch != "armv6":
            found += [f"vettore-dbgsym_{V}-{R}_{deb}.deb"]
            found += [f"{name}-{V}-{R}.{arch}.rpm"
                      for name in ("vettore", "vettore-debuginfo", "vettore-debugsource")]
    return found


# --- Running the programs.

def table(program, emulator=()):
    """The table group of tests/run.py on program, under emulator: its
    closing line as the figure."""
    cmd = [sys.executable, os.path.join(HERE, "run.py"), "--exe", program]
    if emulator:
        cmd += ["--emulator", shlex.join(emulator)]
    return group(cmd + ["table"])


def group(cmd, env=None, timeout=10 * MINUTE):
    """A group of tests/run.py: its problems and its closing line, or a
    Skip where it skipped as a whole."""
    res = harness.run(cmd, None, CAP, timeout, stdin=subprocess.DEVNULL,
                      stderr=subprocess.STDOUT, env=env)
    lines = res.stdout.decode(errors="replace").strip().splitlines()
    closing = lines[-1:] or ["no output"]
    if res.problem or res.returncode not in (0, 77):
        return [res.problem or f"exit status {res.returncode}",
                *[line for line in lines if not line.startswith("ok ")][-40:]], closing
    if res.returncode == 77:
        raise Skip(f"the group skipped every check: {closing[0]}")
    return [], closing


def elf_sections(program, processor="x86_64"):
    readelf = "readelf" if processor == "x86_64" else f"{processor}-linux-gnu-readelf"
    if not shutil.which(readelf):
        readelf = "readelf"
    return re.findall(r"\]\s+(\.\S+)", call([readelf, "-W", "-S", program]))


def stripped(program):
    """Stripped as a package gives a program: no symbols, no .comment."""
    found = [s for s in elf_sections(program) if s in (".symtab", ".comment")]
    return [f"{os.path.basename(program)} still has its {' and '.join(found)}"] if found else []


def build_id(program):
    m = re.search(r"Build ID: ([0-9a-f]+)", call(["readelf", "-W", "-n", program]))
    if not m:
        raise Problem(f"{program} has no build ID")
    return m[1]


def debuglink(program):
    """(file name, CRC-32) of the .gnu_debuglink section of program."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "link")
        call(["objcopy", "--dump-section", f".gnu_debuglink={out}", program,
              os.path.join(tmp, "copy")])
        with open(out, "rb") as f:
            data = f.read()
    name, _, rest = data.partition(b"\0")
    return name.decode(), int.from_bytes(rest[-4:], "little")


def crc32(path):
    with open(path, "rb") as f:
        return binascii.crc32(f.read()) & 0xFFFFFFFF


def static_hardened(program, arch):
    """tests/hardening.py, with the static build's own program, which has
    its symbols, for the stack protector's count."""
    built = os.path.join(SOURCE, PROCESSORS[arch][3], "vettore")
    if not os.path.isfile(built):
        raise Skip(f"needs the static build's own program, with its symbols: {built} "
                   f"(cmake --workflow --preset {PROCESSORS[arch][3][6:]})")
    fixed = ["--fixed-address"] if arch == "armv6" else []
    try:
        said = call([sys.executable, os.path.join(HERE, "hardening.py"), program,
                     "--built", built, *fixed])
    except Problem as e:
        return [str(e)], []
    return [], [line.strip() for line in said.strip().splitlines()[1:]]


def packed(program):
    """Hardened as Debian builds its packages, and stripped."""
    problems, figures = hardening_check(program)
    return problems + stripped(program), figures


# What README says that the released programs need of the system, against
# what each program asks for: a claim of the release's, whose toolchain
# makes these programs, and not of every build of the sources.

GLIBC_FLOOR = re.compile(r"glibc (\d+\.\d+) or later")
KERNEL_FLOOR = re.compile(r"Linux (\d+\.\d+) or later")


def readme():
    return text_of(os.path.join(SOURCE, "README.md"))


def glibc_floor(program):
    """A dynamic program: the glibc that README states, against the newest
    GLIBC_ version that the program asks for. readelf reads a program of
    any processor."""
    stated = set(GLIBC_FLOOR.findall(readme()))
    asked = sorted({tuple(map(int, v.split("."))) for v in re.findall(
        r"\bGLIBC_([\d.]+)", call(["readelf", "--version-info", "-W", program]))})
    if not asked:
        return ["readelf found no GLIBC_ version in the program"]
    newest = ".".join(map(str, asked[-1]))
    problems = [] if stated == {newest} else [
        f"README states glibc {' and '.join(sorted(stated)) or 'nothing'}, and the program "
        f"asks for glibc {newest}"]
    return problems, [f"asks for glibc {newest}"]


def kernel_floor(program, tarball):
    """A static program, which asks the system for nothing but its kernel:
    the Linux that README states on the line of its tarball, against the
    oldest that the program's C library says it runs on, in its ABI note."""
    stated = {m for line in readme().split("\n") if tarball in line
              for m in KERNEL_FLOOR.findall(line)}
    abi = re.search(r"OS: Linux, ABI: (\d+\.\d+)", call(["readelf", "--notes", "-W", program]))
    if not abi:
        return ["readelf found no ABI note in the program"]
    problems = [] if stated == {abi[1]} else [
        f"README states Linux {' and '.join(sorted(stated)) or 'nothing'} for {tarball}, and "
        f"the program's ABI note asks for Linux {abi[1]}"]
    return problems, [f"asks for Linux {abi[1]}"]


# --- The archives.

def archive_members(path):
    """(name, mode, owner, time, is a folder) of each member of a tarball or
    a zip."""
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            return [(i.filename.rstrip("/"), (i.external_attr >> 16) & 0o7777, "root",
                     None, i.is_dir()) for i in z.infolist()]
    with tarfile.open(path) as t:
        return [(m.name, m.mode, f"{m.uname}:{m.gname}:{m.uid}:{m.gid}", m.mtime, m.isdir())
                for m in t.getmembers()]


def archive_modes(path, epoch):
    """Folders 755, programs 755, the rest 644, owned by root, each with the
    release's time: whoever packed it, with whatever umask."""
    problems = []
    for name, mode, owner, when, folder in archive_members(path):
        executable = folder or name.endswith(("/bin/vettore", "vettore.exe"))
        want = 0o755 if executable else 0o644
        if mode != want:
            problems.append(f"{name} has the mode {mode:o}, not {want:o}")
        if owner not in ("root", "root:root:0:0"):
            problems.append(f"{name} is owned by {owner}, not root")
        if when is not None and when != epoch:
            problems.append(f"{name} has the time {when}, not the release's {epoch}")
    return problems


def unpack(path, into):
    if path.endswith(".zip"):
        with zipfile.ZipFile(path) as z:
            z.extractall(into)
    else:
        with tarfile.open(path) as t:
            t.extractall(into)


# How the notices of each processor's static program relink it: the
# preset of its build, the Debian architecture of the libc6-dev it takes,
# and how it is linked.
RELINK = {"x86_64": ("static", "amd64", "-static-pie"),
          "aarch64": ("static-arm64", "arm64", "-static-pie"),
          "armv6": ("static-armv6", "armel", "-static")}


def static_notices(path, arch):
    """The notices of a static program's libraries: each component with its
    version and licence, what the LGPL asks of the program, the files of
    the glibc source that come with it, and the relink for its own
    processor, from the real source release, with a libc6-dev package for
    that processor and not the system's; no path of the machine that built
    it, and no runtime that is not linked in."""
    text = text_of(path)
    preset, debarch, link = RELINK[arch]
    problems = [f"it has no {part}" for part in (
        r"^1\. GCC [0-9]+\.[0-9]+", r"^2\. GNU C Library [0-9]+\.[0-9]+",
        "GCC RUNTIME LIBRARY EXCEPTION", "Licence: LGPL-2.1-or-later", r"libc\.a: ",
        r"libstdc\+\+\.a: ", "What the LGPL asks of a program that carries the library",
        "GNU LESSER GENERAL PUBLIC LICENSE", r"dpkg-source -x\s+glibc_\S+\.dsc",
        rf"\b{re.escape(f'vettore-{V}.tar.gz')}",
        rf"cmake --preset {preset} \\\n +-DVETTORE_GLIBC=PATH/libc6-dev_\S+_{debarch}\.deb$",
        rf"^ +cmake --build --preset {preset}$",
        rf"^ +g\+\+ -std=c\+\+17 -O2 {link} main\.cpp -o vettore$")
        if not re.search(part, text, re.M)]
    named = re.findall(r"--preset (\S+)|libc6-dev_\S+_(\w+)\.deb", text)
    others = sorted({name for pair in named for name in pair} - {"", preset, debarch})
    if others:
        problems.append(f"it gives the commands of another processor: {' '.join(others)}")
    if "VERSION" in text:
        problems.append("it names a file by VERSION, not by its name")
    if f"glibc_{glibc_pin()}.dsc" not in text:
        problems.append(f"it does not name glibc_{glibc_pin()}.dsc: the program does not carry "
                        "the glibc that packaging/glibc-version pins")
    paths = [p for p in re.findall(r"/usr/\S*", text) if not p.startswith(
        "/usr/share/common-licenses/")]
    if paths:
        problems.append(f"it names paths of the build machine: {' '.join(sorted(set(paths)))}")
    if re.search("libgfortran|libgnat", text):
        problems.append("it names a runtime that is not linked in")
    return problems, list(dict.fromkeys(re.findall(r"^[0-9]\. (?:GCC|GNU C Library) .*$", text,
                                                   re.M)))


def glibc_files_named(text):
    """The files of glibc's source that a text names."""
    return sorted(set(re.findall(r"\bglibc_[\w.+~-]+?\.(?:dsc|orig\.tar\.\w+|debian\.tar\.\w+)"
                                 r"(?=[\s,.]|$)", text)))


def windows_text(path):
    """ASCII, with CR LF at the end of every line."""
    with open(path, "rb") as f:
        data = f.read()
    bad = (not data or max(data) > 127 or not data.endswith(b"\r\n")
           or data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\n"))
    return [f"{os.path.basename(path)} is not ASCII text with CR LF line ends"] if bad else []


# --- The Debian packages.

def deb_field(deb, field):
    return call(["dpkg-deb", "-f", deb, field]).strip()


def deb_contents(deb):
    """(mode and owner, path) of each member of a Debian package's data."""
    out = []
    for line in call(["dpkg-deb", "-c", deb]).splitlines():
        parts = line.split(None, 5)
        out.append((f"{parts[0]} {parts[1]}", parts[5].split(" -> ")[0]))
    return out


def deb_modes(deb):
    """Folders and the program 755, the rest 644, all owned by root."""
    problems = []
    for mode, path in deb_contents(deb):
        want = "drwxr-xr-x" if path.endswith("/") else \
            "-rwxr-xr-x" if path == "./usr/bin/vettore" else "-rw-r--r--"
        if mode != f"{want} root/root":
            problems.append(f"{path}: {mode}, not {want} root/root")
    return problems


class ScratchDpkg:
    """A root of its own for dpkg, with its own database, as root or under
    fakeroot: installing there touches nothing of the machine's."""

    def __init__(self, tmp):
        self.root = tempfile.mkdtemp(dir=tmp, prefix="dpkg-root-")
        admin = os.path.join(self.root, "var", "lib", "dpkg")
        for sub in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(admin, sub))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        self.as_root = [] if os.geteuid() == 0 else ["fakeroot"]

    def dpkg(self, *args):
        return call(self.as_root + ["dpkg", f"--root={self.root}", "--log=/dev/null",
                                    "--force-not-root", "--force-depends",
                                    "--force-architecture", *args],
                    env={**os.environ, "PATH": os.environ.get("PATH", "/usr/bin:/bin") +
                         ":/usr/sbin:/sbin"})


def deb_installed(deb, tmp, emulator, check):
    """The package installed in a scratch root: its files there, its
    program checked and run through the table, then purged, leaving none
    of them."""
    scratch = ScratchDpkg(tmp)
    scratch.dpkg("--install", deb)
    files = [f for f in scratch.dpkg("--listfiles", "vettore").splitlines() if f.strip()]
    program = scratch.root + "/usr/bin/vettore"
    problems = [f"{f} was not installed" for f in files if not os.path.lexists(scratch.root + f)]
    problems += check(program)
    ran, closing = table(program, emulator)
    scratch.dpkg("--purge", "vettore")
    problems += ran + left_after_purge(files, scratch.root)
    return problems, [f"installed {len(files)} paths", *closing]


def left_after_purge(files, root=""):
    """The package's files, under root, that its purge left: shared folders
    such as /usr/bin stay, its own go."""
    return [f"{f} is left after the purge" for f in files if os.path.lexists(root + f) and not (
        os.path.isdir(root + f) and f != "/usr/share/doc/vettore")]


def installed_here(deb, emulator):
    """The package installed on this machine with apt, which resolves its
    Depends; man finds its page; its program runs the table; then purged,
    leaving nothing of it."""
    env = {**os.environ, "DEBIAN_FRONTEND": "noninteractive"}
    call(["apt-get", "install", "-y", "--allow-downgrades", deb], env=env, timeout=10 * MINUTE)
    try:
        files = call(["dpkg", "-L", "vettore"]).split()
        problems = []
        page = call(["man", "-w", "vettore"]).strip()
        if page != "/usr/share/man/man1/vettore.1.gz":
            problems.append(f"man -w vettore finds {page!r}, not the installed page")
        ran, closing = table("/usr/bin/vettore", emulator)
        problems += ran
    finally:
        call(["apt-get", "purge", "-y", "vettore"], env=env, timeout=10 * MINUTE)
    problems += left_after_purge(files)
    return problems, [f"installed and purged {len(files)} paths", *closing]


def lintian(*paths):
    said = call(["lintian", "--fail-on", "error,warning,info,pedantic", "--display-info",
                 "--pedantic", *paths], timeout=10 * MINUTE, ok=(0, 1, 2))
    # lintian's own word on being run as root is no finding.
    findings = [line for line in said.splitlines()
                if line.strip() and "running with root privileges" not in line]
    return findings


# --- The RPMs.

def rpm_query(rpm, fmt):
    return call(["rpm", "-qp", "--qf", fmt, rpm])


def rpmlint(*paths):
    said = call(["rpmlint", "-c", os.path.join(SOURCE, "packaging", "rpm", "rpmlint.toml"),
                 *paths], ok=(0, 64, 66), timeout=5 * MINUTE)
    lines = said.strip().splitlines()
    errors = [line for line in lines if re.search(r": [EW]: ", line)]
    return errors, lines[-1:]


def payload(rpm):
    """The files an RPM holds, as its cpio archive."""
    res = harness.run(["rpm2cpio", rpm], None, CAP, MINUTE, stdin=subprocess.DEVNULL,
                      tool=True)
    if res.problem or res.returncode != 0:
        raise Problem(f"rpm2cpio {rpm}: {res.problem or f'exit status {res.returncode}'}")
    return res.stdout


def rpm_extract(package, into):
    """The files of an RPM, unpacked into the folder into."""
    os.makedirs(into, exist_ok=True)
    call(["cpio", "-idm", "--quiet"], data=payload(package), cwd=into)
    return into


# --- The checks.

def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--install-here", action="store_true",
                    help="also install each Debian package on this machine with apt, try it "
                    "and purge it: this changes the machine, and needs root")
    ap.add_argument("-k", dest="select", metavar="TEXT",
                    help="run only the checks whose names hold TEXT")
    ap.add_argument("folder", help="the release, as packaging/release leaves it")
    opts = ap.parse_args()
    release = os.path.abspath(opts.folder)
    if not os.path.isfile(os.path.join(release, "SHA256SUMS")):
        sys.exit(f"packages.py: {opts.folder} holds no SHA256SUMS: no release is there")
    checks = Checks(types.SimpleNamespace(), opts.select)
    with tempfile.TemporaryDirectory(prefix="vettore-packages-") as tmp:
        Release(release, tmp, checks, opts).all()
    return checks.finish()


FAKEROOT = Need(lambda opts: None if os.geteuid() == 0 or shutil.which("fakeroot") else
                "needs root, or fakeroot to install as if it were")


class Release:
    def __init__(self, folder, tmp, checks, opts):
        self.folder, self.tmp, self.checks, self.opts = folder, tmp, checks, opts
        self.epoch = changelog_epoch()

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, name, fn, needs=()):
        self.checks.run(name, lambda: attempt(fn), needs)

    def all(self):
        """Each part of the release in turn; a part that cannot be read (a
        package missing) fails, and the others still run."""
        parts = [("the release", self.whole)]
        parts += [(f"the {arch} release archive", lambda arch=arch: self.tarball(arch))
                  for arch in PROCESSORS]
        parts += [(f"the {PROCESSORS[arch][0]} Debian package", lambda arch=arch: self.deb(arch))
                  for arch in PROCESSORS]
        parts += [("the glibc sources", self.glibc_sources),
                  ("the Debian packages as a packager makes them", self.dpkg_buildpackage)]
        parts += [(f"the {arch} RPM", lambda arch=arch: self.rpm(arch))
                  for arch in ("x86_64", "aarch64")]
        parts += [("the source RPM", self.source_rpm),
                  ("the Windows release archive", self.windows_zip),
                  ("the web release archive", self.web_zip)]
        for name, part in parts:
            try:
                part()
            except Exception as e:   # noqa: BLE001 -- one part's surprise, not the run's
                where = traceback.extract_tb(e.__traceback__)[-1]
                self.checks.check(f"{name}: its checks ran to their end",
                                  [f"stopped at {os.path.basename(where.filename)}:"
                                   f"{where.lineno}: {type(e).__name__}: {e}"])

    # The whole release.

    def glibc_names(self):
        """The files of glibc's source that the tarballs' notices name."""
        found = set()
        for arch in PROCESSORS:
            top = f"vettore-{V}-linux-{arch}"
            with tarfile.open(self.path(top + ".tar.gz")) as t:
                notices = t.extractfile(f"{top}/share/doc/vettore/THIRD-PARTY-NOTICES.txt")
                found.update(glibc_files_named(notices.read().decode()))
        return sorted(found)

    def whole(self):
        def holds():
            want = names() + self.glibc_names()
            have = sorted(os.listdir(self.folder))
            return differences(have, want), [f"{len(have)} files"]

        def sums():
            listed = [line.split("  ", 1) for line in text_of(self.path("SHA256SUMS"))
                      .splitlines()]
            problems = [f"{name}: its SHA-256 is not the one SHA256SUMS gives"
                        for digest, name in listed
                        if not os.path.isfile(self.path(name)) or sha256(self.path(name)) != digest]
            want = sorted(set(os.listdir(self.folder)) - {"SHA256SUMS"})
            if sorted(name for _, name in listed) != want:
                problems.append("SHA256SUMS does not list exactly the release's files")
            return problems

        self.run("the release holds exactly its packages, the glibc sources and SHA256SUMS",
                 holds)
        self.run("SHA256SUMS lists exactly the release's files, with their sums", sums)

    # The "any Linux" tarballs.

    def tarball(self, arch):
        top = f"vettore-{V}-linux-{arch}"
        tarball = self.path(f"{top}.tar.gz")
        where = os.path.join(self.tmp, f"tarball-{arch}")
        unpack(tarball, where)
        folder = os.path.join(where, top)
        program = os.path.join(folder, "bin", "vettore")
        emulator = PROCESSORS[arch][1]
        what = f"the {arch} release archive"
        self.run(f"{what}: exactly its files", lambda: holds_exactly(folder, TARBALL_FILES))
        self.run(f"{what}: modes 755 and 644, owned by root, at the release's time",
                 lambda: archive_modes(tarball, self.epoch))
        self.run(f"{what}: its LICENSE is the project's", lambda: [] if text_of(
            os.path.join(folder, "share/doc/vettore/LICENSE")) == text_of(
            os.path.join(SOURCE, "LICENSE")) else ["it differs from LICENSE"])
        self.run(f"{what}: a static program, stripped", lambda: stripped(program))
        self.run(f"{what}: a static program, hardened (tests/hardening.py)",
                 lambda: static_hardened(program, arch))
        self.run(f"{what}: the notices of the libraries inside its program",
                 lambda: static_notices(os.path.join(
                     folder, "share/doc/vettore/THIRD-PARTY-NOTICES.txt"), arch))
        self.run(f"{what}: README states the Linux that its program asks for",
                 lambda: kernel_floor(program, os.path.basename(tarball)), [tool("readelf")])
        if emulator:
            self.run(f"{what}: the table, under {emulator[0]} with no C library given",
                     lambda: table(program, emulator), [tool(emulator[0])])
        else:
            def alone():
                root = tempfile.mkdtemp(dir=self.tmp)
                os.makedirs(root + os.path.dirname(program))
                shutil.copy(program, root + program)
                return table(program, ["chroot", root])

            self.run(f"{what}: the table, its program alone in an empty root", alone, [AS_ROOT])

    # The Debian packages.

    def deb(self, arch):
        debarch, emulator, dynamic_emulator, _ = PROCESSORS[arch]
        deb = self.path(f"vettore_{V}-{R}_{debarch}.deb")
        static = arch == "armv6"
        what = f"the {debarch} Debian package"
        run_with = emulator if static else dynamic_emulator
        docs = ["README.md.gz", "changelog.Debian.gz", "copyright"] + \
            ["THIRD-PARTY-NOTICES.txt"] * static
        want = ["./usr/bin/vettore", "./usr/share/man/man1/vettore.1.gz",
                "./usr/share/lintian/overrides/vettore"] + \
            [f"./usr/share/doc/vettore/{d}" for d in docs]
        contents = os.path.join(self.tmp, f"deb-{debarch}")

        def files():
            return differences([p for _, p in deb_contents(deb) if not p.endswith("/")], want)

        def fields():
            problems = []
            for field, want_value in (("Package", "vettore"), ("Version", f"{V}-{R}"),
                                      ("Architecture", debarch)):
                got = deb_field(deb, field)
                if got != want_value:
                    problems.append(f"{field}: {got}, not {want_value}")
            depends = deb_field(deb, "Depends")
            if static and depends:
                problems.append(f"a static program's package depends on {depends}")
            if not static and not re.search(r"\blibc6 \(>= 2\.\d+\)", depends):
                problems.append(f"Depends: {depends!r} names no libc6")
            built = deb_field(deb, "Built-Using")
            if static and not re.fullmatch(r"gcc-\d+ \(= [^)]+\), glibc \(= [^)]+\)", built):
                problems.append(f"Built-Using: {built!r}, not the gcc and glibc sources")
            return problems, [f"Depends: {depends}"] + [f"Built-Using: {built}"] * static

        def copyright_():
            call(["dpkg-deb", "-x", deb, contents])
            text = text_of(os.path.join(contents, "usr/share/doc/vettore/copyright"))
            base = text_of(os.path.join(SOURCE, "debian", "copyright"))
            if not static:
                return [] if text == base else ["it is not debian/copyright"]
            problems = [] if text.startswith(base) else ["it does not begin with "
                                                         "debian/copyright"]
            problems += [f"it has no {p}" for p in (
                "License: LGPL-2.1+", "License: GPL-3+ with GCC-exception-3.1",
                "GCC RUNTIME LIBRARY EXCEPTION", "/usr/share/common-licenses/LGPL-2.1")
                if p not in text]
            built = dict(re.findall(r"([\w.+-]+) \(= ([^)]+)\)", deb_field(deb, "Built-Using")))
            named = glibc_files_named(text)
            if f"glibc_{built.get('glibc')}.dsc" not in named:
                problems.append(f"it names {named}, not the .dsc of the glibc that Built-Using "
                                "names")
            problems += [f"it names {n}, which the release does not hold" for n in named
                         if not os.path.isfile(self.path(n))]
            return problems, [f"names {' '.join(named)}"]

        def check(program):
            if static:
                problems, _ = static_hardened(program, arch) if os.path.isfile(os.path.join(
                    SOURCE, PROCESSORS[arch][3], "vettore")) else ([], [])
                return problems + stripped(program)
            return packed(program)[0]

        self.run(f"{what}: lintian at the pedantic level", lambda: lintian(deb),
                 [tool("lintian")])
        self.run(f"{what}: exactly its files", files, [tool("dpkg-deb")])
        self.run(f"{what}: modes 755 and 644, owned by root", lambda: deb_modes(deb),
                 [tool("dpkg-deb")])
        self.run(f"{what}: its control fields", fields, [tool("dpkg-deb")])
        self.run(f"{what}: its copyright file", copyright_, [tool("dpkg-deb")])
        if not static:
            def floor():
                where = tempfile.mkdtemp(dir=self.tmp)
                call(["dpkg-deb", "-x", deb, where])
                return glibc_floor(os.path.join(where, "usr/bin/vettore"))

            self.run(f"{what}: README states the glibc that its program asks for", floor,
                     [tool("dpkg-deb"), tool("readelf")])
        needs = [tool("dpkg"), FAKEROOT, tool("hardening-check")] + \
            ([tool(run_with[0])] if run_with else [])
        self.run(f"{what}: installed in a scratch root, tried and purged, leaving nothing",
                 lambda: deb_installed(deb, self.tmp, run_with, check), needs)
        if self.opts.install_here:
            self.run(f"{what}: installed on this machine with apt, tried and purged",
                     lambda: installed_here(deb, run_with),
                     [AS_ROOT, tool("apt-get"), tool("man")] +
                     ([tool(run_with[0])] if run_with else []))
        if not static:
            self.dbgsym(arch, deb)

    def dbgsym(self, arch, deb):
        debarch = PROCESSORS[arch][0]
        dbgsym = self.path(f"vettore-dbgsym_{V}-{R}_{debarch}.deb")
        what = f"the {debarch} -dbgsym package"

        def matches():
            where = os.path.join(self.tmp, f"dbgsym-{debarch}")
            call(["dpkg-deb", "-x", dbgsym, where])
            call(["dpkg-deb", "-x", deb, where + "-program"])
            ident = build_id(where + "-program/usr/bin/vettore")
            want = [f"usr/lib/debug/.build-id/{ident[:2]}/{ident[2:]}.debug"]
            have = [f for f in listing(where) if not f.startswith("usr/share/doc/")]
            problems = [] if have == want else [f"it holds {' '.join(have)}, not {want[0]}"]
            if not problems and ".debug_info" not in elf_sections(os.path.join(where, want[0])):
                problems.append(f"{want[0]} has no .debug_info")
            return problems, [f"build ID {ident}"]

        # With its package, which its documents' folder leads to.
        self.run(f"{what}: lintian at the pedantic level", lambda: lintian(deb, dbgsym),
                 [tool("lintian")])
        self.run(f"{what}: the debug information of the package's program", matches,
                 [tool("dpkg-deb"), tool("readelf")])

    # The sources of the GNU C Library that the static programs carry.

    def glibc_sources(self):
        for dsc in [n for n in self.glibc_names() if n.endswith(".dsc")]:
            def whole(dsc=dsc):
                text = text_of(self.path(dsc))
                version = dsc[len("glibc_"):-len(".dsc")]
                problems = []
                if not re.search(r"^Source: glibc$", text, re.M) or \
                        not re.search(rf"^Version: {re.escape(version)}$", text, re.M):
                    problems.append(f"{dsc} is not the source package glibc {version}")
                block = re.search(r"^Checksums-Sha256:\n((?: .*\n?)+)", text, re.M)
                listed = [line.split() for line in (block[1] if block else "").splitlines()]
                if not listed:
                    problems.append(f"{dsc} names no file")
                for digest, size, name in listed:
                    path = self.path(name)
                    if not os.path.isfile(path) or os.path.getsize(path) != int(size) or \
                            sha256(path) != digest:
                        problems.append(f"{name}, which {dsc} names, is not in the release "
                                        "as it names it")
                return problems, [" ".join(n for _, _, n in listed)]

            def unpacks(dsc=dsc):
                where = tempfile.mkdtemp(dir=self.tmp)
                call(["dpkg-source", "--no-copy", "-x", self.path(dsc),
                      os.path.join(where, "glibc")], timeout=10 * MINUTE)
                return [] if os.path.isdir(os.path.join(where, "glibc", "debian")) else [
                    "it unpacked no debian/ folder"]

            self.run(f"the glibc sources: {dsc} and every file it names", whole)
            self.run(f"the glibc sources: {dsc} unpacks (dpkg-source -x)", unpacks,
                     [tool("dpkg-source")])

    # The Debian packages as a packager makes them.

    def dpkg_buildpackage(self):
        def source_package():
            # As a Debian maintainer makes it, the source release its orig
            # tarball.
            where = os.path.join(self.tmp, "source-package")
            os.makedirs(where)
            orig = os.path.join(where, f"vettore_{V}.orig.tar.gz")
            shutil.copyfile(self.path(f"vettore-{V}.tar.gz"), orig)
            unpack(orig, where)
            call(["dpkg-source", "-b", f"vettore-{V}"], cwd=where)
            return lintian(os.path.join(where, f"vettore_{V}-{R}.dsc"))

        def cleaned():
            # As a maintainer builds twice in one tree: the binary packages,
            # debian/rules clean, then the source package, which dpkg-source
            # makes only of a tree that is as it was unpacked. Python writes
            # its byte-code where nothing says otherwise, as on a
            # maintainer's machine.
            where = os.path.join(self.tmp, "cleaned")
            fresh = os.path.join(self.tmp, "unpacked")
            for folder in (where, fresh):
                os.makedirs(folder)
                unpack(self.path(f"vettore-{V}.tar.gz"), folder)
            shutil.copyfile(self.path(f"vettore-{V}.tar.gz"),
                            os.path.join(where, f"vettore_{V}.orig.tar.gz"))
            tree = os.path.join(where, f"vettore-{V}")
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("DEB_", "DPKG_")) and k != "PYTHONDONTWRITEBYTECODE"}
            env["DEB_BUILD_OPTIONS"] = "nocheck"
            call(["dpkg-buildpackage", "-us", "-uc", "-b"], cwd=tree, env=env,
                 timeout=30 * MINUTE)
            call(["debian/rules", "clean"], cwd=tree, env=env)
            call(["dpkg-buildpackage", "-us", "-uc", "-S"], cwd=tree, env=env)
            said = call(["diff", "-r", os.path.join(fresh, f"vettore-{V}"), tree], ok=(0, 1))
            # debian/files is dpkg-buildpackage's own list of what it made,
            # which the source build writes too, and the next clean removes.
            return [f"the tree is not as unpacked: {line}" for line in said.splitlines()
                    if line != f"Only in {tree}/debian: files"]

        self.run("the Debian source package of the source release: lintian at the pedantic "
                 "level", source_package, [tool("dpkg-source"), tool("lintian")])
        self.run("dpkg-buildpackage -b, debian/rules clean and dpkg-buildpackage -S leave the "
                 "unpacked source release as it was", cleaned,
                 [tool("dpkg-buildpackage"), tool("diff")])
        native = call(["dpkg", "--print-architecture"]).strip()
        for debarch in ("amd64", "arm64"):
            cross = [] if debarch == native else ["-a", debarch]

            def again(debarch=debarch, cross=cross):
                # A folder of another name and length than the release's (a
                # blank in it would break dpkg-buildflags' map of the folder).
                where = os.path.join(self.tmp, f"packager-{debarch}")
                os.makedirs(where)
                unpack(self.path(f"vettore-{V}.tar.gz"), where)
                # The release ran the tests of dh_auto_test; they change no byte.
                env = {k: v for k, v in os.environ.items()
                       if not k.startswith(("DEB_", "DPKG_", "SOURCE_DATE_EPOCH"))}
                env["DEB_BUILD_OPTIONS"] = "nocheck"
                call(["dpkg-buildpackage", "-us", "-uc", "-b", *cross],
                     cwd=os.path.join(where, f"vettore-{V}"), env=env, timeout=30 * MINUTE)
                problems = []
                for name in (f"vettore_{V}-{R}_{debarch}.deb",
                             f"vettore-dbgsym_{V}-{R}_{debarch}.deb"):
                    problems += same_bytes(os.path.join(where, name), self.path(name))
                problems += lintian(os.path.join(where, f"vettore_{V}-{R}_{debarch}.changes"))
                return problems

            self.run(" ".join(["dpkg-buildpackage -us -uc -b", *cross, "in the unpacked "
                               "source release gives the released packages; lintian is "
                               "clean on them"]), again,
                     [tool("dpkg-buildpackage"), tool("lintian")])

    # The RPMs.

    def rpm(self, arch):
        rpm = self.path(f"vettore-{V}-{R}.{arch}.rpm")
        debuginfo = self.path(f"vettore-debuginfo-{V}-{R}.{arch}.rpm")
        debugsource = self.path(f"vettore-debugsource-{V}-{R}.{arch}.rpm")
        emulator = PROCESSORS[arch][2]
        what = f"the {arch} RPM"
        want = ["/usr/bin/vettore", "/usr/lib/.build-id", "/usr/lib/.build-id/XX",
                "/usr/lib/.build-id/XX/ID", "/usr/share/doc/vettore",
                "/usr/share/doc/vettore/README.md", "/usr/share/licenses/vettore",
                "/usr/share/licenses/vettore/LICENSE", "/usr/share/man/man1/vettore.1.gz"]
        unpacked = os.path.join(self.tmp, f"rpm-{arch}")

        def files():
            have = rpm_query(rpm, "[%{FILENAMES}\n]").split()
            ident = build_id(rpm_extract(rpm, unpacked) + "/usr/bin/vettore")
            wanted = [w.replace("XX", ident[:2]).replace("ID", ident[2:]) for w in want]
            problems = [] if have == wanted else [f"it holds {' '.join(have)}"]
            flags = rpm_query(rpm, "[%{FILEFLAGS:fflags} %{FILENAMES}\n]")
            if "l /usr/share/licenses/vettore/LICENSE" not in flags.splitlines():
                problems.append("it has no %license LICENSE")
            if rpm_query(rpm, "%{PREFIXES}").strip() not in ("", "(none)"):
                problems.append("it is relocatable")
            modes = rpm_query(rpm, "[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} "
                                   "%{FILENAMES}\n]").splitlines()
            for line in modes:
                mode, owner, name = line.split()
                kind = mode[0]
                want_mode = {"d": "drwxr-xr-x", "l": "lrwxrwxrwx"}.get(
                    kind, "-rwxr-xr-x" if name == "/usr/bin/vettore" else "-rw-r--r--")
                if owner != "root:root":
                    problems.append(f"{name} is owned by {owner}")
                if mode != want_mode:
                    problems.append(f"{name}: {mode}, not {want_mode}")
            return problems, [rpm_query(rpm, "Requires: [%{REQUIRES} ]")]

        def debug():
            info = rpm_extract(debuginfo, unpacked + "-debuginfo")
            source = rpm_extract(debugsource, unpacked + "-debugsource")
            program = rpm_extract(rpm, unpacked) + "/usr/bin/vettore"
            ident = build_id(program)
            debug_file = f"usr/lib/debug/usr/bin/vettore-{V}-{R}.{arch}.debug"
            problems = []
            if not os.path.isfile(os.path.join(info, debug_file)):
                return [f"{os.path.basename(debuginfo)} has no /{debug_file}"]
            if build_id(os.path.join(info, debug_file)) != ident:
                problems.append(f"/{debug_file} has another build ID than the program's")
            link = f"usr/lib/debug/.build-id/{ident[:2]}/{ident[2:]}.debug"
            if os.path.realpath(os.path.join(info, link)) != os.path.realpath(
                    os.path.join(info, debug_file)):
                problems.append(f"/{link} does not lead to /{debug_file}")
            name, crc = debuglink(program)
            if name != os.path.basename(debug_file) or crc != crc32(os.path.join(info,
                                                                                 debug_file)):
                problems.append(f"the program's .gnu_debuglink names {name} with a CRC that "
                                "is not the .debug file's")
            if ".debug_info" not in elf_sections(os.path.join(info, debug_file)):
                problems.append(f"/{debug_file} has no .debug_info")
            main = os.path.join(source, f"usr/src/debug/vettore-{V}-{R}.{arch}/main.cpp")
            if not os.path.isfile(main) or text_of(main) != text_of(os.path.join(SOURCE,
                                                                                   "main.cpp")):
                problems.append(f"{os.path.basename(debugsource)} does not hold main.cpp")
            return problems, [f"build ID {ident}"]

        def installed():
            root = tempfile.mkdtemp(dir=self.tmp)
            as_root = [] if os.geteuid() == 0 else ["fakeroot"]
            base = as_root + ["rpm", "--root", root, "--dbpath", "/var/lib/rpm"]
            call(base + ["--initdb"])
            call(base + ["--nodeps", "--ignorearch", "-i", rpm])
            files = rpm_query(rpm, "[%{FILENAMES}\n]").split()
            problems = [f"{f} was not installed" for f in files if not os.path.lexists(root + f)]
            problems += packed(root + "/usr/bin/vettore")[0]
            ran, closing = table(root + "/usr/bin/vettore", emulator)
            call(base + ["-e", "vettore"])
            problems += ran + [f"{f} is left after the RPM was removed" for f in files
                               if os.path.lexists(root + f)]
            return problems, closing

        self.run(f"{what}: rpmlint", lambda: rpmlint(rpm), [tool("rpmlint")])
        self.run(f"{what}: README states the glibc that its program asks for",
                 lambda: glibc_floor(rpm_extract(rpm, tempfile.mkdtemp(dir=self.tmp)) +
                                     "/usr/bin/vettore"),
                 [tool("rpm2cpio"), tool("cpio"), tool("readelf")])
        self.run(f"{what}: exactly its files, modes and owners, %license, not relocatable",
                 files, [tool("rpm"), tool("rpm2cpio"), tool("cpio")])
        self.run(f"{what}: its -debuginfo and -debugsource RPMs belong to its program",
                 debug, [tool("rpm2cpio"), tool("cpio"), tool("objcopy")])
        self.run(f"{what}: installed into a scratch root, tried and removed, leaving nothing",
                 installed, [tool("rpm"), FAKEROOT, tool("hardening-check")] +
                 ([tool(emulator[0])] if emulator else []))

    def source_rpm(self):
        srpm = self.path(f"vettore-{V}-{R}.src.rpm")
        recipe = os.path.join(SOURCE, "vettore.spec")
        what = "the source RPM"

        def holds():
            held = sorted(rpm_query(srpm, "[%{FILENAMES}\n]").split())
            if held != [f"vettore-{V}.tar.gz", "vettore.spec"]:
                return [f"it holds {' '.join(held)}"]
            where = rpm_extract(srpm, os.path.join(self.tmp, "srpm"))
            problems = [] if text_of(os.path.join(where, "vettore.spec")) == text_of(recipe) \
                else ["its vettore.spec is not the source's"]
            problems += same_bytes(os.path.join(where, f"vettore-{V}.tar.gz"),
                                   self.path(f"vettore-{V}.tar.gz"))
            return problems

        def guidelines():
            """What Fedora's guidelines ask of the spec file the source RPM
            holds: the CMake macros, the licence as %license, the suite in
            %check; no Group, no %defattr, no stripping of its own and none
            of the distribution's macros set."""
            text = text_of(os.path.join(rpm_extract(srpm, os.path.join(self.tmp, "recipe")),
                                        "vettore.spec"))
            problems = [f"it has no {p}" for p in (
                r"^%license LICENSE$", r"^%cmake\b", r"^%cmake_build$", r"^%cmake_install\b",
                r"^%check$", r"^%ctest$", r"^BuildRequires:\s+cmake\b",
                r"^BuildRequires:\s+gcc-c\+\+$") if not re.search(p, text, re.M)]
            found = (re.search(rf"^.*(?:{p}).*$", text, re.M) for p in (
                r"^Group:", r"^%defattr", r"--strip\b", r"^%(?:global|define)\s+(?:debug_package|"
                r"__os_install_post|_build_id_links|_buildhost|_binary_payload|"
                r"_source_payload|source_date_epoch_from_changelog|"
                r"use_source_date_epoch_as_buildtime|clamp_mtime_to_source_date_epoch)\b"))
            problems += [f"it has {m[0]!r}" for m in found if m]
            return problems

        def lint_recipe():
            errors, closing = rpmlint(recipe)
            # rpmlint counts the packages it checked, then the spec files.
            if not re.search(r"\b0 packages and 1 \w+ checked", closing[0] if closing else ""):
                errors.append(f"rpmlint did not check the spec file: {closing}")
            return errors, closing

        def rebuilt(target, how):
            home = tempfile.mkdtemp(dir=self.tmp)
            rpmbuild = rpm_command("rpmbuild", home,
                                   os.path.join(SOURCE, "packaging", "rpm", "macros"))
            nodeps = [] if rpm_knows_packages() else ["--nodeps"]
            top = os.path.join(home, "top")
            env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
            env["HOME"] = home
            given = ["--rebuild", srpm] if how == "rebuild" else \
                ["-tb", self.path(f"vettore-{V}.tar.gz")]
            # The release ran the tests of %check; they change no byte.
            call(rpmbuild + nodeps + ["--nocheck", "--define", f"_topdir {top}", "--target",
                                      target, *given], env=env, timeout=30 * MINUTE)
            problems = []
            for name in ("vettore", "vettore-debuginfo", "vettore-debugsource"):
                rpm = f"{name}-{V}-{R}.{target}.rpm"
                made = os.path.join(top, "RPMS", target, rpm)
                if how == "rebuild":
                    problems += same_bytes(made, self.path(rpm))
                elif not os.path.isfile(made):
                    problems.append(f"it made no {rpm}")
                elif payload(made) != payload(self.path(rpm)):
                    problems.append(f"the files of {rpm} are not the released one's")
            return problems

        self.run(f"{what}: rpmlint", lambda: rpmlint(srpm), [tool("rpmlint")])
        self.run("vettore.spec: rpmlint checks it as a spec file", lint_recipe, [tool("rpmlint")])
        self.run(f"{what}: its spec file is what Fedora's guidelines ask", guidelines,
                 [tool("rpm2cpio"), tool("cpio")])
        self.run(f"{what}: exactly vettore.spec and the source release",
                 holds, [tool("rpm2cpio"), tool("cpio")])
        for target in ("x86_64", "aarch64"):
            self.run(f"{what}: rpmbuild --rebuild --target {target} with packaging/rpm/macros "
                     "gives the released RPMs", lambda target=target: rebuilt(target, "rebuild"),
                     [tool("rpmbuild")])
        # Without a source RPM of its own, rpm writes another header.
        self.run("rpmbuild -tb of the source release with packaging/rpm/macros gives the "
                 "files of the released x86_64 RPMs", lambda: rebuilt("x86_64", "tb"),
                 [tool("rpmbuild"), tool("rpm2cpio")])

    # Windows and the page.

    def windows_zip(self):
        top = f"vettore-{V}-windows-x86_64"
        zipped = self.path(top + ".zip")
        unpack(zipped, self.tmp)
        folder = os.path.join(self.tmp, top)
        exe = os.path.join(folder, "vettore.exe")
        what = "the Windows release archive"
        texts = ["README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]

        def readme():
            text = text_of(os.path.join(folder, "README.txt"))
            return [f"README.txt does not name {p}" for p in
                    ("vettore.exe < answers.txt", "THIRD-PARTY-NOTICES.txt") if p not in text]

        def notices():
            text = text_of(os.path.join(folder, "THIRD-PARTY-NOTICES.txt")).replace("\r", "")
            problems = [f"it has no {p}" for p in (
                "GCC RUNTIME LIBRARY EXCEPTION", "License: ZPL-2.1", "Lucent Technologies",
                "winpthreads", "Lockless Inc.", r"^1\. GCC [0-9]+\.[0-9]+",
                r"^2\. mingw-w64 [0-9]+\.[0-9]+") if not re.search(p, text, re.M)]
            public = re.search(r"^   public-domain, for .*?(?=^   [A-Za-z])", text, re.M | re.S)
            if not public or "crt2.o" not in public[0]:
                problems.append("it does not give crt2.o as public domain")
            if re.search("/usr/|libgfortran|libgnat", text):
                problems.append("it names a path of the build machine, or a runtime not linked "
                                "in")
            return problems

        def stripped_exe():
            said = call([MINGW_OBJDUMP, "-t", exe])
            return [] if "no symbols" in said else ["vettore.exe is not stripped"]

        def under_wine(group_name):
            prefix = os.path.join(SOURCE, "build-windows", "wine")
            if not os.path.isdir(prefix):
                prefix = os.path.join(self.tmp, "wine")
            env = {**os.environ, "WINEDEBUG": "-all,err+all", "WINEPREFIX": prefix}
            wine = ["setarch", "-R", "/usr/lib/wine/wine64"]
            call(["sh", os.path.join(HERE, "wine-start"), "/usr/lib/wine/wineserver", *wine],
                 env=env, timeout=6 * MINUTE)
            try:
                return group([sys.executable, os.path.join(HERE, "run.py"), "--exe", exe,
                              "--emulator", shlex.join(wine), "--crlf", group_name], env=env)
            finally:
                call(["sh", os.path.join(HERE, "wine-stop"), "/usr/lib/wine/wineserver"],
                     env=env)

        wine = [Need(lambda opts: None if os.access("/usr/lib/wine/wine64", os.X_OK) else
                     "needs Wine (Debian's wine64)"), tool("setarch")]
        self.run(f"{what}: exactly its files",
                 lambda: holds_exactly(folder, ["vettore.exe", *texts]))
        self.run(f"{what}: modes 755 and 644", lambda: archive_modes(zipped, None))
        for name in texts:
            self.run(f"{what}: {name} is ASCII with CR LF line ends",
                     lambda name=name: windows_text(os.path.join(folder, name)))
        self.run(f"{what}: README.txt is the README for Windows", readme)
        self.run(f"{what}: the notices of the libraries inside vettore.exe", notices)
        with self.checks.requiring(tool(MINGW_OBJDUMP, "from Debian's binutils-mingw-w64")):
            self.run(f"{what}: vettore.exe keeps ASLR, DEP and high-entropy addresses",
                     lambda: windows_flags(exe))
            self.run(f"{what}: vettore.exe needs no DLL beyond Windows' own",
                     lambda: windows_dlls(exe))
            self.run(f"{what}: vettore.exe is stripped", stripped_exe)
        for group_name in ("table", "version"):
            self.run(f"{what}: the {group_name} group under Wine",
                     lambda group_name=group_name: under_wine(group_name), wine)

    def web_zip(self):
        top = f"vettore-{V}-web"
        zipped = self.path(top + ".zip")
        unpack(zipped, self.tmp)
        folder = os.path.join(self.tmp, top)
        what = "the web release archive"

        def texts():
            problems = [] if text_of(os.path.join(folder, "LICENSE.txt")) == text_of(
                os.path.join(SOURCE, "LICENSE")) else ["LICENSE.txt is not the project's"]
            if "open index.html" not in " ".join(text_of(os.path.join(folder,
                                                                      "README.txt")).split()):
                problems.append("README.txt does not tell how to open the page")
            notices = text_of(os.path.join(folder, "THIRD-PARTY-NOTICES.txt"))
            problems += [f"the notices have no {p}" for p in (
                r"^1\. emscripten [0-9]+\.[0-9]+", "system/lib/libc/musl", "system/lib/libcxx",
                "the JavaScript runtime") if not re.search(p, notices, re.M)]
            return problems

        def browser(firefox):
            env = {**os.environ}
            if firefox:
                env["VETTORE_FIREFOX"] = "/usr/bin/firefox-esr"
            return group([sys.executable, os.path.join(HERE, "run.py"), "--exe",
                          os.path.join(folder, "vettore.js"), "--page", folder, "browser"],
                         env=env)

        self.run(f"{what}: exactly its files", lambda: holds_exactly(
            folder, ["index.html", "pagina.css", "pagina.js", "vettore.js", "manifest.json",
                     "servizio.js", "icona.svg", "icona-192.png", "icona-512.png", "README.txt",
                     "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"]))
        self.run(f"{what}: modes 755 and 644", lambda: archive_modes(zipped, None))
        self.run(f"{what}: its licence, README and notices", texts)
        self.run(f"{what}: the page opened from its folder in headless Chromium",
                 lambda: browser(False), [tool("chromium")])
        self.run(f"{what}: the page opened from its folder in Firefox, through WebDriver BiDi",
                 lambda: browser(True), [Need(lambda opts: None if os.access(
                     "/usr/bin/firefox-esr", os.X_OK) else "needs Debian's firefox-esr")])


if __name__ == "__main__":
    sys.exit(main())
