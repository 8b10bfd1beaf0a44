"""The page, in a real browser, headless or in a display of Xvfb's, driven
by tests/web/browser.mjs as a user would use it, opened straight from its
folder or served over HTTP. One engine a run: Debian's chromium by default
(VETTORE_CHROMIUM names another), Firefox where VETTORE_FIREFOX names it,
WebKitGTK where VETTORE_WEBKIT names its WebKitWebDriver; every engine
plays the same scenarios, the table below. What the page then shows, its
status line, where the keyboard focus is and what a screen reader is told
must be exactly what the dialogue gives, with what the user sent echoed
as a console does, as long as the program was there to read it; and it
must stay so however long the dialogue, on a phone, without a file,
JavaScript or WebAssembly, on a host that allows the page its own files
alone or sends them wrong, offline, with a console clean of errors and no
request outside the page's folder. What "Copia" and "Salva" give must be
the dialogue, as text.

Each scenario opens a copy of the page whose index.html loads, first in
its head, prova.js: tests/web/recorder.js, which keeps what the checks
read of the page's console, its live regions, each Ctrl+D and what a
Content-Security-Policy refused. The copies without a file, without
WebAssembly, that cannot start the program or have no clipboard are made
from it. A scenario served over HTTP has a server of its own, with the
headers and the types it asks for.
"""

import contextlib
import hashlib
import http.server
import json
import os
import re
import shutil
import tempfile
import threading
import time
from urllib.parse import unquote, urlparse

from cases import BAD_COUNT, BAD_ELEMENT, D, E, END, NOT_NUMBER
from checks import LOOPBACK, Need, tool
from harness import run

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web")
DRIVER = os.path.join(HERE, "browser.mjs")
RECORDER = os.path.join(HERE, "recorder.js")
MODULES = os.path.join(HERE, "node_modules", "puppeteer-core")
# The recorder's name beside each copy of the page.
PROVA = "prova.js"
# The path a scenario's server takes as the order to stop serving the page.
UNPLUG = "/.stacca"


def shown(*parts):
    return "".join(p.decode() if isinstance(p, bytes) else p for p in parts)


def typed(line):
    """A line typed and sent with Enter."""
    return [{"type": line}, {"press": "Enter"}]


def filled(line):
    """A line put in the box at once and sent with Enter: for long ones."""
    return [{"fill": line}, {"press": "Enter"}]


LOOK = {"look": True}
# Until the page says what became of a copy or a download.
NOTED = {"noted": True}
ENDED = [{"ended": True}, LOOK]
START = shown(D)
# The accessible names of the box, the question it answers.
ASKS_D, ASKS_E = shown(D).strip(), shown(E).strip()
MANCA = ("La pagina non trova i file che le servono: estrai dallo zip tutta la cartella, "
         "non solo index.html, e apri index.html dalla cartella estratta. Se la pagina "
         "\u00e8 su un sito, chi lo gestisce deve metterci tutta la cartella e servire i "
         "file con i tipi che dice README.txt.")
RIFIUTATO = ("Il browser non esegue gli script della pagina: il sito che la ospita non li ha "
             "tutti, o li manda con un tipo che non \u00e8 quello di JavaScript. Chi gestisce "
             "il sito deve metterci tutta la cartella e servire i file .js come text/javascript "
             "(README.txt dice come).")
SENZA_STILE = ("Il browser non usa il foglio di stile della pagina, pagina.css: il sito che "
               "la ospita non lo ha, o lo manda con un tipo che non \u00e8 quello dei fogli di "
               "stile. Chi gestisce il sito deve metterci tutta la cartella e servire i file .css "
               "come text/css (README.txt dice come).")
VECCHIO = ("Questo browser non esegue WebAssembly, che serve alla pagina: aprila con un "
           "browser aggiornato (Chrome, Edge, Firefox o Safari).")
VIETATO = ("Il sito che ospita la pagina non le permette di eseguire WebAssembly, che le "
           "serve: chi gestisce il sito deve aggiungere 'wasm-unsafe-eval' a script-src nella "
           "sua Content-Security-Policy (README.txt dice come).")
GUASTO = ("Il browser non \u00e8 riuscito ad avviare il programma: ricarica la pagina, e se "
          "non basta aprila con un browser aggiornato (Chrome, Edge, Firefox o Safari).")
NOSCRIPT = ("La pagina ha bisogno di JavaScript, che in questo browser \u00e8 disattivato: "
            "attivalo e ricarica la pagina.")
BUTTONS = ["Chiudi l'input", "Nuova esecuzione", "Copia", "Salva"]
COPIED = "Il dialogo \u00e8 negli appunti."
# The name of a saved dialogue: the date and time of its run.
SAVED_NAME = re.compile(r"vettore-\d{4}-\d\d-\d\d-\d\d-\d\d-\d\d\.txt")
# The Content-Security-Policy of a strict host, and the one README.txt
# gives a host, with the style-src that its default-src implies spelled out.
SELF_ONLY = "default-src 'self'"
STRICT = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'"


def result_line(status, unread=0):
    """The status line at the end of a run, and what it means."""
    line = f"Fine: stato {status}" + {
        0: ", il dialogo \u00e8 completo.",
        1: ", l'esecuzione non \u00e8 riuscita: la riga qui sopra dice perch\u00e9."}[status]
    if unread == 1:
        line += " L'ultima riga mandata non \u00e8 stata letta: il programma era gi\u00e0 finito."
    elif unread:
        line += (f" Le ultime {unread} righe mandate non sono state lette: il programma era "
                 "gi\u00e0 finito.")
    return line


def at(text, status="", focus="riga", **more):
    """What a report must show: the transcript, the status line, the focus,
    and any other field of the report that the row names."""
    return {"text": text, "status": status, "focus": focus, **more}


def done(text, status=0, unread=0, focus="stato", **more):
    """A run that has ended: the box gone, the focus on the status line
    unless a key has moved it since."""
    return at(text, result_line(status, unread), focus, box=False, **more)


def heard(*parts):
    """What a screen reader reads, as the report gives it: blanks as one."""
    return " ".join(shown(*parts).split())


def kept(text, status=None, unread=0):
    """What Copia and Salva give: the dialogue, then the status line on a
    line of its own once the run has ended."""
    text = text if text.endswith("\n") or status is None else text + "\n"
    text += "" if status is None else result_line(status, unread)
    return text if text.endswith("\n") else text + "\n"


def lines_by(way):
    """The steps and the reports of "3", "4", "8" and "1" on lines of their
    own put in the box at once, the way given (paste, drop, insert): each
    line is sent as if typed, and the last stays in the box."""
    return ([{way: "3\n4\n8\n1"}, {"wait": shown(E)}, LOOK, *typed("5"), *ENDED],
            [at(START),
             at(shown(D, "3\n", E, "4\n", E, "8\n", E), label=ASKS_E, typed="1"),
             done(shown(D, "3\n", E, "4\n", E, "8\n", E, "15\n", "4 8 15 "))])


def touched(report):
    """A report after a click or a tap on a button, which leaves the focus
    where the engine puts it: on the button, or nowhere."""
    return {k: v for k, v in report.items() if k != "focus"}


def cannot(notice):
    """A page that cannot run: it says why, and offers no box to type in."""
    return {"notices": [notice], "box": False}


def wrong(times, line=NOT_NUMBER):
    """What so many wrong answers to the count give."""
    return shown((line + D) * times)


LONG = " ".join(["x"] * 500)
PHONE_LINES = [" ".join(["11"] * 30), " ".join(["99999999999"] * 8), "9" * 60]
PASTED = "x\n" * 100000 + "1 5\n"

# name, how the page is opened, steps, then what each report (the page as
# loaded, then each "look") must show. The page is the folder as built
# unless "page" names a copy: "no-program" without vettore.js, "alone" the
# index.html alone, "no-wasm" with WebAssembly removed before any script
# runs, "no-start" with a WebAssembly that cannot start the program,
# "late-start" with one that starts the program's second run only once text
# has been dropped on the box, "no-clipboard" without the browser's
# clipboard call (as on a host on plain HTTP). "serve" serves it over HTTP,
# with the headers it gives ("csp", "nosniff"), "js" the type of .js files
# and "css" that of .css files. "phone" opens it on a phone (or in the
# narrowest window), "media" with those CSS media features (dark colours,
# forced colours); "only" names the one engine that can play the row;
# "quiet": False where the console is bound to show an error.
SCENARIOS = [
    ("the page as it loads, and a dialogue with a wrong count, then a new run", {},
     # A listener answers once the question is heard: without the wait, the
     # next answer can go before the page has drawn a frame, and what the
     # program wrote after 3 4 0 is then read out with the status instead.
     [*typed("12"), *typed("3 4 0"), {"wait": shown(BAD_ELEMENT, E)},
      *typed("8 15"), *ENDED,
      {"click": "#nuova"}, {"wait": START}, LOOK, *typed("1 7"), *ENDED],
     [at(START, label=ASKS_D, box=True, notices=[], announced=START, field="input text",
         ring="visible", said=ASKS_D, styled=True),
      done(shown(D, "12\n", BAD_COUNT, D, "3 4 0\n", E, E, BAD_ELEMENT, E, "8 15\n", E,
                 "4 8 15 "),
           announced=shown(D, BAD_COUNT, D, E, E, BAD_ELEMENT, E),
           said=heard(E, "4 8 15 ", result_line(0))),
      at(START, label=ASKS_D, box=True,
         announced=shown(D, BAD_COUNT, D, E, E, BAD_ELEMENT, E, D)),
      done(shown(D, "1 7\n", E, "7 "), said=heard(E, "7 ", result_line(0)))]),
    ("several answers on one line answer the questions in turn", {},
     [*typed("3 4"), {"wait": shown(E, E)}, LOOK, *typed("5 6"), *ENDED],
     [at(START),
      at(shown(D, "3 4\n", E, E), label=ASKS_E),
      done(shown(D, "3 4\n", E, E, "5 6\n", E, "4 5 6 "))]),
    ("Ctrl+D at an element ends the input", {},
     [*typed("2 5"), {"wait": shown(E, E)}, {"press": "Control+d"}, *ENDED],
     [at(START), done(shown(D, "2 5\n", E, E, END), 1, said=heard(END, result_line(1)))]),
    ("Ctrl+D is the key marked D, whatever letter the layout gives it", {},
     [*typed("2 5"), {"wait": shown(E, E)},
      {"key": {"key": "\u0432", "code": "KeyD", "ctrlKey": True}}, *ENDED],
     [at(START), done(shown(D, "2 5\n", E, E, END), 1)]),
    ("a line longer than a read takes reaches the program whole, before the next", {},
     [*filled(" " * 2100 + "2"), *typed("7"), *typed("9"), *ENDED],
     [at(START), done(shown(D, " " * 2100, "2\n", E, "7\n", E, "9\n", "7 9 "))]),
    ("600 wrong answers and 1 5 on one line are all answered", {},
     [*filled(" ".join(["x"] * 600 + ["1", "5"])), *ENDED],
     [at(START), done(shown(D, " ".join(["x"] * 600 + ["1", "5"]), "\n",
                            wrong(600), E, "5 "))]),
    ("a count of 1,023 zeros and a 3 is a count of 3", {},
     [*filled("0" * 1023 + "3"), {"wait": shown(E)}, LOOK, *typed("1 2 3"), *ENDED],
     [at(START), at(shown(D, "0" * 1023, "3\n", E), label=ASKS_E),
      done(shown(D, "0" * 1023, "3\n", E, "1 2 3\n", E, E, "1 2 3 "))]),
    ("the answers go as UTF-8: a byte-order mark before the first is skipped", {},
     [*filled("\ufeff2 4 \u00e8 6"), *ENDED],
     [at(START), done(shown(D, "\ufeff2 4 \u00e8 6\n", E, E, NOT_NUMBER, E, "4 6 "))]),
    ("a paste of several lines sends each as typed, and leaves the last one in the box", {},
     *lines_by("paste")),
    ("text with line ends dropped on the box is sent a line at a time, as a paste is", {},
     *lines_by("drop")),
    ("lines that a phone's keyboard puts in, with no paste, are sent a line at a time",
     {"phone": True, "only": "chromium"}, *lines_by("insert")),
    ("a paste of two runs' answers shows what the one run read, and no more", {},
     [{"paste": "2 5 9\n1 7\n"}, *ENDED],
     [at(START), done(shown(D, "2 5 9\n", E, E, "5 9 "), unread=1)]),
    ("answers sent before the program has started show what it read, and no more",
     {"page": "late-start"},
     [{"click": "#nuova"}, {"drop": "3\n4\n8 15\n1 7\n"}, *ENDED],
     [at(START), done(shown(D, "3\n", E, "4\n", E, "8 15\n", E, "4 8 15 "), unread=1)]),
    ("1 and 5, then 9,998 lines of 8 in one paste: nothing after the listing", {},
     [{"paste": "1\n5\n" + "8\n" * 9998}, *ENDED],
     [at(START), done(shown(D, "1\n", E, "5\n", "5 "), unread=9998)]),
    ("an Enter after the last answer leaves the result, and Ctrl+D stays in the page", {},
     [*typed("1 5"), {"ended": True}, {"press": "Enter"}, {"press": "Enter"}, LOOK,
      {"press": "Tab"}, {"press": "Control+d"}, LOOK,
      {"press": "Enter"}, {"wait": START}, LOOK],
     [at(START),
      done(shown(D, "1 5\n", E, "5 ")),
      at(shown(D, "1 5\n", E, "5 "), result_line(0), "nuova"),
      at(START)]),
    ("the buttons, on a phone: each a touch target, one ends the input, one starts again",
     {"phone": True},
     [*typed("2 5"), {"wait": shown(E, E)}, LOOK, {"tap": "#chiudi"}, *ENDED, {"tap": "#nuova"},
      {"wait": START},
      LOOK],
     [at(START, buttons=BUTTONS),
      at(shown(D, "2 5\n", E, E), buttons=BUTTONS),
      done(shown(D, "2 5\n", E, E, END), 1, buttons=BUTTONS[1:]),
      at(START, buttons=BUTTONS)]),
    ("the buttons, from the keyboard: the box, then Chiudi l'input", {},
     [*typed("3"), {"type": "4"}, {"press": "Tab"}, LOOK, {"press": " "}, *ENDED],
     [at(START),
      at(shown(D, "3\n", E), "", "chiudi"),
      done(shown(D, "3\n", E, "4", E, END), 1)]),
    ("on a phone, no number or word is split across lines", {"phone": True},
     [*filled(PHONE_LINES[0]), *filled(PHONE_LINES[1]), *filled(PHONE_LINES[2]),
      {"frame": True}, LOOK, *typed("1 5"), *ENDED],
     [at(START, split=[], wider=False),
      at(shown(D, PHONE_LINES[0], "\n", wrong(30, BAD_COUNT), PHONE_LINES[1], "\n",
               wrong(8, BAD_COUNT), PHONE_LINES[2], "\n", BAD_COUNT, D),
         split=[], wider=False),
      done(shown(D, PHONE_LINES[0], "\n", wrong(30, BAD_COUNT), PHONE_LINES[1], "\n",
                 wrong(8, BAD_COUNT), PHONE_LINES[2], "\n", BAD_COUNT, D,
                 "1 5\n", E, "5 "), split=[], wider=False, shows=["nuova"])]),
    ("a click on the transcript gives the box the focus back, and text can still be chosen",
     {},
     [*typed("12"), {"wait": shown(BAD_COUNT, D)}, {"press": "Tab"}, {"click": "#uscita > div"},
      LOOK,
      {"drag": "#uscita > div"}, LOOK],
     [at(START),
      at(shown(D, "12\n", BAD_COUNT, D), selected=""),
      {"chosen": shown(D, "12")}]),
    ("a click on the empty page gives the box the focus back", {},
     [{"press": "Tab"}, {"clickAt": [0.5, 0.97]}, LOOK, *typed("12"),
      {"wait": shown(BAD_COUNT, D)}, LOOK],
     [at(START), at(START), at(shown(D, "12\n", BAD_COUNT, D))]),
    ("a double click on Nuova esecuzione leaves the cursor in the new run's box", {},
     [*filled(" ".join(["x"] * 40)), {"wait": wrong(40)}, {"dblclick": "#nuova"},
      {"wait": START}, LOOK, *typed("2"), {"wait": shown(E)}, LOOK],
     [at(START), at(START), at(shown(D, "2\n", E), label=ASKS_E)]),
    ("text chosen and copied with Ctrl+C, and the next keys still reach the box", {},
     [*typed("12"), {"wait": shown(BAD_COUNT, D)}, {"drag": "#uscita > div"},
      {"press": "Control+c"}, *typed("3"), {"wait": shown(E)}, {"clipboard": True}, LOOK],
     [at(START), at(shown(D, "12\n", BAD_COUNT, D, "3\n", E), clipped=shown(D, "12"))]),
    ("Ctrl+A in the empty box chooses the whole dialogue, to copy it", {},
     [*typed("12"), {"wait": shown(BAD_COUNT, D)}, {"press": "Control+a"},
      {"press": "Control+c"}, {"clipboard": True}, LOOK, *typed("3"), {"wait": shown(E)}, LOOK],
     [at(START), at(shown(D, "12\n", BAD_COUNT, D), focus="body",
                    clipboard=shown(D, "12\n", BAD_COUNT, D)),
      at(shown(D, "12\n", BAD_COUNT, D, "3\n", E))]),
    ("Copia and Salva from the keyboard give the whole dialogue, during a run and after", {},
     [*typed("3"), {"wait": shown(E)}, {"press": "Tab"}, {"press": "Tab"}, {"press": "Tab"},
      {"press": "Enter"}, NOTED, {"clipboard": True}, LOOK, {"type": "4 8 15"}, {"press": "Enter"},
      *ENDED, {"press": "Tab"}, {"press": "Tab"}, {"press": "Tab"}, {"press": "Enter"},
      {"saved": True}, LOOK, {"press": "Shift+Tab"}, {"press": "Enter"}, NOTED, {"clipboard": True},
      LOOK],
     [at(START),
      at(shown(D, "3\n", E), focus="copia", clipboard=kept(shown(D, "3\n", E)), note=COPIED),
      done(shown(D, "3\n", E, "4 8 15\n", E, E, "4 8 15 ")),
      done(shown(D, "3\n", E, "4 8 15\n", E, E, "4 8 15 "), focus="salva",
           saved=kept(shown(D, "3\n", E, "4 8 15\n", E, E, "4 8 15 "), 0)),
      done(shown(D, "3\n", E, "4 8 15\n", E, E, "4 8 15 "), focus="copia", note=COPIED,
           clipboard=kept(shown(D, "3\n", E, "4 8 15\n", E, E, "4 8 15 "), 0))]),
    ("Copia and Salva by touch, on a phone", {"phone": True},
     [*typed("2"), {"type": "5"}, {"tap": "#chiudi"}, *ENDED, {"tap": "#copia"}, NOTED,
      {"clipboard": True}, LOOK, {"tap": "#salva"}, {"saved": True}, LOOK],
     [at(START),
      done(shown(D, "2\n", E, "5", E, END), 1),
      touched(done(shown(D, "2\n", E, "5", E, END), 1, note=COPIED,
                   clipboard=kept(shown(D, "2\n", E, "5", E, END), 1))),
      touched(done(shown(D, "2\n", E, "5", E, END), 1,
                   saved=kept(shown(D, "2\n", E, "5", E, END), 1)))]),
    ("Copia copies the dialogue where the browser has no clipboard call",
     {"page": "no-clipboard"},
     [*typed("1 7"), {"ended": True}, {"click": "#copia"}, NOTED, {"clipboard": True}, LOOK],
     [at(START), touched(done(shown(D, "1 7\n", E, "7 "), note=COPIED,
                              clipboard=kept(shown(D, "1 7\n", E, "7 "), 0)))]),
    ("in dark colours the box's focus ring stands out still",
     {"media": {"prefers-color-scheme": "dark"}, "only": "chromium"}, [],
     [at(START, ring="visible")]),
    ("in forced colours the box's focus ring stands out still",
     {"media": {"forced-colors": "active"}, "only": "chromium"}, [], [at(START, ring="visible")]),
    ("without vettore.js, the page says to extract the whole folder",
     {"page": "no-program", "quiet": False}, [], [cannot(MANCA)]),
    ("index.html alone, as opened from inside the zip, says to extract the whole folder",
     {"page": "alone", "quiet": False}, [], [cannot(MANCA)]),
    ("without WebAssembly, the page asks for a current browser", {"page": "no-wasm"}, [],
     [cannot(VECCHIO)]),
    ("a program that cannot start gives a notice, not a dead box", {"page": "no-start"}, [],
     [cannot(GUASTO)]),
    ("with JavaScript off, the page asks for it", {"javascript": False, "only": "chromium"},
     [], [cannot(NOSCRIPT)]),
    ("served over HTTP, the page asks for its own files alone", {"serve": {}},
     [*typed("1 5"), *ENDED], [at(START), done(shown(D, "1 5\n", E, "5 "))]),
    ("served with default-src 'self', the page says that the host allows no WebAssembly",
     {"serve": {"csp": SELF_ONLY}, "quiet": False}, [],
     [{**cannot(VIETATO), "violations": ["wasm"]}]),
    ("served with script-src 'self' 'wasm-unsafe-eval', the dialogue runs, styled",
     {"serve": {"csp": STRICT}},
     [*typed("1 5"), *ENDED],
     [at(START, styled=True, ring="visible", violations=[]),
      done(shown(D, "1 5\n", E, "5 "), styled=True, violations=[])]),
    (".js sent as text/plain with nosniff: the page says the host refuses its scripts",
     {"serve": {"js": "text/plain", "nosniff": True}, "quiet": False}, [],
     [cannot(RIFIUTATO)]),
    (".js and .css sent as text/plain with nosniff: the notice speaks to a host too",
     {"serve": {"js": "text/plain", "css": "text/plain", "nosniff": True}, "quiet": False},
     [], [cannot(MANCA)]),
    (".css sent as text/plain: the page says the host refuses its stylesheet",
     {"serve": {"css": "text/plain"}, "quiet": False}, [], [cannot(SENZA_STILE)]),
    ("over HTTP, once opened, the page reloads and runs with the network off",
     {"serve": {}},
     [{"controlled": True}, {"unplug": True}, {"reload": True}, {"wait": START}, LOOK,
      *typed("1 5"), *ENDED],
     [at(START), at(START), done(shown(D, "1 5\n", E, "5 "))]),
    ("over HTTP, the page can be installed as an app", {"serve": {}, "only": "chromium"},
     [{"controlled": True}, {"installable": True}, LOOK],
     [at(START), at(START, installable={"errors": [], "manifest": []})]),
    ("100,000 wrong answers in one paste are all answered",
     {},
     [{"paste": PASTED, "within": 60000}, {"ended": True, "within": 60000}, LOOK],
     [at(START), done(shown(D, shown("x\n", NOT_NUMBER, D) * 100000, "1 5\n", E, "5 "))]),
]
LONG_DIALOGUE = "a long dialogue: 20 lines of 500 wrong answers each, then 1 5"
SCENARIOS.append(
    (LONG_DIALOGUE, {},
     [{"mark": True}, *[s for _ in range(20) for s in [*filled(LONG), {"frame": True},
                                                        {"mark": True}]],
      *typed("1 5"), *ENDED],
     [at(START), done(shown(D, shown(LONG, "\n", wrong(500)) * 20, "1 5\n", E, "5 "))]))

TIMING = "the time of a long dialogue grows with its length alone"
# The long dialogue ends within this, on a machine shared with other work;
# and, on the straight line that fits the time of each of its lines, the
# last line takes at most so many times the first. A page that lays out
# the whole transcript once a frame makes it five times or more; one that
# does so at each write misses the bound by far.
TIME_BOUND = 10.0
RATIO_BOUND = 2.5
QUIET = "no error reaches the browser's console, on any run"
OUTSIDE = "the page asks for nothing outside its folder"

PAGE = Need(lambda opts: None if opts.page else
            "the page: needs --page, the folder of a web build's page")
PUPPETEER = Need(lambda opts: None if os.path.isdir(MODULES) else
                 "the page: needs puppeteer-core, which `npm ci --prefix tests/web` installs")


def engine():
    """(name, path) of the engine this run drives, or (None, why not)."""
    firefox, webkit = os.environ.get("VETTORE_FIREFOX"), os.environ.get("VETTORE_WEBKIT")
    if firefox and webkit:
        return None, "the page: VETTORE_FIREFOX and VETTORE_WEBKIT name two engines; one a run"
    if webkit:
        if not shutil.which("Xvfb"):
            return None, "the page in WebKit: needs Xvfb (Debian's xvfb)"
        return "webkit", webkit
    if firefox:
        return "firefox", firefox
    chromium = os.environ.get("VETTORE_CHROMIUM") or shutil.which("chromium")
    if not chromium:
        return None, "the page: needs Debian's chromium (or VETTORE_CHROMIUM, VETTORE_FIREFOX, " \
                     "VETTORE_WEBKIT)"
    return "chromium", chromium


def group_browser(cmd, opts, checks):
    kind, where = engine()
    names = [f"in the browser: {name}" for name, *_ in SCENARIOS]
    extra = [TIMING, QUIET, OUTSIDE]
    why = checks.unmet([PAGE, tool("node", "to drive the browser"), PUPPETEER]) or \
        (None if kind else where)
    if why:
        for name in names + extra:
            checks.skip(name, why)
        return
    chosen = []
    for sc, name in zip(SCENARIOS, names):
        how = sc[1]
        # A scenario that only one engine can play is none of another's
        # checks.
        if how.get("only", kind) != kind:
            checks.absent(name, f"only {how['only']} can play this here")
            continue
        if not checks.wanted(name) and not (checks.wanted(TIMING) and sc[0] == LONG_DIALOGUE):
            continue
        if "serve" in how and checks.unmet([LOOPBACK]):
            checks.skip(name, checks.unmet([LOOPBACK]))
        else:
            chosen.append((sc, name))
    # The requests and the console are those of every scenario: all of
    # them, when those two are asked for alone.
    if not chosen and (checks.wanted(QUIET) or checks.wanted(OUTSIDE)):
        chosen = [(sc, name) for sc, name in zip(SCENARIOS, names)
                  if sc[1].get("only", kind) == kind and
                  ("serve" not in sc[1] or not checks.unmet([LOOPBACK]))]
    if chosen:
        with tempfile.TemporaryDirectory(prefix="vettore-page-") as tmp:
            drive(kind, where, opts, checks, chosen, tmp)


# The copies of the page: which of its files each leaves out, and what its
# recorder does first.
VARIANTS = {
    "page": ([], ""),
    "no-program": (["vettore.js"], ""),
    "alone": (None, ""),
    "no-wasm": ([], "delete window.WebAssembly;\n"),
    # The program's module fails, as it would for want of memory; the
    # smallest, which the page tries first, goes through.
    "no-start": ([], "(function (instantiate) {\n"
                     "  WebAssembly.instantiate = function (what) {\n"
                     "    return what instanceof WebAssembly.Module\n"
                     "      ? Promise.reject(new RangeError('no memory'))\n"
                     "      : instantiate.apply(WebAssembly, arguments);\n"
                     "  };\n"
                     "})(WebAssembly.instantiate);\n"),
    # The first run starts as ever; the second, once the box has had a
    # drop, as a slow device would start it after text sent at once.
    "late-start": ([], "(function (instantiate) {\n"
                       "  var runs = 0;\n"
                       "  WebAssembly.instantiate = function (what) {\n"
                       "    var args = arguments;\n"
                       "    if (!(what instanceof WebAssembly.Module) || runs++ === 0)\n"
                       "      return instantiate.apply(WebAssembly, args);\n"
                       "    return new Promise(function (resolve) {\n"
                       "      document.addEventListener('drop', function () {\n"
                       "        setTimeout(resolve, 0);\n"
                       "      }, { once: true });\n"
                       "    }).then(function () { return instantiate.apply(WebAssembly, args); });\n"
                       "  };\n"
                       "})(WebAssembly.instantiate);\n"),
    "no-clipboard": ([], "Object.defineProperty(Navigator.prototype, 'clipboard', "
                         "{ value: undefined });\n"),
}


def page_files(folder):
    """The files of the page's folder."""
    return sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))


def copies(folder, tmp):
    """The copies of the page that the scenarios open, each with the
    recorder, prova.js, loaded first in the head of its index.html:
    {variant: folder}."""
    with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
        page = f.read()
    with open(RECORDER, encoding="utf-8") as f:
        recorder = f.read()
    head = page.lower().find("<head>")
    if head < 0:
        raise ValueError("index.html has no <head>")
    head += len("<head>")
    made = {}
    for variant, (left_out, first) in VARIANTS.items():
        dest = made[variant] = os.path.join(tmp, variant)
        os.mkdir(dest)
        for name in [] if left_out is None else page_files(folder):
            if name != "index.html" and name not in left_out:
                shutil.copyfile(os.path.join(folder, name), os.path.join(dest, name))
        with open(os.path.join(dest, PROVA), "w", encoding="utf-8") as f:
            f.write(recorder + first)
        with open(os.path.join(dest, "index.html"), "w", encoding="utf-8") as f:
            f.write(f'{page[:head]}\n<script src="{PROVA}"></script>{page[head:]}')
    return made


class Served:
    """A folder over HTTP on the loopback network, each path asked kept,
    with the headers that serve asks for ("csp": a
    Content-Security-Policy, "nosniff": X-Content-Type-Options), "js"
    the type of .js files and "css" that of .css files. Nothing goes into a browser's own cache: what
    the page has offline, its service worker kept. Asked for UNPLUG, it
    serves nothing more of the page, as a network gone would: every
    request but the recorder's gets its connection closed unanswered."""

    def __init__(self, folder, serve):
        asked = self.asked = []
        gone = self.gone = threading.Event()
        headers = [("Cache-Control", "no-store")]
        if serve.get("csp"):
            headers.append(("Content-Security-Policy", serve["csp"]))
        if serve.get("nosniff"):
            headers.append(("X-Content-Type-Options", "nosniff"))
        types = {f".{kind}": serve[kind] for kind in ("js", "css") if serve.get(kind)}

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **types}

            def __init__(self, *a, **kw):
                super().__init__(*a, directory=folder, **kw)

            def do_GET(self):
                if self.path == UNPLUG:
                    gone.set()
                    self.send_response(204)
                    self.end_headers()
                    return
                if gone.is_set() and self.path != "/" + PROVA:
                    self.close_connection = True
                    return
                asked.append(self.path)
                super().do_GET()

            def end_headers(self):
                for name, value in headers:
                    self.send_header(name, value)
                super().end_headers()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}/"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()
        self.thread.join(5)


def drive(kind, where, opts, checks, chosen, tmp):
    """Plays the chosen scenarios in one browser, and gives each its line."""
    made = copies(os.path.abspath(opts.page), tmp)
    own = set(page_files(opts.page))
    with contextlib.ExitStack() as stack:
        job, servers = [], []
        for (name, how, steps, _), _ in chosen:
            folder = made[how.get("page", "page")]
            served = stack.enter_context(Served(folder, how["serve"])) \
                if "serve" in how else None
            servers.append(served)
            job.append({"url": served.base + "index.html" if served else
                        "file://" + os.path.join(folder, "index.html"),
                        "unplug": served.base + UNPLUG.lstrip("/") if served else None,
                        "phone": how.get("phone", False), "media": how.get("media", {}),
                        "javascript": how.get("javascript", True), "steps": steps})
        started = time.monotonic()
        # The browsers' profiles go into the private folder too, which goes
        # however the driver ends.
        res = run(["node", DRIVER, kind, where], json.dumps({"scenarios": job}).encode(),
                  16 << 20, timeout=480, env={**os.environ, "TMPDIR": tmp})
        asked = [list(served.asked) if served else [] for served in servers]
    problems = []
    if res.problem or res.returncode != 0:
        problems = [f"the browser did not drive the page: {res.problem or res.returncode}",
                    *res.stderr[-3000:].decode(errors="replace").splitlines()]
    else:
        try:
            got = json.loads(res.stdout)
        except ValueError as e:
            problems = [f"the browser gave no report: {e}: {res.stdout[:300]!r}"]
    if problems:
        # Each check that was to be made fails: the first with the whole
        # reason.
        for k, name in enumerate([name for _, name in chosen] + [TIMING, QUIET, OUTSIDE]):
            checks.check(name, problems if k == 0 else problems[:1])
        return
    engine_name = f"{got['engine']} ({got['version']})"
    errors, outside, requests = [], [], 0
    for ((name, how, _, wanted), check_name), result, served, paths in zip(
            chosen, got["results"], servers, asked):
        problems = compare(wanted, result)
        if served:
            strays = sorted(set(paths) - {"/" + f for f in own} - {"/" + PROVA})
            problems += [f"over HTTP it asked for {p}" for p in strays]
        if name == LONG_DIALOGUE and checks.wanted(TIMING):
            checks.check(TIMING, *timing(result))
        if checks.wanted(check_name):
            checks.check(check_name, problems)
        reports = result["reports"]
        if how.get("quiet", True) and how.get("javascript", True):
            seen = result["errors"] + (reports[-1].get("errors") or [] if reports else [])
            errors += [f"{name}: {e}" for e in seen]
        base = served.base if served else made[how.get("page", "page")]
        requests += len(result["requests"])
        outside += [u for u in result["requests"] if not inside(u, base)]
    checks.check(QUIET, errors[:20], [f"in {engine_name}"])
    checks.check(OUTSIDE, [f"it asked for {u[:200]}" for u in outside[:20]],
                 [f"in {engine_name}: {requests} requests; "
                  f"{time.monotonic() - started:.1f} s in all"])


def compare(wanted, result):
    """What the reports of a scenario show that they should not."""
    reports, problems = result["reports"], []
    if result.get("late"):
        problems.append(f"a step waited in vain: {result['late']}")
    for k, want in enumerate(wanted):
        if k >= len(reports):
            problems.append(f"report {k + 1}: none; the page stopped after "
                            f"{len(reports)}: {brief(reports[-1]) if reports else None}")
            break
        r = reports[k]
        for key, value in want.items():
            have = r.get(key)
            if key == "text" and have is None and r.get("sha256") is not None:
                # Too long to carry whole: its length and its digest.
                have = (r["length"], r["sha256"])
                value = (len(value), hashlib.sha256(value.encode()).hexdigest())
            elif key == "buttons":
                have = [b["text"] for b in r["buttons"] or []]
                small = [b for b in r["buttons"] or [] if b["height"] < 44 or b["width"] < 44]
                problems += [f"report {k + 1}: the button {b['text']!r} is {b['width']} by "
                             f"{b['height']} px, less than 44" for b in small]
            elif key == "chosen":
                have, value = r.get("selected"), f"a start of {value!r}, and no focus on the box"
                if have and shown(want["chosen"]).startswith(have.strip()) and \
                        r.get("focus") != "riga":
                    continue
            elif key == "clipped":
                have, value = r.get("clipboard"), f"a start of {value!r}"
                if have and shown(want["clipped"]).startswith(have.strip()):
                    continue
            elif key == "ring":
                have = ring(r.get("ring"))
            elif key == "violations":
                # What the policy may refuse: some engines say nothing of it.
                have = None if have is None else sorted({refused(v) for v in have})
                value = f"none but {value}"
                if have is not None and set(have) <= set(want["violations"]):
                    continue
            elif key == "saved":
                have, value = r.get("saved"), {"name": "vettore-DATE-TIME.txt", "text": value}
                if have and SAVED_NAME.fullmatch(have["name"]) and have["text"] == value["text"]:
                    continue
            elif key == "shows":
                have = [b["id"] for b in r.get("buttons") or [] if b["inView"]]
                if set(value) <= set(have):
                    continue
                value = f"{value} among those in view"
            if have != value:
                problems.append(f"report {k + 1}: {key} is {excerpt(have)}")
                problems.append(f"          wanted {excerpt(value)}")
        if r.get("ctrlD"):
            problems.append(f"report {k + 1}: {r['ctrlD']} Ctrl+D reached the browser")
    return problems


def channels(css):
    """The red, green, blue and alpha of a CSS colour as an engine gives it
    computed, rgb() or rgba(), each from 0 to 1; None for any other form."""
    m = re.fullmatch(r"rgba?\(([\d.]+),? ([\d.]+),? ([\d.]+)(?:,? ?/? ?([\d.]+))?\)",
                     css.strip())
    if not m:
        return None
    return [float(c) / 255 for c in m.groups()[:3]] + [1.0 if m[4] is None else float(m[4])]


def luminance(css, behind=(1.0, 1.0, 1.0, 1.0)):
    """The relative luminance (WCAG 2) of a CSS colour, as seen over the
    opaque colour behind it."""
    rgba = channels(css)
    if rgba is None:
        return None
    alpha = rgba[3]
    rgb = [c * alpha + b * (1 - alpha) for c, b in zip(rgba[:3], behind[:3])]
    r, g, b = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb]
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ring(seen):
    """"visible", when the box's focus ring meets WCAG 2.2's focus
    appearance: all round it, 2 px thick or more, and 3:1 or more against
    the page behind it; otherwise what it lacks."""
    if not seen:
        return "no ring: the box has not the focus"
    if seen["style"] in ("none", "hidden") or seen["width"] < 2:
        return f"a ring {seen['style']} {seen['width']} px wide"
    behind = channels(seen["behind"])
    if behind is None or behind[3] < 1:
        return f"a ring on {seen['behind']}, which is not an opaque colour"
    ring_l, behind_l = luminance(seen["color"], behind), luminance(seen["behind"])
    if ring_l is None:
        return f"a ring of {seen['color']}, which is not a colour"
    contrast = (max(ring_l, behind_l) + 0.05) / (min(ring_l, behind_l) + 0.05)
    if contrast < 3:
        return f"a ring of {seen['color']} on {seen['behind']}: contrast {contrast:.2f}"
    return "visible"


def refused(violation):
    """What a Content-Security-Policy violation refused: "wasm" for the
    compilation of WebAssembly, as each engine names it."""
    directive, _, blocked = violation.partition(" ")
    if directive in ("script-src", "default-src") and blocked in ("wasm-eval", "eval"):
        return "wasm"
    return violation


def excerpt(value):
    s = repr(value)
    return s if len(s) <= 600 else f"{s[:300]} ... {s[-300:]} ({len(s)} characters)"


def brief(report):
    return {k: report.get(k) for k in ("text", "status", "focus", "late")}


def timing(result):
    """The long dialogue's times: in all, and of its first and last lines."""
    marks = result["marks"]
    if len(marks) < 21:
        return [f"the dialogue stopped after {max(len(marks) - 1, 0)} lines of 20"], []
    lines = [b - a for a, b in zip(marks, marks[1:])]
    # The least-squares line through (k, time of line k): one slow line
    # moves it little.
    n = len(lines)
    mean_k, mean_t = (n + 1) / 2, sum(lines) / n
    slope = sum((k - mean_k) * (t - mean_t) for k, t in enumerate(lines, 1)) / \
        sum((k - mean_k) ** 2 for k in range(1, n + 1))
    first, last = mean_t + slope * (1 - mean_k), mean_t + slope * (n - mean_k)
    total = (marks[-1] - marks[0]) / 1000
    problems = []
    if total > TIME_BOUND:
        problems.append(f"the 20 lines took {total:.1f} s, more than {TIME_BOUND:.0f} s")
    if last > RATIO_BOUND * max(first, 5):
        problems.append(f"the last line took {last:.0f} ms, {last / max(first, 5):.1f} times "
                        f"the first's {first:.0f} ms, by the line that fits them all")
    return problems, [f"20 lines in {total:.2f} s; by the line that fits them, the first "
                      f"{first:.0f} ms, the last {last:.0f} ms"]


def inside(url, base):
    """Whether url is a file of the folder base (or of the server at base),
    or data the page itself holds."""
    if url.startswith("data:"):
        return True
    if base.startswith("http"):
        return url.startswith(base)
    parsed = urlparse(url)
    if parsed.scheme != "file":
        return False
    path = os.path.realpath(unquote(parsed.path))
    folder = os.path.realpath(base)
    return path == folder or path.startswith(folder + os.sep)
