#!/usr/bin/env python3
"""Writes the notices of what a statically linked vettore carries: the
Windows program, or a static Linux program.

    notices.py --map MAP --version VERSION [--linux PROCESSOR] OUT

MAP is the linker's map of the build that is packed; --linux names the
processor of a static Linux program (x86-64, aarch64, armv6), which
carries the GNU C Library, and without it the program is vettore.exe. Every archive member
and object the link took must be known here by the source it was built
from; each is given under the licence that the copyright file of the
Debian package that installed it (dpkg-query -S) gives for that source,
paragraph by paragraph, and the texts are taken from those files, never
kept here, so that a change in the toolchain or in what is linked changes
the notices. Each component is named with its version and the Debian
package, as dpkg reports them. The GNU C Library's copyright file is not
in the machine-readable format: its whole text is given, with the text of
the LGPL and what that licence asks of a program that carries the library
inside it. OUT is ASCII with CR LF line ends for Windows, UTF-8 for the
others. Exits 1,
writing nothing, if a linked piece is not known, or a text cannot be found.
"""

import argparse
import fnmatch
import functools
import os
import re
import subprocess
import sys

# Where the members of the mingw-w64 libraries come from, in the sources of
# mingw-w64, as its Makefile.am builds them: libmingw32 from crt/ alone, the
# import libraries from their .def files, winpthreads from its src/. For
# libmingwex and the extras of libmsvcrt, the folder of each member the link
# may take; a member not listed fails the notices, to be looked up and added.
CRT = "mingw-w64-crt"
GDTOA = {"arithchk", "dmisc", "dtoa", "g__fmt", "g_dfmt", "g_ffmt", "g_xfmt", "gdtoa",
         "gethex", "gmisc", "hd_init", "hexnan", "misc", "qnan", "smisc", "strtodg",
         "strtodnrp", "strtof", "strtopx", "sum", "ulp"}
FOLDERS = {
    "stdio": {"mingw_pformat", "mingw_vsnprintf", "mingw_vsprintf", "mingw_vfprintf",
              "mingw_snprintf", "mingw_sprintf", "fopen64", "fseeko64", "ftello64",
              "lseek64", "acrt_iob_func"},
    "misc": {"btowc", "mingw_matherr", "wctob", "wctype", "strnlen", "wcsnlen", "wcrtomb",
             "mbrtowc", "__p__fmode", "__p__commode", "__p__acmdln", "invalid_parameter_handler",
             "mingw_get_codepage", "mb_wc_common"},
    "secapi": {"rand_s"},
}


# The pieces of the GNU C Library that a static Linux program is linked
# with: its libraries and its start files.
GLIBC = {"libc.a", "libm.a", "libm-2.36.a", "libmvec.a", "libdl.a", "libc_nonshared.a",
         "crt1.o", "rcrt1.o", "crti.o", "crtn.o"}


def source_of(lib, member):
    """The path, in the sources of its package, of what a linked piece (a
    library's file name, an archive member's stem) was built from; a GCC
    piece is given by its runtime library, a piece of the GNU C Library
    by the library. None if it is not known."""
    if lib == "libstdc++.a":
        return "libstdc++-v3"
    if lib in {"libgcc.a", "libgcc_eh.a", "crtbegin.o", "crtend.o", "crtbeginS.o",
               "crtendS.o", "crtbeginT.o"}:
        return "libgcc"
    if lib == "crt2.o":
        return f"{CRT}/crt/crtexe.c"
    if lib == "libmingw32.a":
        return f"{CRT}/crt/{member}.c"
    if lib in {"libpthread.a", "libwinpthread.a"}:
        return f"mingw-w64-libraries/winpthreads/src/{member}.c"
    if lib in GLIBC:
        return "glibc"
    if lib in {"libmingwex.a", "libmsvcrt.a"}:
        if member in GDTOA:
            return f"{CRT}/gdtoa/{member}.c"
        for folder, members in FOLDERS.items():
            if member in members:
                return f"{CRT}/{folder}/{member}.c"
    name = lib[:-2] if lib.startswith("lib") and lib.endswith(".a") else None
    if name and re.fullmatch(re.escape(name) + r"(?:_def)?(?:h|t|s\d+)", member):
        # An import stub of a DLL, made by dlltool from the DLL's .def file.
        return f"{CRT}/lib-common/{name[3:]}.def"
    return None


# The folders, in emscripten's sources, that each of its libraries is built
# from; a member's source is the file of its name there.
EMSCRIPTEN = "/usr/share/emscripten"
EMSCRIPTEN_LIBS = {"libc.a": ["system/lib/libc", "system/lib"],
                   "libc++-noexcept.a": ["system/lib/libcxx"],
                   "libc++abi-noexcept.a": ["system/lib/libcxxabi"],
                   "libcompiler_rt.a": ["system/lib/compiler-rt"],
                   "libdlmalloc.a": ["system/lib"],
                   "libsockets.a": ["system/lib/libc/musl/src/network", "system/lib/libc"],
                   "libstubs.a": ["system/lib/libc"],
                   "libnoexit.a": ["system/lib/libc"]}
# What emscripten writes into every program's JavaScript, from its src/.
EMSCRIPTEN_RUNTIME = "the JavaScript runtime"


@functools.lru_cache(maxsize=None)
def emscripten_sources(folder):
    """{stem: [paths]} of the sources under one folder of emscripten's."""
    found = {}
    for where, _, files in os.walk(os.path.join(EMSCRIPTEN, folder)):
        for f in files:
            stem, ext = os.path.splitext(f)
            if ext in (".c", ".cpp", ".cc", ".s", ".S"):
                found.setdefault(stem, []).append(
                    os.path.relpath(os.path.join(where, f), EMSCRIPTEN))
    return found


def web_source_of(lib, member):
    """The path, in emscripten's sources, of what a piece of a program that
    emscripten linked was built from; None if it is not known."""
    if lib == EMSCRIPTEN_RUNTIME:
        return "src/preamble.js"
    for folder in EMSCRIPTEN_LIBS.get(lib, []):
        paths = emscripten_sources(folder).get(member)
        if paths and len(paths) == 1:
            return paths[0]
        if paths:
            # A name that several folders hold: the musl one, as emscripten
            # builds its libc from musl's sources first.
            musl = [p for p in paths if "/musl/src/" in p]
            if len(musl) == 1:
                return musl[0]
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
        return f"The text of {name}:\n\n" + f.read().strip("\n")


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


def dep5_paragraphs(text):
    return [dict(fields(p)) for p in re.split(r"\n\s*\n", text)]


def dep5_paragraphs_for(paragraphs, path):
    """The paragraphs of a machine-readable copyright file that cover path,
    each with its pattern that does: the last one whose Files patterns match
    it, as the format says, and any other that names path itself, since that
    one states its licence for that very file."""
    matches = [(p, pattern) for p in paragraphs for pattern in p.get("Files", "").split()
               if fnmatch.fnmatchcase(path, pattern)]
    if not matches:
        fail(f"no paragraph of the copyright file covers {path}")
    last = matches[-1]
    return [m for m in matches[:-1] if m[1] == path and m[0] is not last[0]] + [last]


def dep5_text(paragraphs, p, patterns):
    """A paragraph as its Files patterns that cover what is linked, its
    Copyright and its License, with the licence's text from a paragraph of
    its own where the paragraph gives only its name."""
    name, _, body = p.get("License", "").partition("\n")

    def text_of(licence):
        own = [q for q in paragraphs if "Files" not in q
               and q.get("License", "").split("\n")[0].strip() == licence]
        return own[0]["License"].partition("\n")[2] if own else None

    if not body.strip():
        body = text_of(name.strip())
    if body is None:
        # A choice or a sum of licences, each with its own paragraph.
        names = [n for n in re.split(r"\s+(?:or|and)\s+|[()]", name.strip()) if n.strip()]
        texts = [(n.strip(), text_of(n.strip())) for n in names]
        missing = [n for n, t in texts if t is None]
        if missing or not texts:
            fail(f"no text for the licence {name} in the copyright file")
        body = "\n .\n".join(f" {n}:\n .\n{t}" for n, t in texts)
    body = "\n".join("" if line.strip() == "." else line[1:] for line in body.split("\n"))
    copyright_ = "\n           ".join(line.strip() for line in p.get("Copyright", "").split("\n"))
    return ("Files: " + " ".join(sorted(patterns)) + "\nCopyright: " + copyright_ +
            "\nLicense: " + name.strip() + "\n\n" + body.strip("\n"))


def linked(map_text):
    """What the link took: (path, library file name, member stem) for each
    archive member it included and each object file it loaded on its own;
    the program's own objects, given by relative paths, are left out."""
    pieces = set()
    # Only the list of included members starts such lines at their first
    # column; the memory map indents them.
    for path, member in re.findall(r"^(/\S+?\.a)\(([^)]+)\)$", map_text, re.M):
        # Less the prefix that automake gives the objects of a library.
        stem = re.sub(r"^\w*?_(?:a|la)-", "", re.sub(r"\.(o|obj)$", "", member))
        pieces.add((path, os.path.basename(path), stem))
    for path in re.findall(r"^LOAD (/\S+\.o)$", map_text, re.M):
        pieces.add((path, os.path.basename(path), ""))
    if not pieces:
        fail("the link map lists no library")
    return pieces


@functools.lru_cache(maxsize=None)
def package_of(path):
    """(name, version) of the Debian package that installed path, asked once
    for each library, however many of its members the link took."""
    try:
        res = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        fail("needs dpkg-query: the texts come from the toolchain's Debian packages")
    if res.returncode != 0:
        fail(f"no Debian package holds {path}: {res.stderr.strip()}")
    name = res.stdout.split(":", 1)[0].strip()
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", name],
                             stdout=subprocess.PIPE, text=True).stdout.strip()
    return name, version


@functools.lru_cache(maxsize=None)
def copyright_text(package):
    doc = f"/usr/share/doc/{package}/copyright"
    if not os.path.isfile(doc):
        fail(f"{package} has no {doc}")
    with open(doc, encoding="utf-8") as f:
        return f.read()


def upstream(version):
    """The upstream version in a Debian version: 12.2.0 in 12.2.0-14+b1."""
    return version.split(":")[-1].split("-")[0].split("+")[0]


def gcc_texts(text, libraries):
    return [section(text, "GCC is Copyright", "Files that have exception clauses"),
            "GCC's copyright file lists " + " and ".join(libraries) + " among the "
            "runtime libraries that are licensed under the terms of the GNU General "
            "Public License (v3 or later) with version 3.1 of the GCC Runtime Library "
            "Exception; the crtbegin and crtend objects are built from gcc/crtstuff.c, "
            "part of libgcc there.",
            section(text, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/"),
            common_licence(text, "GPL-3")]


def wrap(words, width=72, indent="     ", first=None):
    """The words as lines of at most width, each after indent, the first
    after first where it is given."""
    lines, line = [], indent if first is None else first
    for word in words:
        if len(line) + len(word) + 1 > width and line.strip():
            lines.append(line.rstrip())
            line = indent
        line += word + " "
    lines.append(line.rstrip())
    return lines


def pieces_line(parts, source):
    """'libmingw32.a: a, b; crt2.o' for {library: [members]}, whose sources
    the function source gives; a DLL's import stubs are counted, not named."""
    out = []
    for lib, members in sorted(parts.items()):
        stubs = {m for m in members if source(lib, m).endswith(".def")}
        named = sorted(members - stubs - {""})
        if stubs:
            named.append(f"the import stubs of {len(stubs)} functions of "
                         f"{lib[3:-2].upper()}.dll")
        out.append(f"{lib}: {', '.join(named)}" if named else lib)
    return "; ".join(out)


def glibc_texts(text, version, processor):
    """What the GNU C Library's licence asks of a program that carries it,
    how to relink this one, then the library's copyright file and the LGPL."""
    relink = f"""\
What the LGPL asks of a program that carries the library
--------------------------------------------------------

The GNU C Library is under the GNU Lesser General Public License, version
2.1 or later. A program that is statically linked with it is a work that
uses the library, combined with it; section 6 of the LGPL lets such a
program be handed on under its own terms, the MIT licence here, provided
that it comes with these notices and the licence's text, and that its
users can change the library and link the program again with their
version of it, or with another C library. For that, section 6 asks for
the program's own source or its object code, and for the library's
source, or an offer of it:

- vettore's whole source, and everything needed to build it, is its
  source release, under the MIT licence: main.cpp is the whole program.
  To relink it with another build of the GNU C Library, or with another
  C library, build it against that library:

      g++ -std=c++17 -O2 -static-pie main.cpp -o vettore

  with the compiler set up for that library (for musl, the g++ of an
  Alpine system; where the toolchain has no static-pie, -static). The
  build's own way, with CMake:

      cmake -S . -B build -DVETTORE_STATIC=ON && cmake --build build

- The library's source is that of the Debian package named above, at
  the version given there, which Debian keeps in its archive and its
  snapshot service: apt-get source glibc={version} gives it.
"""
    return [relink.rstrip("\n"), text.strip("\n"), common_licence(text, "LGPL-2.1")]


def notices(pieces, version, processor=None):
    # One component for each upstream project, GCC's packages together:
    # {"packages": {name: version}, "parts": {paragraph: {library: members}},
    # "patterns": {paragraph: the patterns of it that cover what is linked}}.
    components = {}
    web = processor == "web"
    source_for = web_source_of if web else source_of
    if web:
        pieces = set(pieces) | {(f"{EMSCRIPTEN}/src/preamble.js", EMSCRIPTEN_RUNTIME, "")}
    for path, lib, member in sorted(pieces):
        source = source_for(lib, member)
        if source is None:
            fail(f"the link took {lib}" + (f" ({member})" if member else "") +
                 ", whose source is not known: add it to packaging/notices.py")
        package, package_version = package_of(path)
        if web:
            project = "emscripten"
        elif source == "glibc":
            project = "GNU C Library"
        elif source in ("libstdc++-v3", "libgcc"):
            project = "GCC"
        else:
            project = "mingw-w64"
        c = components.setdefault(project, {"packages": {}, "parts": {}, "patterns": {}})
        c["packages"][package] = package_version
        if source in ("libstdc++-v3", "libgcc", "glibc"):
            covers = [(source, source)]
        else:
            covers = [(" ".join(p["Files"].split()), pattern) for p, pattern in
                      dep5_paragraphs_for(dep5_paragraphs(copyright_text(package)), source)]
        for key, pattern in covers:
            c["parts"].setdefault(key, {}).setdefault(lib, set()).add(member)
            c["patterns"].setdefault(key, set()).add(pattern)
    if "GCC" not in components and not web:
        fail("the link took nothing of GCC's runtime, which every program carries")
    for c in components.values():
        # Packages of one toolchain may ship the same file: once is enough.
        c["sources"] = sorted(c["packages"])
        c["version"] = upstream(c["packages"][c["sources"][0]])
        first = copyright_text(c["sources"][0])
        if any(copyright_text(p) != first for p in c["sources"]):
            fail(f"the packages {', '.join(c['sources'])} have different copyright files")

    if processor and not web and "GNU C Library" not in components:
        fail("the link took nothing of the GNU C Library, which a static program carries")
    if web:
        system, program, licence_file = ("the browser", "vettore.js", "LICENSE.txt")
    elif processor:
        system, program, licence_file = (f"Linux {processor}", "bin/vettore", "LICENSE")
    else:
        system, program, licence_file = ("Windows x86-64", "vettore.exe", "LICENSE.txt")
    title = f"Third-party notices for vettore {version} for {system}"
    out = [title, "=" * len(title), ""]
    out += wrap(f"{program} is the vettore program, under the MIT licence (see "
                f"{licence_file}), statically linked with parts of the libraries below. "
                f"The parts listed here, and no others, are inside {program}, each under "
                "the licence that covers the source it was built from. The texts follow, "
                "from the copyright files of the Debian packages that built the "
                "program.".split(" "), indent="")
    out.append("")
    texts = []
    for n, (project, c) in enumerate(sorted(components.items()), 1):
        out.append(f"{n}. {project} {c['version']}")
        packages = ", ".join(f"{p} {c['packages'][p]}" for p in c["sources"])
        plural = "s" if len(c["sources"]) > 1 else ""
        out += wrap(f"From the Debian package{plural} {packages}.".split(" "), first="   ")
        text = copyright_text(c["sources"][0])
        if project == "GCC":
            libs = sorted(k for k in c["parts"])
            out += ["   Licence: GPL-3.0-or-later with the GCC Runtime Library "
                    "Exception, version 3.1"]
            for key in libs:
                out += [f"   {key}:"] + wrap(pieces_line(c["parts"][key], source_for).split(" "))
            body = gcc_texts(text, libs)
        elif project == "GNU C Library":
            out += ["   Licence: LGPL-2.1-or-later, with the parts that its copyright file",
                    "   gives under other licences; what the LGPL asks of this program, and",
                    "   how to relink it with another C library, is in the texts below"]
            out += wrap(pieces_line(c["parts"]["glibc"], source_for).split(" "))
            body = glibc_texts(text, c["packages"][c["sources"][0]], processor)
        else:
            paragraphs = dep5_paragraphs(text)
            body = []
            for key in sorted(c["parts"], key=lambda k: (k != "*", k)):
                p = next(q for q in paragraphs if " ".join(q.get("Files", "").split()) == key)
                licence = p["License"].split("\n")[0].strip()
                patterns = c["patterns"][key]
                out += wrap(f"{licence}, for {', '.join(sorted(patterns))}:".split(" "),
                            first="   ")
                out += wrap(pieces_line(c["parts"][key], source_for).split(" "))
                body.append(dep5_text(paragraphs, p, patterns))
            if any("winpthreads" in k for k in c["parts"]):
                # winpthreads' own header says that parts of the library come
                # from Lockless Inc.'s code, under the licence Debian gives for
                # that header: the library's members above carry it too.
                header = "mingw-w64-libraries/winpthreads/include/pthread.h"
                p, pattern = dep5_paragraphs_for(paragraphs, header)[-1]
                licence = p["License"].split("\n")[0].strip()
                out += [f"   {licence}: winpthreads says in its pthread.h that parts of the",
                        "     library derive from the Lockless Inc. code this covers, so the",
                        "     libpthread.a members above carry it too."]
                body.append(dep5_text(paragraphs, p, {pattern}))
        out.append("")
        texts.append((n, project, c, body))
    for n, project, c, body in texts:
        out += ["", "-" * 72, f"{n}. {project} {c['version']}",
                *wrap(("From the copyright file of the Debian package" +
                       ("s " if len(c["sources"]) > 1 else " ") +
                       " and ".join(c["sources"]) + ", the same in each"
                       * (len(c["sources"]) > 1)).split(" "), indent="   "),
                "-" * 72, ""]
        out += ["\n\n".join(body), ""]
    result = "\n".join(out).rstrip("\n") + "\n"
    # Windows' own tools read a text file as the system's code page: only
    # ASCII reads the same in every one. The others are UTF-8.
    bad = sorted({ch for ch in result if ord(ch) > 127})
    if bad and not processor:
        fail(f"the notices hold characters that are not ASCII: {''.join(bad)!r}")
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--map", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--linux", metavar="PROCESSOR",
                    help="the notices of a static Linux program for PROCESSOR")
    ap.add_argument("--web", action="store_true",
                    help="the notices of the page's vettore.js, whose MAP is the list "
                    "that the linker's --trace gives")
    ap.add_argument("out")
    opts = ap.parse_args()
    with open(opts.map, encoding="utf-8", errors="replace") as f:
        text = notices(linked(f.read()), opts.version, "web" if opts.web else opts.linux)
    windows = not (opts.linux or opts.web)
    with open(opts.out, "w", encoding="ascii" if windows else "utf-8",
              newline="\r\n" if windows else None) as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
