"""The Windows console, as a person sees it. Under Wine, a program whose
standard input and output are a pseudo-terminal gets a real Windows
console, with its own line editing and echo; tmux renders the screen."""

import os
import subprocess
import tempfile
import time

from cases import BAD_COUNT, BAD_ELEMENT, D, E, END, NOT_NUMBER
from checks import Need, tool
from dialogue import QUIET
from harness import SHELL_ENV, shell_words

WINE = Need(lambda opts: None if opts.wine else
            "the Windows console: needs the Windows build, run under Wine")


# Each scenario: its name, its steps and the exit status. A step is (the keys
# typed, as tmux send-keys names them; what the console echoes of them; what
# the program then writes before it waits again or ends).
SCENARIOS = [
    ("the dialogue at the console: prompts, echo, errors and the listing", [
        (None, b"", D),
        (["12", "Enter"], b"12\n", BAD_COUNT + D),
        (["3 7 0", "Enter"], b"3 7 0\n", E + E + BAD_ELEMENT + E),
        (["abc", "Enter"], b"abc\n", NOT_NUMBER + E),
        (["8 9", "Enter"], b"8 9\n", E + b"7 8 9 "),
    ], 0),
    ("several answers on one line answer the questions in turn", [
        (None, b"", D),
        (["3 4 5 6", "Enter"], b"3 4 5 6\n", E + E + E + b"4 5 6 "),
    ], 0),
    ("Ctrl+Z then Enter ends the input", [
        (None, b"", D),
        (["2 5", "Enter"], b"2 5\n", E + E),
        (["C-z", "Enter"], b"^Z\n", END),
    ], 1),
]
WIDTH = 200


def group_console(cmd, opts, checks):
    with tempfile.TemporaryDirectory() as tmp, \
            checks.requiring(WINE, tool("tmux", "to render the screen")):
        conf = os.path.join(tmp, "tmux.conf")
        with open(conf, "w") as f:
            # The pane stays when the program ends, so that its screen and
            # its exit status can be read.
            # Its shell is sh, whatever the user's own: a build user may have
            # none (nologin), and tmux would start that.
            f.write("set -g remain-on-exit on\nset -g history-limit 10000\n"
                    "set -g default-shell /bin/sh\n")
        for k, (name, steps, status) in enumerate(SCENARIOS):
            sock = os.path.join(tmp, f"tmux{k}")
            checks.run(name, lambda sock=sock, steps=steps, status=status: console_scenario(
                "tmux", sock, conf, cmd, WIDTH, steps, status))


def lines_of(lines):
    """Lines as a screen shows them: no blanks at their ends, and none of
    the empty lines below the last one written."""
    lines = [line.rstrip() for line in lines]
    while lines and not lines[-1]:
        lines.pop()
    return lines


STEP = 15   # seconds for the console's screen to show what a step wants


def console_scenario(tmux, sock, conf, cmd, width, steps, status):
    def tm(*args):
        try:
            return subprocess.run([tmux, "-S", sock, *args], stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, timeout=15, env=env
                                  ).stdout.decode(errors="replace")
        except subprocess.TimeoutExpired:
            raise TmuxTimeout(f"tmux {args[0]} did not answer within 15 s") from None

    def screen():
        # The whole history: the console may redraw and scroll the window.
        # tmux's own note on a pane whose program has ended is not the
        # program's.
        text = tm("capture-pane", "-p", "-S", "-", "-t", "t")
        return lines_of(line for line in text.split("\n") if not line.startswith("Pane is dead"))

    def dead():
        return tm("display", "-p", "-t", "t", "#{pane_dead} #{pane_dead_status}").split()

    # The terminal's suspend character is Ctrl+Z, which Linux would turn into
    # a signal before Wine ever saw it.
    shell = "stty susp undef && exec " + shell_words(cmd)
    # Wine's error lines would land on the screen: a console starts Wine's
    # desktop process, which has no display here and says so.
    env = {**os.environ, **SHELL_ENV, "WINEDEBUG": "-all", "SHELL": "/bin/sh"}
    try:
        tm("-f", conf, "new-session", "-d", "-x", str(width), "-y", "50", "-s", "t", shell)
        text = b""
        for k, (keys, echo, shown) in enumerate(steps):
            if keys:
                tm("send-keys", "-t", "t", *keys)
            text += echo + shown
            want = lines_of(text.decode().split("\n"))
            got, deadline = screen(), time.monotonic() + STEP
            while got != want and time.monotonic() < deadline:
                time.sleep(0.1)
                got = screen()
            if got != want:
                return [f"after typing {keys}: the screen shows", *map(repr, got),
                        "wanted", *map(repr, want), f"pane: {dead()}"]
            if k == len(steps) - 1:
                break
            time.sleep(QUIET)
            if screen() != want or dead()[0] != "0":
                return [f"after typing {keys} the program did not wait: {screen()!r}, "
                        f"pane {dead()}"]
        deadline = time.monotonic() + STEP
        while dead()[0] != "1" and time.monotonic() < deadline:
            time.sleep(0.1)
        state = dead()
        if state[0] != "1":
            return ["the program did not end after the last step"]
        if screen() != want:
            return ["the screen changed as the program ended:", *map(repr, screen())]
        return [] if state[1] == str(status) else [f"exit status {state[1]}, expected {status}"]
    except TmuxTimeout as e:
        return [str(e)]
    finally:
        try:
            tm("kill-server")
        except TmuxTimeout:
            pass


class TmuxTimeout(Exception):
    pass
