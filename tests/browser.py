"""The page, in a real browser: Debian's chromium (or Firefox, where
VETTORE_FIREFOX names it), headless, driven by
tests/web/browser.mjs as a user would use the page, opened straight from
its folder. Each scenario's keys go to the page's input; what the page then
shows, its status line and where the keyboard focus is must be exactly
what the dialogue gives, with what the user typed echoed as a console does.
The page must ask for nothing outside its folder.
"""

import json
import os
import shutil
import time
from urllib.parse import unquote, urlparse

from cases import BAD_COUNT, BAD_ELEMENT, D, E, END
from checks import Need, tool
from harness import run

DRIVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web", "browser.mjs")
MODULES = os.path.join(os.path.dirname(DRIVER), "node_modules", "puppeteer-core")


def typed(line):
    """A line typed and sent with Enter: the keys, and the echo the page shows."""
    return [{"type": line}, {"press": "Enter"}]


def shown(*parts):
    return "".join(p.decode() if isinstance(p, bytes) else p for p in parts)


# name, steps, then what each report (the page as loaded, then each "look"
# or "ended" step) must show: (dialogue, status, focus).
SCENARIOS = [
    ("the page as it loads, and a dialogue with a wrong count, then a new run",
     [*typed("12"), *typed("3 4 0"), *typed("8 15"), {"ended": True}, {"look": True},
      {"click": "nuova"}, {"wait": D.decode()}, {"look": True},
      *typed("1 7"), {"ended": True}, {"look": True}],
     [(shown(D), "", "riga"),
      (shown(D, "12\n", BAD_COUNT, D, "3 4 0\n", E, E, BAD_ELEMENT, E, "8 15\n", E,
             "4 8 15 "), "Fine: stato 0", "nuova"),
      (shown(D), "", "riga"),
      (shown(D, "1 7\n", E, "7 "), "Fine: stato 0", "nuova")]),
    ("several answers on one line answer the questions in turn",
     [*typed("3 4 5 6"), {"ended": True}, {"look": True}],
     [(shown(D), "", "riga"),
      (shown(D, "3 4 5 6\n", E, E, E, "4 5 6 "), "Fine: stato 0", "nuova")]),
    ("Ctrl+D at an element ends the input",
     [*typed("2 5"), {"wait": shown(E, E)}, {"press": "Control+d"}, {"ended": True},
      {"look": True}],
     [(shown(D), "", "riga"),
      (shown(D, "2 5\n", E, E, END), "Fine: stato 1", "nuova")]),
]


PAGE = Need(lambda opts: None if opts.page else
            "the page: needs --page, the folder of a web build's page")
PUPPETEER = Need(lambda opts: None if os.path.isdir(MODULES) else
                 "the page: needs puppeteer-core, which `npm ci --prefix tests/web` installs")
BROWSER = Need(lambda opts: None if (os.environ.get("VETTORE_FIREFOX") or
                                     os.environ.get("VETTORE_CHROMIUM") or
                                     shutil.which("chromium")) else
               "the page: needs Debian's chromium (or VETTORE_CHROMIUM, or VETTORE_FIREFOX)")
OUTSIDE = "the page asks for nothing outside its folder"


def group_browser(cmd, opts, checks):
    names = [f"in the browser: {name}" for name, _, _ in SCENARIOS] + [OUTSIDE]
    why = checks.unmet([PAGE, tool("node", "to drive the browser"), PUPPETEER, BROWSER])
    if why:
        for name in names:
            checks.skip(name, why)
        return
    # The scenarios chosen, all of them for the requests alone.
    chosen = [sc for sc, name in zip(SCENARIOS, names) if checks.wanted(name)]
    if chosen or checks.wanted(OUTSIDE):
        drive(opts, checks, chosen or SCENARIOS)


def drive(opts, checks, chosen):
    """Drives the chosen scenarios in one browser, and gives each its line."""
    folder = os.path.abspath(opts.page)
    steps = [s for _, s, _ in chosen]
    started = time.monotonic()
    res = run(["node", DRIVER, folder, json.dumps(steps)], None, 1 << 20, timeout=180)
    if res.problem or res.returncode != 0:
        checks.check("the browser drove the page", [
            res.problem or f"exit status {res.returncode}",
            res.stderr[-1500:].decode(errors="replace")])
        return
    try:
        got = json.loads(res.stdout)
    except ValueError as e:
        checks.check("the browser drove the page", [f"no report: {e}: {res.stdout[:300]!r}"])
        return
    for (name, _, wanted), reports in zip(chosen, got["reports"]):
        problems = []
        for k, want in enumerate(wanted):
            if k >= len(reports):
                problems.append(f"report {k + 1}: none; the page stopped after "
                                f"{len(reports)}: {reports[-1] if reports else None!r}")
                break
            r = reports[k]
            have = (r["text"], r["status"], r["focus"])
            if r["timedOut"]:
                problems.append(f"report {k + 1}: a step waited in vain")
            if have != want:
                problems.append(f"report {k + 1}: the page shows {have!r}")
                problems.append(f"          wanted          {want!r}")
        checks.check(f"in the browser: {name}", problems)
    outside = [u for u in got["requests"] if not within(u, folder)]
    checks.check(OUTSIDE, [f"it asked for {u[:200]}" for u in outside],
                 [f"{len(got['requests'])} requests; "
                  f"{time.monotonic() - started:.1f} s in all"])


def within(url, folder):
    """Whether url is a file of folder, or data the page itself holds."""
    if url.startswith("data:"):
        return True
    parsed = urlparse(url)
    if parsed.scheme != "file":
        return False
    path = os.path.realpath(unquote(parsed.path))
    return path == folder or path.startswith(os.path.realpath(folder) + os.sep)

