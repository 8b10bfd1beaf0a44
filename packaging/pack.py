#!/usr/bin/env python3
"""Packs a staged install into a release archive that is the same, byte for
byte, whoever makes it, wherever and whenever.

    pack.py (--tar-gz | --zip) --mtime EPOCH --top NAME STAGE ARCHIVE
    pack.py --deb PACKAGE --built-using FILE
    pack.py --rpm-changelog CHANGELOG

Every file and folder under STAGE goes in under the folder NAME, in the
order of their names, owned by root, with the mode 755 for folders and for
files that are executable, 644 for the rest, and EPOCH (seconds since 1970,
in UTC) as the time of each. The gzip header holds no name and no time.

With --deb, the members of a Debian package that cpack has made (the
armhf one) get the mode 644 and the owner root in its ar headers, as
dpkg-deb gives them: cpack takes their modes from the files it wrote, that
is from the umask. Its Installed-Size is made what dpkg-gencontrol
computes, from the sizes of the files the package installs: cpack adds up
the space they and their folders take on the disk of whoever packs, which
differs from one filesystem to the next. Its control file gets the
Built-Using field that FILE holds, where dpkg-gencontrol puts it, which
cpack has no setting for.

With --rpm-changelog, the entries of a Debian changelog are printed as the
body of an RPM %changelog, newest first, as vettore.spec must hold them:
both packages tell the same history.

As a module, it also gives what packaging/release and the tests both
need: the SHA-256 of a file, rpm's tools as the release runs them, and the
version of the GNU C Library that the static programs carry.
"""

import argparse
import email.utils
import gzip
import hashlib
import io
import math
import os
import re
import subprocess
import sys
import tarfile
import time
import zipfile


def entries(stage, top):
    """(name in the archive, path on disk, mode, is a folder), sorted by name."""
    found = [(top, stage, 0o755, True)]
    for folder, dirs, files in os.walk(stage):
        dirs.sort()
        rel = os.path.relpath(folder, stage)
        base = top if rel == "." else f"{top}/{rel.replace(os.sep, '/')}"
        # os.walk does not follow a linked folder: it would go in empty.
        for name in dirs + files:
            if os.path.islink(os.path.join(folder, name)):
                sys.exit(f"pack.py: {os.path.join(folder, name)} is a symbolic link; "
                         "the archives hold none")
        for d in dirs:
            found.append((f"{base}/{d}", os.path.join(folder, d), 0o755, True))
        for f in sorted(files):
            path = os.path.join(folder, f)
            mode = 0o755 if os.stat(path).st_mode & 0o111 else 0o644
            found.append((f"{base}/{f}", path, mode, False))
    return sorted(found)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def tar_gz(items, mtime, archive):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, path, mode, folder in items:
            info = tarfile.TarInfo(name)
            info.mtime, info.mode = mtime, mode
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            if folder:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                data = read(path)
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    with open(archive, "wb") as out:
        out.write(gzip_bytes(raw.getvalue()))


def zip_(items, mtime, archive):
    stamp = time.gmtime(max(mtime, 315532800))[:6]   # a zip's times begin in 1980
    with zipfile.ZipFile(archive, "w") as z:
        for name, path, mode, folder in items:
            info = zipfile.ZipInfo(name + "/" if folder else name, stamp)
            info.create_system = 3      # Unix, so that the modes below count
            info.external_attr = ((0o040000 if folder else 0o100000) | mode) << 16
            if folder:
                info.external_attr |= 0x10  # and a folder for MS-DOS too
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, read(path), compresslevel=9)


def gzip_bytes(data):
    """data gzipped with the best compression, no name and no time."""
    out = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as gz:
        gz.write(data)
    return out.getvalue()


def ar_members(data, package):
    """(header, body) of each member of the ar archive data."""
    if data[:8] != b"!<arch>\n":
        sys.exit(f"pack.py: {package} is not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        if len(header) != 60 or header[58:60] != b"`\n":
            sys.exit(f"pack.py: {package}: a broken ar header at byte {at}")
        size = int(header[48:58])
        members.append((bytearray(header), data[at + 60:at + 60 + size]))
        at += 60 + size + size % 2
    return members


def installed_size(data_tar):
    """Installed-Size as dpkg-gencontrol computes it: each file in KiB,
    rounded up, a hard link once, and one for each folder (the top one
    included) and other object."""
    size = 1
    with tarfile.open(fileobj=io.BytesIO(data_tar)) as tar:
        for m in tar.getmembers():
            if m.name in (".", "./"):
                continue
            if m.isreg():
                size += math.ceil(m.size / 1024)
            elif m.issym():
                size += math.ceil(len(m.linkname.encode()) / 1024)
            elif not m.islnk():
                size += 1
    return size


def with_fields(control_tar, size, built_using):
    """The control archive again, its control file giving size, and
    built_using in a Built-Using field before Section, as dpkg-gencontrol
    orders the fields."""
    out = io.BytesIO()
    with tarfile.open(fileobj=io.BytesIO(control_tar)) as old, \
            tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as new:
        for m in old.getmembers():
            body = old.extractfile(m).read() if m.isreg() else None
            if m.name in ("./control", "control"):
                body, n = re.subn(rb"(?m)^Installed-Size: \d+$",
                                  f"Installed-Size: {size}".encode(), body)
                body, k = re.subn(rb"(?m)^(?=Section: )",
                                  f"Built-Using: {built_using}\n".encode(), body)
                if n != 1 or k != 1:
                    sys.exit("pack.py: the control file has no Installed-Size or no Section")
                m.size = len(body)
            new.addfile(m, io.BytesIO(body) if body is not None else None)
    return out.getvalue()


def fix_deb(package, built_using):
    """Rewrites the owner and mode of each member in the ar headers, and
    the Installed-Size and Built-Using of the control file."""
    with open(package, "rb") as f:
        members = ar_members(f.read(), package)
    bodies = {bytes(h[:16]).decode().strip().rstrip("/"): b for h, b in members}
    if "control.tar.gz" not in bodies or "data.tar.gz" not in bodies:
        sys.exit(f"pack.py: {package} has no control.tar.gz or data.tar.gz, as cpack makes "
                 f"them: it has {', '.join(bodies)}")
    size = installed_size(gzip.decompress(bodies["data.tar.gz"]))
    control = gzip_bytes(with_fields(gzip.decompress(bodies["control.tar.gz"]), size,
                                     built_using))
    out = bytearray(b"!<arch>\n")
    for header, body in members:
        if bytes(header[:16]).decode().strip().rstrip("/") == "control.tar.gz":
            body = control
            header[48:58] = str(len(body)).encode().ljust(10)
        header[28:48] = b"0".ljust(6) + b"0".ljust(6) + b"100644".ljust(8)
        out += header + body + (b"\n" if len(body) % 2 else b"")
    with open(package, "wb") as f:
        f.write(out)


def changelog_entries(path):
    """(version, body, who, when) of each entry of the Debian changelog at
    path, the latest first."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    entries = re.findall(r"^\S+ \(([^)]+)\)[^\n]*\n(.*?)^ -- (.+?)  (.+?)$", text, re.M | re.S)
    if not entries:
        sys.exit(f"pack.py: {path} holds no changelog entry")
    return entries


def rpm_changelog(path):
    """The Debian changelog at path as the body of an RPM %changelog."""
    out = []
    for version, body, who, when in changelog_entries(path):
        day = email.utils.parsedate_to_datetime(when).strftime("%a %b %d %Y")
        out.append(f"* {day} {who} - {version}")
        for line in body.strip("\n").split("\n"):
            line = line.strip()
            if line.startswith("* "):
                out.append("- " + line[2:])
            elif line:
                out.append("  " + line)
        out.append("")
    return "\n".join(out).rstrip("\n") + "\n"


def glibc_pin():
    """The Debian version of the GNU C Library that the static programs
    carry, as packaging/glibc-version pins it."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "glibc-version")
    with open(path, encoding="utf-8") as f:
        found = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    if len(found) != 1 or not re.fullmatch(r"[0-9][\w.+~:-]*", found[0]):
        raise ValueError(f"{path} gives {found}, not one Debian version")
    return found[0]


def sha256(path):
    """The SHA-256 of the file at path, as sha256sum gives it."""
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def rpm_command(tool, home, macros):
    """rpm's tool (rpmbuild) with rpm's own configuration alone, then the
    macros file, and home as its HOME: nothing of the builder's, neither
    /etc/rpm nor ~/.rpmmacros, changes a package. ValueError where rpm
    gives no macro path."""
    shown = subprocess.run(["rpm", "--showrc"], stdout=subprocess.PIPE, text=True,
                           env={**os.environ, "HOME": home}).stdout
    m = re.search(r"^Macro path: (.*)$", shown, re.M)
    if not m:
        raise ValueError("rpm --showrc gives no macro path")
    own = [p for p in m[1].split(":") if not p.startswith(("/etc/", "~"))]
    return [tool, "--macros=" + ":".join(own + [macros]), "--rcfile=/usr/lib/rpm/rpmrc"]


def rpm_knows_packages(env=None):
    """Whether rpm's database holds the system's packages, as on Fedora; on
    Debian it holds none, and its own rpm says so for gcc."""
    return subprocess.run(["rpm", "-q", "--whatprovides", "gcc-c++"], env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def main():
    if sys.argv[1:2] == ["--deb"] and sys.argv[3:4] == ["--built-using"] and len(sys.argv) == 5:
        with open(sys.argv[4], encoding="utf-8") as f:
            fix_deb(sys.argv[2], f.read().strip())
        return 0
    if sys.argv[1:2] == ["--rpm-changelog"] and len(sys.argv) == 3:
        sys.stdout.write(rpm_changelog(sys.argv[2]))
        return 0
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    kind = ap.add_mutually_exclusive_group(required=True)
    kind.add_argument("--tar-gz", action="store_true")
    kind.add_argument("--zip", action="store_true")
    ap.add_argument("--mtime", type=int, required=True)
    ap.add_argument("--top", required=True)
    ap.add_argument("stage")
    ap.add_argument("archive")
    opts = ap.parse_args()
    items = entries(opts.stage, opts.top)
    (tar_gz if opts.tar_gz else zip_)(items, opts.mtime, opts.archive)
    return 0


if __name__ == "__main__":
    sys.exit(main())
