#!/usr/bin/env python3
"""Checks that a static Linux program is hardened as the distributions
build theirs, reading it as a static program: hardening-check takes a
static-pie program for a shared library, and finds no stack protector in
a stripped one.

    tests/hardening.py PROGRAM [--built BUILT] [--fixed-address]

PROGRAM must be static: no program interpreter, no library needed. Then:

- position-independent: a static-pie program (ELF type DYN, flagged PIE),
  which relocates itself at start-up and so gets random addresses; with
  --fixed-address, for a toolchain that has no static-pie, a program at a
  fixed address is taken instead, and said so;
- read-only relocations: a GNU_RELRO segment;
- immediate binding: BIND_NOW in its dynamic section; a program at a fixed
  address has no dynamic section, and its few relocations are all made
  at start-up, before the segment is made read-only;
- the stack protector: the calls of __stack_chk_fail, counted in BUILT,
  the program as the build made it, with its symbols; some must be in the
  program's own routines (main.cpp's), since the C library's own are
  there whatever the program was built with. PROGRAM, stripped, must hold
  the same code (its .text section) as BUILT. Without BUILT, PROGRAM
  itself, which must then have its symbols.

Prints one line a property, as hardening-check does, and exits 1 if one
is missing. Needs readelf, objdump and objcopy for the program's
processor: the machine's own, or the cross toolchain's (aarch64-linux-gnu-,
arm-linux-gnueabi-).
"""

import argparse
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import elf_info  # noqa: E402

PREFIXES = {"x86_64": ["x86_64-linux-gnu-", ""], "aarch64": ["aarch64-linux-gnu-"],
            "armv6": ["arm-linux-gnueabi-", "arm-linux-gnueabihf-"]}


def tool(processor, name):
    for prefix in PREFIXES.get(processor, [""]) + ([""] if processor == "x86_64" else []):
        path = shutil.which(prefix + name)
        if path:
            return path
    sys.exit(f"hardening.py: no {name} for {processor}")


def output(cmd):
    status, said = harness.output(cmd)
    if status != 0:
        sys.exit(f"hardening.py: {cmd[0]} ended with status {status}: {said[-300:]}")
    return said


def routines():
    """The names of the program's own routines, as main.cpp declares them."""
    with open(os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                           "main.cpp"), encoding="utf-8") as f:
        text = f.read()
    return set(re.findall(r"^(?:\[\[noreturn\]\] )?static [\w:<> *]+?\b([A-Z][a-z]*_[A-Z]\w*)\(",
                          text, re.M)) | set(re.findall(r"^int (main)\(", text, re.M))


ROUTINES = routines()


def own_routine(symbol):
    """Whether symbol, as the linker names it, is one of the program's own."""
    return demangled(symbol) in ROUTINES


def demangled(symbol):
    """A routine's plain name: Check_Dim for _ZL9Check_Dimv, and the like."""
    m = re.match(r"^_ZL?(\d+)(\w+)", symbol)
    if m:
        return m[2][:int(m[1])]
    return symbol.split(".")[0]


def text_section(objcopy, program, tmp):
    out = os.path.join(tmp, os.path.basename(program) + f".{len(os.listdir(tmp))}.text")
    output([objcopy, "-O", "binary", "--only-section=.text", program, out])
    with open(out, "rb") as f:
        return f.read()


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("program")
    ap.add_argument("--built", help="the program as the build made it, with its symbols")
    ap.add_argument("--fixed-address", action="store_true",
                    help="take a static program at a fixed address, for a toolchain "
                    "without static-pie")
    opts = ap.parse_args()
    elf = elf_info(opts.program)
    if elf is None:
        sys.exit(f"hardening.py: {opts.program} is no ELF program")
    processor, interpreter, kind = elf
    readelf = tool(processor, "readelf")
    headers = output([readelf, "-W", "--program-headers", "--dynamic", opts.program])
    found = []

    def say(name, ok, how):
        found.append(ok)
        print(f" {name}: {'yes' if ok else 'no'}, {how}")

    print(f"{opts.program}:")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", headers)
    say("Static program", not interpreter and not needed,
        "no program interpreter and no library" if not interpreter and not needed else
        f"interpreter {interpreter}, libraries {needed}")
    ET_EXEC, ET_DYN = 2, 3
    pie = kind == ET_DYN and re.search(r"\(FLAGS_1\).*\bPIE\b", headers) is not None
    if pie:
        say("Position Independent Executable", True, "static-pie")
    elif kind == ET_EXEC and opts.fixed_address:
        print(" Position Independent Executable: no, a static program at a fixed address, "
              "as the toolchain has no static-pie (--fixed-address)")
    else:
        say("Position Independent Executable", False, "neither static-pie nor allowed a "
            "fixed address")
    say("Read-only relocations", "GNU_RELRO" in headers,
        "a GNU_RELRO segment" if "GNU_RELRO" in headers else "no GNU_RELRO segment")
    if kind == ET_EXEC and "(DYNAMIC)" not in headers and "DYNAMIC" not in headers:
        say("Immediate binding", True, "no dynamic section: every relocation is made at "
            "start-up")
    else:
        now = re.search(r"\(FLAGS\).*\bBIND_NOW\b|\(FLAGS_1\).*\bNOW\b", headers) is not None
        say("Immediate binding", now, "BIND_NOW" if now else "no BIND_NOW")

    built = opts.built or opts.program
    objdump = tool(processor, "objdump")
    code = output([objdump, "-d", "--no-show-raw-insn", built])
    # The calls of __stack_chk_fail in each function; the C library's own
    # are there whatever the program was built with, so the program's own
    # routines, main.cpp's, must have some.
    calls, own, where = 0, [], None
    for line in code.splitlines():
        head = re.match(r"^[0-9a-f]+ <([^>]+)>:$", line)
        if head:
            where = head[1]
        elif re.search(r"\b(?:call|bl|blx|b\.?\w*)\s+\S*\s*<__stack_chk_fail(?:@plt)?>", line):
            calls += 1
            if where and own_routine(where):
                own.append(where)
    how = (f"{calls} calls of __stack_chk_fail, {len(own)} of them in the program's own "
           f"routines ({', '.join(sorted(set(map(demangled, own)))) or 'none'})")
    if opts.built:
        objcopy = tool(processor, "objcopy")
        with tempfile.TemporaryDirectory() as tmp:
            same = text_section(objcopy, opts.program, tmp) == text_section(objcopy, built, tmp)
        if not same:
            say("Stack protected", False, f"{opts.program} does not hold the code of {built}")
            return 1 if not all(found) else 0
        how += f" in {built}, whose code {os.path.basename(opts.program)} holds"
    say("Stack protected", bool(own), how)
    return 0 if all(found) else 1


if __name__ == "__main__":
    sys.exit(main())
