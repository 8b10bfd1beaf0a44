"""The Windows program's version resource, read back from the built .exe:
what Explorer shows under Properties, Details.

The PE file is parsed here, with no tool of Windows: the resource section's
tree gives the version resource (type 16), a tree of blocks, each a length,
a value's length, a type, a UTF-16 key and a value, then its children.
"""

import functools
import struct

from checks import Need
from project import project_version

RT_VERSION = 16


def version_resource(data):
    """The bytes of the first version resource of the PE image data."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    sections, optional = struct.unpack_from("<H12xH", data, pe + 6)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    directories = opt + (112 if magic == 0x20B else 96)
    rsrc_rva, rsrc_size = struct.unpack_from("<II", data, directories + 2 * 8)
    if not rsrc_size:
        raise ValueError("the program has no resources")
    table = opt + optional

    def offset(rva):
        for k in range(sections):
            size, address, _, raw = struct.unpack_from("<IIII", data, table + 40 * k + 8)
            if address <= rva < address + size:
                return rva - address + raw
        raise ValueError(f"no section holds the address {rva:#x}")

    base = offset(rsrc_rva)

    def entries(at):
        named, ids = struct.unpack_from("<HH", data, at + 12)
        for k in range(named + ids):
            name, target = struct.unpack_from("<II", data, at + 16 + 8 * k)
            yield name, target

    def first_leaf(target):
        while target & 0x80000000:
            target = next(entries(base + (target & 0x7FFFFFFF)))[1]
        rva, size = struct.unpack_from("<II", data, base + target)
        return data[offset(rva):offset(rva) + size]

    for name, target in entries(base):
        if name == RT_VERSION:
            return first_leaf(target)
    raise ValueError("the program has no version resource")


def blocks(data, at, end):
    """The blocks from at to end: (key, value bytes, whether the value is
    text, children)."""
    while at + 6 <= end:
        length, value_length, text = struct.unpack_from("<HHH", data, at)
        if length == 0:
            break
        stop = at + length
        key_end = at + 6
        while data[key_end:key_end + 2] != b"\0\0":
            key_end += 2
        key = data[at + 6:key_end].decode("utf-16-le")
        value_at = (key_end + 2 + 3) & ~3
        size = value_length * 2 if text else value_length
        value = data[value_at:value_at + size]
        children_at = (value_at + size + 3) & ~3
        yield key, value, text, list(blocks(data, children_at, stop))
        at = (stop + 3) & ~3


def read_version(path):
    """(file version numbers, product version numbers, strings) of the
    program at path."""
    with open(path, "rb") as f:
        data = f.read()
    resource = version_resource(data)
    top = next(blocks(resource, 0, len(resource)))
    key, fixed, _, children = top
    if key != "VS_VERSION_INFO" or len(fixed) < 52:
        raise ValueError(f"the version resource begins {key!r}")
    signature, _, fms, fls, pms, pls = struct.unpack_from("<6I", fixed)
    if signature != 0xFEEF04BD:
        raise ValueError("the fixed version information has no signature")
    strings = {}
    for name, _, _, tables in children:
        if name == "StringFileInfo":
            for _, _, _, entries in tables:
                for k, value, _, _ in entries:
                    strings[k] = value.decode("utf-16-le").rstrip("\0")

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)

    return numbers(fms, fls), numbers(pms, pls), strings


def group_version(cmd, opts, checks):
    version = project_version()
    want = tuple(int(x) for x in (version.split(".") + ["0"] * 4)[:4])

    @functools.lru_cache(maxsize=None)
    def read():
        # A resource that cannot be read fails each check, saying why.
        return read_version(cmd[-1])

    def numbers():
        file_version, product_version, _ = read()
        return [f"{what} {got}, wanted {want}" for what, got in
                (("file version", file_version), ("product version", product_version))
                if got != want]

    def texts():
        strings = read()[2]
        expected = {
            "FileVersion": version,
            "ProductVersion": version,
            "ProductName": "vettore",
            "OriginalFilename": "vettore.exe",
        }
        return [f"{k} is {strings.get(k)!r}, wanted {v!r}" for k, v in expected.items()
                if strings.get(k) != v]

    def about():
        strings = read()[2]
        copyright_ = strings.get("LegalCopyright", "")
        return [p for p, bad in [
            (f"FileDescription is {strings.get('FileDescription')!r}",
             not strings.get("FileDescription")),
            (f"LegalCopyright is {copyright_!r}",
             "the vettore authors" not in copyright_ or "MIT" not in copyright_)] if bad]

    windows = Need(lambda opts: None if opts.wine else
                   "the version resource is the Windows program's")
    with checks.requiring(windows):
        for name, fn in [(f"the version numbers are {version}", numbers),
                         ("the version strings", texts),
                         ("a description, and a copyright that names the authors and the "
                          "licence", about)]:
            checks.run(name, fn)

