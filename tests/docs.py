"""The documents, tried against the built program: the README, the guide
for contributors, the manual page and the Windows README.

A sample is a block of text whose first line is a shell's prompt and a
command, as a terminal shows it:

- a dialogue: the prompt and the program alone ("$ build/vettore",
  "$ vettore", "C:\\vettore>vettore.exe"), then the dialogue as the screen
  shows it, where what follows a question on its line is the answer typed;
  the shell's prompt comes back at the end of the last line, or alone on a
  line after it, as cmd shows it. The answers go to the program, and its
  output must be the dialogue's, byte for byte;
- a shell session ("$ " lines and what they print): the commands run in
  a shell, with the program where the sample says it is, and what they
  print must be what the sample shows.

Blocks whose first line is a Windows prompt and are not a dialogue show
commands only, and are not run. Every line the program writes on its own
(the error lines and the failure lines) must be listed in each document,
exactly, and nothing else in their form; main.cpp must hold each of them
too. What the README says that the release's packages need of the system
(the glibc, the kernel) is checked on those packages, by
tests/packages.py: this group judges the program, whatever the system it
was built on.
"""

import os
import re
import shutil
import tempfile

from cases import CAUSES, D, E, ERROR_LINES, FAILURE_LINES, WINDOWS_CAUSES
from project import ROOT, manual_footer_problems
from checks import NO_FILE_OFFSET, Need
from harness import (MARGIN, POSIX, SHELL_ENV, expect, line_ends, outcome_problems,
                     run, shell_words)

README = "README.md"
CONTRIBUTING = "CONTRIBUTING.md"
PROGRAM = "main.cpp"
MANUAL = "vettore.1"
WINDOWS_README = os.path.join("packaging", "windows", "README.txt")

SHELL_PROMPT = r"(?:\$ |(?:PS )?[A-Z]:\\[^>]*> ?)"
DIALOGUE = re.compile(SHELL_PROMPT.join(["^(", r")(?:build/vettore|vettore|vettore\.exe"
                                         r"|\.\\vettore\.exe)$"]))
QUESTION = re.compile(r"Inserisci [^:]*: ")
OWN_LINE = re.compile(r"(?:ERRORE|vettore): ")


def delimited_blocks(text, opens, closes, clean=lambda line: line):
    """The blocks between a line that starts with opens and the next one
    that starts with closes: (line number, lines, each passed to clean)."""
    blocks, block = [], None
    for k, line in enumerate(text.split("\n"), 1):
        if block is None:
            if line.startswith(opens):
                block = (k + 1, [])
        elif line.startswith(closes):
            blocks.append(block)
            block = None
        else:
            block[1].append(clean(line))
    return blocks


def markdown_blocks(text):
    """The fenced code blocks."""
    return delimited_blocks(text, "```", "```")


def mdoc_unescape(line):
    return (line.replace("\\e", "\\").replace("\\&", "").replace("\\-", "-")
            .replace("\\(aq", "'"))


def mdoc_blocks(text):
    """The literal displays, .Bd -literal to .Ed, unescaped."""
    return delimited_blocks(text, ".Bd -literal", ".Ed", mdoc_unescape)


def text_blocks(text):
    """The runs of lines indented by four blanks or more, dedented."""
    blocks, block = [], None
    for k, line in enumerate(text.split("\n"), 1):
        if line.startswith("    ") and line.strip():
            if block is None:
                block = (k, [])
                blocks.append(block)
            block[1].append(line[4:])
        else:
            block = None
    return blocks


def dialogue(lines, prompt):
    """What a dialogue's transcript types and shows: (the answers typed, the
    program's output), with b"\\n" line ends."""
    typed, shown = b"", b""
    end = prompt.rstrip()
    if len(lines) > 1 and lines[-1] == end:
        lines = lines[:-1]
        end = ""
    for k, line in enumerate(lines):
        last = k == len(lines) - 1
        if last:
            if not line.endswith(end):
                raise ValueError(f"the last line does not end with the prompt {end!r}")
            line = line[:len(line) - len(end)]
        pos = 0
        while m := QUESTION.match(line, pos):
            pos = m.end()
        if last:
            shown += line.encode()
        elif pos:
            shown += line[:pos].encode()
            typed += line[pos:].encode() + b"\n"
        else:
            shown += line.encode() + b"\n"
    return typed, shown


def wrappers(tmp, cmd):
    """A folder that holds the program as build/vettore, and one to put on
    PATH that holds it as vettore, both scripts that run cmd."""
    script = "#!/bin/sh\nexec " + shell_words(cmd) + ' "$@"\n'
    bin_dir = os.path.join(tmp, "bin")
    for path in (os.path.join(tmp, "build", "vettore"), os.path.join(bin_dir, "vettore")):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, 0o755)
    return bin_dir


def shell_problems(lines, cmd):
    """Runs a shell session's commands in a fresh folder and compares what
    they print with the lines that follow them."""
    commands = [line[2:] for line in lines if line.startswith("$ ")]
    shown = "".join(line + "\n" for line in lines if not line.startswith("$ "))
    want = shown.encode()
    with tempfile.TemporaryDirectory() as tmp:
        bin_dir = wrappers(tmp, cmd)
        env = {**os.environ, **SHELL_ENV,
               "PATH": bin_dir + os.pathsep + os.environ.get("PATH", "")}
        res = run(["bash", "-c", "\n".join(commands)], None, len(want) + MARGIN, cwd=tmp,
                  env=env)
    return outcome_problems(res, want, 0, b"")


BASH = Need(lambda opts: None if POSIX and shutil.which("bash") else "needs bash on a POSIX host")


def samples(name, blocks, cmd, opts, checks):
    found = 0
    for line_no, lines in blocks:
        if not lines or not re.match(SHELL_PROMPT, lines[0]):
            continue
        m = DIALOGUE.match(lines[0])
        label = f"{name}, line {line_no}: {lines[0]}"
        # A program alone and then more commands is no dialogue.
        if m and len(lines) > 1 and not any(re.match(SHELL_PROMPT, line)
                                            for line in lines[1:-1]):
            found += 1
            checks.run(label, lambda lines=lines, m=m: played(lines[1:], m.group(1), cmd, opts))
        elif lines[0].startswith("$ "):
            found += 1
            runs = sum(len(re.findall(r"(?<![\w.-])(?:build/)?vettore(?![\w.-])", line))
                       for line in lines if line.startswith("$ "))
            checks.run(label, lambda lines=lines: shell_problems(lines, cmd),
                       [BASH, *([NO_FILE_OFFSET] if runs > 1 else [])])
    checks.check(f"{name} holds samples", [] if found else ["no sample found"])


def played(lines, prompt, cmd, opts):
    """A dialogue's transcript, played: the answers it shows typed go to
    the program, whose output must be what it shows."""
    try:
        typed, shown = dialogue(lines, prompt)
    except ValueError as e:
        return [str(e)]
    return expect(cmd, line_ends(typed, opts.crlf), shown, 0, b"", opts.crlf)


def texts_problems(found, want=None):
    """The program's own lines (or the texts want), against the ones a
    document lists."""
    if want is None:
        want = ERROR_LINES + FAILURE_LINES
    want = {line.decode().rstrip("\n") for line in want}
    problems = [f"lists {t!r}, which the program never writes" for t in sorted(found - want)]
    return problems + [f"does not list {t!r}" for t in sorted(want - found)]


def causes_problems(found, want=CAUSES):
    """The causes that a failure line may end with, each written ": " and
    the cause, against those a document lists."""
    return texts_problems(found, want)


def group_docs(cmd, opts, checks):
    def read(path):
        with open(os.path.join(ROOT, path), encoding="ascii", newline="") as f:
            return f.read()

    readme, manual = read(README), read(MANUAL)
    windows = read(WINDOWS_README)
    checks.check(f"{WINDOWS_README} has Windows line ends",
                 [] if windows.count("\n") == windows.count("\r\n") else
                 ["some lines do not end in CR LF"])
    windows = windows.replace("\r\n", "\n")

    samples(README, markdown_blocks(readme), cmd, opts, checks)
    samples(CONTRIBUTING, markdown_blocks(read(CONTRIBUTING)), cmd, opts, checks)
    samples(MANUAL, mdoc_blocks(manual), cmd, opts, checks)
    samples(WINDOWS_README, text_blocks(windows), cmd, opts, checks)

    checks.check(f"{README}: the lines in its tables", texts_problems(
        set(re.findall(r"`((?:ERRORE|vettore): [^`]*)`", readme))))
    checks.check(f"{MANUAL}: the lines in DESCRIPTION and DIAGNOSTICS", texts_problems(
        {mdoc_unescape(m) for m in re.findall(r"^\.(?:Dl|It Li) (.*)$", manual, re.M)
         if OWN_LINE.match(m)}))
    in_samples = {k + line_no for line_no, lines in text_blocks(windows)
                  if re.match(SHELL_PROMPT, lines[0]) for k in range(len(lines))}
    checks.check(f"{WINDOWS_README}: the lines it lists", texts_problems(
        {line.strip() for k, line in enumerate(windows.split("\n"), 1)
         if k not in in_samples and OWN_LINE.match(line.strip())}))
    checks.check(f"{README}: the causes in its table", causes_problems(
        set(re.findall(r"^\| `: ([^`]*)` \|", readme, re.M))))
    checks.check(f"{MANUAL}: the causes in DIAGNOSTICS", causes_problems(
        {mdoc_unescape(m) for m in re.findall(r"^\.It Li : (.*)$", manual, re.M)}))
    checks.check(f"{WINDOWS_README}: the causes it lists", causes_problems(
        {line.strip()[2:] for line in windows.split("\n") if line.strip().startswith(": ")},
        WINDOWS_CAUSES))
    checks.check(f"{PROGRAM}: every text of the dialogue", program_problems(read(PROGRAM)))
    checks.check(f"{MANUAL}: its footer names the project and its version",
                 manual_footer_problems(manual))


LITERAL = r'"(?:[^"\\\n]|\\.)*"'


def program_problems(source):
    """The texts that the program's source does not hold: its string
    literals are joined where they stand side by side, as the compiler
    joins them."""
    runs = re.findall(rf"{LITERAL}(?:\s*{LITERAL})*", source)
    texts = [re.sub(r'"\s*"', "", run)[1:-1].replace("\\n", "\n") for run in runs]
    return [f"does not hold {t.decode()!r}"
            for t in [D, E] + ERROR_LINES + FAILURE_LINES + CAUSES
            if not any(t.decode().rstrip("\n") in s for s in texts)]
