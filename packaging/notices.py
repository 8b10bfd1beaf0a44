#!/usr/bin/env python3
"""Writes the notices of what a statically linked vettore carries: the
Windows program, a static Linux program, or the page's program.

    notices.py --map MAP --version VERSION [--linux PROCESSOR | --web] OUT
    notices.py --map MAP --version VERSION --linux PROCESSOR
               (--copyright BASE | --built-using | --glibc-sources) OUT

MAP is the linker's map of the build that is packed (for the page, the
list that the linker's --trace gives); --linux names the processor of a
static Linux program as its tarball does (x86_64, aarch64, armv6), which
carries the GNU C Library, --web the page's vettore.js, and without
either the program is vettore.exe. Every archive member and object the
link took must be known here by the source it was built from; each is
given under the licence that the copyright file of the Debian package
that installed it (dpkg-query -S) gives for that source, paragraph by
paragraph, and the texts are taken from those files, never kept here, so
that a change in the toolchain or in what is linked changes the notices.
Each component is named with its version and the Debian package, as dpkg
reports them, and the GNU C Library and GCC with the Debian source
package they were built from. The GNU C Library's copyright file is not
in the machine-readable format: its whole text is given, with the text
of the LGPL, what that licence asks of a program that carries the
library inside it, the files of the library's source that come with the
program in its release, and how to link the program again, for its
processor, with a changed library. OUT is ASCII with CR LF line ends for
Windows, UTF-8 for the others.

For a Debian package of a static Linux program, --copyright writes
instead its copyright file, BASE (debian/copyright) and a paragraph for
each library inside the program; --built-using its Built-Using field.
--glibc-sources writes the files of the GNU C Library's source package
that the program carries, one a line, for the release to hold them.

Exits 1, writing nothing, if a linked piece is not known, or a text
cannot be found.
"""

import argparse
import collections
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
    # column; the memory map indents them. A path may hold blanks: a
    # libc6-dev unpacked into a build tree whose folder's name has one.
    for path, member in re.findall(r"^(/[^\n]+?\.a)\(([^()\n]+)\)$", map_text, re.M):
        # Less the prefix that automake gives the objects of a library.
        stem = re.sub(r"^\w*?_(?:a|la)-", "", re.sub(r"\.(o|obj)$", "", member))
        pieces.add((path, os.path.basename(path), stem))
    for path in re.findall(r"^LOAD (/[^\n]+\.o)$", map_text, re.M):
        pieces.add((path, os.path.basename(path), ""))
    if not pieces:
        fail("the link map lists no library")
    return pieces


# Debian packages unpacked with dpkg-deb -R rather than installed, as a
# static build unpacks the libc6-dev that VETTORE_GLIBC names: {name: the
# folder it is unpacked in}.
UNPACKED = {}


def control_fields(folder):
    """{field: value} of the control file of the package unpacked in folder."""
    with open(os.path.join(folder, "DEBIAN", "control"), encoding="utf-8") as f:
        return {k: v.strip() for k, v in fields(f.read())}


def unpacked_in(path):
    """The folder above path that holds a Debian package unpacked with
    dpkg-deb -R (its DEBIAN/control), or None."""
    folder = os.path.dirname(os.path.realpath(path))
    while folder != os.path.dirname(folder):
        if os.path.isfile(os.path.join(folder, "DEBIAN", "control")):
            return folder
        folder = os.path.dirname(folder)
    return None


@functools.lru_cache(maxsize=None)
def package_of(path):
    """(name, version) of the Debian package that installed path, or that
    is unpacked around it, asked once for each library, however many of
    its members the link took."""
    folder = unpacked_in(path)
    if folder:
        control = control_fields(folder)
        UNPACKED[control["Package"]] = folder
        return control["Package"], control["Version"]
    try:
        res = subprocess.run(["dpkg-query", "-S", os.path.realpath(path)],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        fail("needs dpkg-query: the texts come from the toolchain's Debian packages")
    if res.returncode != 0:
        fail(f"no Debian package holds {path}: {res.stderr.strip()}")
    name = res.stdout.split(":", 1)[0].strip()
    # A package of several architectures (Multi-Arch: same) is one version.
    version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}\n", name],
                             stdout=subprocess.PIPE, text=True).stdout.split("\n")[0]
    return name, version


@functools.lru_cache(maxsize=None)
def copyright_text(package):
    doc = os.path.join(UNPACKED.get(package, "/"), f"usr/share/doc/{package}/copyright")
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


# The Debian source package that each project's code comes from, as the
# Built-Using of a cross toolchain's package names it, or as the package's
# own source otherwise.
SOURCE_PACKAGES = {"GNU C Library": re.compile(r"^glibc$"), "GCC": re.compile(r"^gcc-\d+$")}


@functools.lru_cache(maxsize=None)
def source_package(package, project):
    """(name, version) of the Debian source package that the code of
    project in package was built from: libc6-dev's own source, glibc, for
    a package installed or one unpacked; for libc6-dev-arm64-cross, built
    by cross-toolchain-base from glibc's source, the glibc its Built-Using
    names."""
    if package in UNPACKED:
        control = control_fields(UNPACKED[package])
        source = control.get("Source", package).split()
        name = source[0]
        version = source[1].strip("()") if len(source) > 1 else control["Version"]
        built_using = control.get("Built-Using", "")
    else:
        res = subprocess.run(["dpkg-query", "-W", "-f",
                              "${source:Package}\t${source:Version}\t${Built-Using}\n",
                              package],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if res.returncode != 0:
            fail(f"dpkg-query knows no {package}: {res.stderr.strip()}")
        name, version, built_using = res.stdout.split("\n")[0].split("\t")
    wanted = SOURCE_PACKAGES[project]
    if wanted.match(name):
        return name, version
    named = [(m[1], m[2]) for m in re.finditer(r"([\w.+-]+) \(= ([^)]+)\)", built_using)
             if wanted.match(m[1])]
    if len(named) != 1:
        fail(f"{package} is built from {name} {version}, whose Built-Using ({built_using!r}) "
             f"names no one source of {project}")
    return named[0]


def sources_of(c, project):
    """The source packages, (name, version), of a component's packages."""
    return sorted({source_package(p, project) for p in c["sources"]})


def glibc_source_files(version):
    """The files of Debian's glibc source package of version, as a 3.0
    (quilt) source package names them: the .dsc and the two it lists."""
    return [f"glibc_{version}.dsc", f"glibc_{upstream(version)}.orig.tar.xz",
            f"glibc_{version}.debian.tar.xz"]


# Each processor of the static Linux programs, by the name of its tarball:
# what the notices call it, Debian's name for it and the folder of its
# libraries in libc6-dev, the preset that builds its program from
# vettore's source, the compiler of that preset and its Debian package
# (none: the system's own g++), and how the program is linked (Debian's
# armel toolchain has no static-pie).
Processor = collections.namedtuple(
    "Processor", "name arch libdir preset compiler cross link")
LINUX = {
    "x86_64": Processor("x86-64", "amd64", "x86_64-linux-gnu", "static", "g++", None,
                        "-static-pie"),
    "aarch64": Processor("64-bit ARM (aarch64)", "arm64", "aarch64-linux-gnu", "static-arm64",
                         "aarch64-linux-gnu-g++", "g++-aarch64-linux-gnu", "-static-pie"),
    "armv6": Processor("32-bit ARM (armv6 and later)", "armel", "arm-linux-gnueabi",
                       "static-armv6", "arm-linux-gnueabi-g++", "g++-arm-linux-gnueabi",
                       "-static"),
}


def linux(processor):
    if processor not in LINUX:
        fail(f"--linux {processor}: the processors are {', '.join(LINUX)}")
    return LINUX[processor]


def glibc_texts(text, source_version, processor, version):
    """What the GNU C Library's licence asks of a program that carries it,
    where its source is and how to relink this program, for its own
    processor, with a changed library, then the library's copyright file
    and the LGPL."""
    dsc, orig, debian = glibc_source_files(source_version)
    name, arch, libdir, preset, compiler, cross, link = linux(processor)
    package = f"libc6-dev_{source_version.split(':')[-1]}_{arch}.deb"
    top = f"vettore-{version}"

    def para(words, first=None, indent=""):
        return "\n".join(wrap(words.split(" "), indent=indent, first=first))

    if cross:
        build = (f"`dpkg-buildpackage -b -a {arch}` on another processor (a cross build), "
                 f"or `dpkg-buildpackage -b` on a Debian {arch} system.")
        how = f"With CMake and Debian's cross compiler {cross}, on any Debian system,"
        native = "\n\n".join([
            para(f"puts the program in build-{preset}/vettore; on a Debian {arch} system "
                 "itself, with its own g++,", indent="   "),
            f"       cmake -S . -B build -DVETTORE_STATIC=ON \\\n"
            f"           -DVETTORE_GLIBC=PATH/{package}\n"
            "       cmake --build build",
            para("puts it in build/vettore. The program then carries the package's C "
                 "library: its headers, its libraries and its start files, not those of the "
                 "toolchain.", indent="   ")])
    else:
        build = f"`dpkg-buildpackage -b` on a Debian {arch} system."
        how = f"With CMake and the system's own {compiler},"
        native = para(f"puts the program in build-{preset}/vettore. It then carries the "
                      "package's C library: its headers, its libraries and its start files, "
                      "not those of the toolchain.", indent="   ")
    relink = "\n\n".join([
        "What the LGPL asks of a program that carries the library\n" + "-" * 56,
        para("The GNU C Library is under the GNU Lesser General Public License, version "
             "2.1 or later. A program that is statically linked with it is a work that "
             "uses the library, combined with it; section 6 of the LGPL lets such a "
             "program be handed on under its own terms, the MIT licence here, provided "
             "that it comes with these notices and the licence's text, and that its users "
             "can change the library and link the program again with their version of it, "
             "or with another C library. For that, the release that holds this program "
             "also holds, listed in its SHA256SUMS:"),
        para(f"vettore's whole source, and everything needed to build it: its source "
             f"release, {top}.tar.gz, under the MIT licence, where main.cpp is the whole "
             "program;", first="- ", indent="  "),
        para(f"the library's complete source, as the Debian source package glibc "
             f"{source_version} that the library inside this program was built from: "
             f"{dsc}, and the two files it names, {orig} and {debian}.",
             first="- ", indent="  "),
        para(f"This program is for {name}, which Debian calls {arch}. To link it again "
             f"with a changed GNU C Library, make a libc6-dev package of the library for "
             f"{arch}, and build the program with that package, with no library of the "
             "system replaced:"),
        para(f"Unpack the library's source with `dpkg-source -x {dsc}`, change it, and "
             f"build its packages as Debian does, in its folder: {build} Of what that "
             f"makes, the program needs {package} alone, which is not to be installed: it "
             "would replace the system's own C library. A change to a few of the "
             f"library's files can go instead into a copy of Debian's {package}: unpack it "
             f"(`dpkg-deb -R`), replace the objects built from those files in its "
             f"usr/lib/{libdir}/libc.a (`ar r`), and pack it again (`dpkg-deb -b`).",
             first="1. ", indent="   "),
        para(f"Unpack {top}.tar.gz and, in its folder {top}, build the program with that "
             f"package, PATH being the folder that holds it. {how}",
             first="2. ", indent="   "),
        f"       cmake --preset {preset} \\\n"
        f"           -DVETTORE_GLIBC=PATH/{package}\n"
        f"       cmake --build --preset {preset}",
        native,
        para(f"Without -DVETTORE_GLIBC the preset downloads Debian's own {package}, and "
             "builds the program as the release did.", indent="   "),
        para(f"To link the program with another C library, build it with a compiler for "
             f"{name} that links with that one (for musl, the g++ of an Alpine system for "
             "it):"),
        f"    g++ -std=c++17 -O2 {link} main.cpp -o vettore",
    ])
    return [relink, text.strip("\n"), common_licence(text, "LGPL-2.1")]


def gather(pieces, processor=None):
    """One component for each upstream project that the link took from,
    GCC's packages together: {project: {"packages": {name: version},
    "parts": {paragraph: {library: members}}, "patterns": {paragraph: the
    patterns of it that cover what is linked}, "sources": the packages,
    sorted, "version": the upstream version}}."""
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
    return components


def notices(pieces, version, processor=None):
    components = gather(pieces, processor)
    web = processor == "web"
    source_for = web_source_of if web else source_of
    if web:
        system, program, licence_file = ("the browser", "vettore.js", "LICENSE.txt")
    elif processor:
        system, program, licence_file = (f"Linux {linux(processor).name}", "bin/vettore",
                                         "LICENSE")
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
        built = ""
        if project in SOURCE_PACKAGES:
            built = ", built from the source package " + " and ".join(
                f"{name} {v}" for name, v in sources_of(c, project))
        out += wrap(f"From the Debian package{plural} {packages}{built}.".split(" "),
                    first="   ")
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
            (_, source_version), = sources_of(c, project)
            body = glibc_texts(text, source_version, processor, version)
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


def fsf_years(text, pattern):
    """"FIRST-LAST Free Software Foundation, Inc.", the years of the first
    match of pattern in the copyright file text."""
    m = re.search(pattern, text, re.M | re.S)
    if not m:
        fail(f"no {pattern!r} in the copyright file")
    years = sorted(re.findall(r"\b(?:19|20)\d\d\b", m[0]))
    return f"{years[0]}-{years[-1]} Free Software Foundation, Inc."


def copyright_file(pieces, processor, base):
    """The copyright file of a Debian package whose program is statically
    linked: base, the package's own, then a paragraph for each library
    inside the program, and the texts of their licences."""
    components = gather(pieces, processor)
    glibc, gcc = components["GNU C Library"], components["GCC"]
    (_, glibc_version), = sources_of(glibc, "GNU C Library")
    gcc_sources = " and ".join(f"{n} {v}" for n, v in sources_of(gcc, "GCC"))
    glibc_text, gcc_text = copyright_text(glibc["sources"][0]), copyright_text(gcc["sources"][0])
    libraries = sorted(gcc["parts"])
    exception = section(gcc_text, "GCC RUNTIME LIBRARY EXCEPTION", "libquadmath/")
    files = " and ".join(glibc_source_files(glibc_version))
    glibc_from = ", ".join(f"{p} {glibc['packages'][p]}" for p in glibc["sources"])
    gcc_from = ", ".join(f"{p} {gcc['packages'][p]}" for p in gcc["sources"])
    glibc_comment = (
        f"usr/bin/vettore is statically linked with parts of the GNU C Library "
        f"{glibc['version']}, from the Debian package{'s' * (len(glibc['sources']) > 1)} "
        f"{glibc_from}, built from the source package glibc {glibc_version}, whose files "
        f"come with this package in its release: {files}. "
        "/usr/share/doc/vettore/THIRD-PARTY-NOTICES.txt lists the parts linked, gives the "
        "library's own copyright file, and tells how to link the program again with a "
        "changed library.")
    gcc_comment = (
        f"usr/bin/vettore is statically linked with parts of {' and '.join(libraries)}, "
        f"the runtime libraries of GCC {gcc['version']}, from the Debian "
        f"package{'s' * (len(gcc['sources']) > 1)} {gcc_from}, built from the source "
        f"package {gcc_sources}.")
    return "\n".join([
        base.rstrip("\n"), "",
        "Files: glibc/*",
        "Copyright: " + fsf_years(glibc_text, r"Copyright \(C\) [0-9-]+ Free Software "
                                  r"Foundation, Inc\."),
        "License: LGPL-2.1+",
        *wrap(glibc_comment.split(" "), width=78, indent=" ", first="Comment: "),
        "",
        "Files: " + " ".join(f"gcc/{lib}/*" for lib in libraries),
        "Copyright: " + fsf_years(gcc_text, r"GCC is Copyright \(C\).*?Inc\."),
        "License: GPL-3+ with GCC-exception-3.1",
        *wrap(gcc_comment.split(" "), width=78, indent=" ", first="Comment: "),
        "",
        "License: LGPL-2.1+",
        " This library is free software; you can redistribute it and/or modify it",
        " under the terms of the GNU Lesser General Public License as published by",
        " the Free Software Foundation; either version 2.1 of the License, or (at",
        " your option) any later version.",
        " .",
        " On Debian systems, the complete text of the GNU Lesser General Public",
        " License version 2.1 can be found in /usr/share/common-licenses/LGPL-2.1.",
        "",
        "License: GPL-3+ with GCC-exception-3.1",
        " This library is free software; you can redistribute it and/or modify it",
        " under the terms of the GNU General Public License as published by the Free",
        " Software Foundation; either version 3, or (at your option) any later",
        " version, with the GCC Runtime Library Exception, version 3.1:",
        " .",
        *[f" {line}" if line.strip() else " ." for line in exception.split("\n")],
        " .",
        " On Debian systems, the complete text of the GNU General Public License",
        " version 3 can be found in /usr/share/common-licenses/GPL-3.",
    ]) + "\n"


def built_using(pieces, processor):
    """The Built-Using field of a Debian package whose program is statically
    linked: the source packages of the libraries inside it."""
    components = gather(pieces, processor)
    found = set()
    for project in SOURCE_PACKAGES:
        found.update(sources_of(components[project], project))
    return ", ".join(f"{name} (= {version})" for name, version in sorted(found))


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--map", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--linux", metavar="PROCESSOR",
                    help="the notices of a static Linux program for PROCESSOR, as its "
                    f"tarball names it: {', '.join(LINUX)}")
    ap.add_argument("--web", action="store_true",
                    help="the notices of the page's vettore.js, whose MAP is the list "
                    "that the linker's --trace gives")
    form = ap.add_mutually_exclusive_group()
    form.add_argument("--copyright", metavar="BASE",
                      help="with --linux: instead of the notices, the copyright file of "
                      "a Debian package of the program: BASE, and the libraries inside it")
    form.add_argument("--built-using", action="store_true",
                      help="with --linux: instead of the notices, the Built-Using field of "
                      "a Debian package of the program")
    form.add_argument("--glibc-sources", action="store_true",
                      help="with --linux: instead of the notices, the files of the GNU C "
                      "Library's source package that the program owes, one a line")
    ap.add_argument("out")
    opts = ap.parse_args()
    if opts.linux:
        linux(opts.linux)
    if (opts.copyright or opts.built_using or opts.glibc_sources) and not opts.linux:
        ap.error("--copyright, --built-using and --glibc-sources are for a static Linux "
                 "program (--linux)")
    with open(opts.map, encoding="utf-8", errors="replace") as f:
        pieces = linked(f.read())
    if opts.copyright:
        with open(opts.copyright, encoding="utf-8") as f:
            text = copyright_file(pieces, opts.linux, f.read())
    elif opts.built_using:
        text = built_using(pieces, opts.linux) + "\n"
    elif opts.glibc_sources:
        (_, v), = sources_of(gather(pieces, opts.linux)["GNU C Library"], "GNU C Library")
        text = "".join(f"{name}\n" for name in glibc_source_files(v))
    else:
        text = notices(pieces, opts.version, "web" if opts.web else opts.linux)
    windows = not (opts.linux or opts.web)
    with open(opts.out, "w", encoding="ascii" if windows else "utf-8",
              newline="\r\n" if windows else None) as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
