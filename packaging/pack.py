#!/usr/bin/env python3
"""Packs a staged install into a release archive that is the same, byte for
byte, whoever makes it, wherever and whenever.

    pack.py (--tar-gz | --zip) --mtime EPOCH --top NAME STAGE ARCHIVE
    pack.py --deb PACKAGE

Every file and folder under STAGE goes in under the folder NAME, in the
order of their names, owned by root, with the mode 755 for folders and for
files that are executable, 644 for the rest, and EPOCH (seconds since 1970,
in UTC) as the time of each. The gzip header holds no name and no time.

With --deb, the members of a Debian package that cpack has made get the
mode 644 and the owner root in its ar headers, as dpkg-deb gives them:
cpack takes their modes from the files it wrote, that is from the umask.
"""

import argparse
import gzip
import io
import os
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
    with open(archive, "wb") as out, \
            gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=out, mtime=0) as gz:
        gz.write(raw.getvalue())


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


def fix_deb(package):
    """Rewrites the owner and mode of each member in the ar headers."""
    with open(package, "r+b") as f:
        data = bytearray(f.read())
        if data[:8] != b"!<arch>\n":
            sys.exit(f"pack.py: {package} is not an ar archive")
        at = 8
        while at < len(data):
            header = data[at:at + 60]
            if len(header) != 60 or header[58:60] != b"`\n":
                sys.exit(f"pack.py: {package}: a broken ar header at byte {at}")
            size = int(header[48:58])
            data[at + 28:at + 48] = b"0".ljust(6) + b"0".ljust(6) + b"100644".ljust(8)
            at += 60 + size + size % 2
        f.seek(0)
        f.write(data)


def main():
    if sys.argv[1:2] == ["--deb"] and len(sys.argv) == 3:
        fix_deb(sys.argv[2])
        return 0
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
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
