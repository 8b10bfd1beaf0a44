#!/usr/bin/env python3
"""Writes the notices of what a statically linked vettore.exe carries.

    notices.py --map MAP --version VERSION OUT

MAP is the linker's map of the build that is packed. Every library or
object the link took code from must belong to a component below; each
component's licence texts are taken from the copyright file of the Debian
package that installed that library (dpkg-query -S), never kept here, so
that a change in the toolchain or in what is linked changes the notices.
OUT is ASCII with CR LF line ends. Exits 1, writing nothing, if a linked
library belongs to no known component, or a text cannot be found.
"""

import argparse
import functools
import os
import re
import subprocess
import sys

# The members of libmingwex.a that come from David M. Gay's gdtoa, and the
# printf of mingw-w64 built on it.
GDTOA = {"arithchk", "dmisc", "dtoa", "g__fmt", "g_dfmt", "g_ffmt", "g_xfmt", "gdtoa",
         "gethex", "gmisc", "hd_init", "hexnan", "misc", "qnan", "smisc", "strtodg",
         "strtodnrp", "strtof", "strtopx", "sum", "ulp", "mingw_pformat"}

# What is known, in the order the notices give it: a component's name, its
# licence, and the texts to give from the copyright file, each as a function
# of that file's text. component_of() says which component a linked piece is
# of.


def gcc_texts(text):
    return [section(text, "GCC is Copyright", "Files that have exception clauses"),
            section(text, "The following runtime libraries are licensed",
                    "The libbacktrace library"),
            section(text, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/"),
            common_licence(text, "GPL-3")]


def mingw_texts(text):
    return [dep5(text, files="*")]


def gdtoa_texts(text):
    return [dep5(text, files="mingw-w64-crt/gdtoa/*"),
            dep5(text, files="mingw-w64-crt/gdtoa/qnan.c")]


def winpthreads_texts(text):
    return [dep5(text, files="mingw-w64-libraries/winpthreads/*")]


GCC, MINGW, GAY, WINPTHREADS = range(4)
COMPONENTS = [
    ("GCC runtime libraries: libstdc++, libgcc and libgcc_eh",
     "GPL-3.0-or-later with the GCC Runtime Library Exception, version 3.1", gcc_texts),
    ("the mingw-w64 runtime: libmingw32, libmingwex, the start-up code and the "
     "import libraries", "ZPL-2.1", mingw_texts),
    ("gdtoa, by David M. Gay, and mingw_pformat built on it, inside libmingwex",
     "the Lucent and David M. Gay permission notices", gdtoa_texts),
    ("winpthreads: libpthread", "Expat (MIT)", winpthreads_texts),
]


def component_of(lib, member):
    """The component a linked piece (library file name, archive member stem)
    is of, or None."""
    if lib in {"libstdc++.a", "libgcc.a", "libgcc_eh.a", "crtbegin.o", "crtend.o"}:
        return GCC
    if lib in {"libpthread.a", "libwinpthread.a"}:
        return WINPTHREADS
    if lib == "libmingwex.a" and member in GDTOA:
        return GAY
    if lib == "crt2.o" or (lib.startswith("lib") and lib.endswith(".a")):
        return MINGW
    return None


def fail(why):
    sys.exit(f"notices.py: {why}")


def section(text, first, before):
    """The lines from the one that starts with first up to the one that
    starts with before, blank lines at the ends left out."""
    lines = text.split("\n")
    starts = [k for k, line in enumerate(lines) if line.startswith(first)]
    if not starts:
        fail(f"no text beginning {first!r} in the copyright file")
    ends = [k for k, line in enumerate(lines) if k > starts[0] and line.startswith(before)]
    if not ends:
        fail(f"no text beginning {before!r} after {first!r} in the copyright file")
    return "\n".join(lines[starts[0]:ends[0]]).strip("\n")


def common_licence(text, name):
    """A licence that the copyright file names as one of the system's
    common licences, read from there."""
    path = f"/usr/share/common-licenses/{name}"
    if path not in text:
        fail(f"the copyright file does not name {path}")
    with open(path, encoding="ascii") as f:
        return f"The text of {name}, from {path}:\n\n" + f.read().strip("\n")


def dep5(text, files):
    """The paragraph of a machine-readable copyright file for files, as
    Copyright and License, with the licence's text from a paragraph of its
    own where the paragraph gives only its name."""
    paragraphs = [dict(fields(p)) for p in re.split(r"\n\s*\n", text)]
    found = [p for p in paragraphs if p.get("Files", "").split("\n")[0].strip() == files]
    if not found:
        fail(f"no paragraph for {files} in the copyright file")
    p = found[0]
    licence = p.get("License", "")
    name, _, body = licence.partition("\n")
    if not body.strip():
        own = [q for q in paragraphs if "Files" not in q
               and q.get("License", "").split("\n")[0].strip() == name.strip()]
        if not own:
            fail(f"no text for the licence {name} in the copyright file")
        body = own[0]["License"].partition("\n")[2]
    body = "\n".join("" if line.strip() == "." else line[1:] for line in body.split("\n"))
    head = "Files: " + " ".join(p["Files"].split()) + "\n"
    return head + "Copyright: " + p.get("Copyright", "") + "\nLicense: " + name.strip() + \
        "\n\n" + body.strip("\n")


def fields(paragraph):
    """(name, value) of each field of a paragraph; continuation lines keep
    their leading blank."""
    out = []
    for line in paragraph.split("\n"):
        m = re.match(r"^([A-Za-z-]+):\s?(.*)$", line)
        if m and not line.startswith(" "):
            out.append([m[1], m[2]])
        elif out:
            out[-1][1] += "\n" + line
    return out


def linked(map_text):
    """What the link took: (path, library file name, member stem) for each
    archive member it included and each object file it loaded on its own;
    the program's own objects, given by relative paths, are left out."""
    pieces = set()
    # Only the list of included members starts such lines at their first
    # column; the memory map indents them.
    for path, member in re.findall(r"^(/\S+?\.a)\(([^)]+)\)$", map_text, re.M):
        stem = re.sub(r"\.(o|obj)$", "", member).split("-", 1)[-1]
        pieces.add((path, os.path.basename(path), stem))
    for path in re.findall(r"^LOAD (/\S+\.o)$", map_text, re.M):
        pieces.add((path, os.path.basename(path), ""))
    if not pieces:
        fail("the link map lists no library")
    return pieces


@functools.lru_cache(maxsize=None)
def copyright_file(path):
    """The copyright file of the Debian package that installed path, asked
    once for each library, however many of its members the link took."""
    try:
        res = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        fail("needs dpkg-query: the texts come from the toolchain's Debian packages")
    if res.returncode != 0:
        fail(f"no Debian package holds {path}: {res.stderr.strip()}")
    package = res.stdout.split(":", 1)[0].strip()
    doc = f"/usr/share/doc/{package}/copyright"
    if not os.path.isfile(doc):
        fail(f"{package} has no {doc}")
    return doc


def notices(pieces, version):
    found = {}
    for path, lib, member in sorted(pieces):
        owner = component_of(lib, member)
        if owner is None:
            fail(f"the link took {lib}" + (f" ({member})" if member else "") +
                 ", and no notice is known for it: add its component to packaging/notices.py")
        entry = found.setdefault(owner, {"libs": set(), "docs": set()})
        entry["libs"].add(lib)
        entry["docs"].add(copyright_file(path))
    title = f"Third-party notices for vettore {version} for Windows x86-64"
    out = [title, "=" * len(title), "",
           "vettore.exe is the vettore program, under the MIT licence (see",
           "LICENSE.txt), linked with parts of the components below, which go",
           "inside it. Each is listed with its licence; the texts follow, as",
           "the toolchain that built the program gives them.", ""]
    for n, k in enumerate(sorted(found), 1):
        name, licence, _ = COMPONENTS[k]
        out += [f"{n}. {name}", f"   Licence: {licence}",
                f"   Linked in from: {', '.join(sorted(found[k]['libs']))}", ""]
    for n, k in enumerate(sorted(found), 1):
        name, _, texts = COMPONENTS[k]
        # Packages of one toolchain may ship the same file: once is enough.
        sources = {}
        for doc in sorted(found[k]["docs"]):
            with open(doc, encoding="utf-8") as f:
                sources.setdefault(f.read(), []).append(doc)
        for text, docs in sources.items():
            out += ["", "-" * 72, f"{n}. {name}", f"   From {' and '.join(docs)}", "-" * 72, ""]
            out += ["\n\n".join(texts(text)), ""]
    result = "\n".join(out).rstrip("\n") + "\n"
    bad = sorted({c for c in result if ord(c) > 127})
    if bad:
        fail(f"the notices hold characters that are not ASCII: {''.join(bad)!r}")
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--map", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("out")
    opts = ap.parse_args()
    with open(opts.map, encoding="utf-8", errors="replace") as f:
        text = notices(linked(f.read()), opts.version)
    with open(opts.out, "w", encoding="ascii", newline="\r\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
