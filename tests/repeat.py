#!/usr/bin/env python3
"""Runs one test group of a build many times at once, to show a check that
fails only now and then.

    tests/repeat.py BUILD GROUP [--times N] [--jobs K] [--env NAME=VALUE ...]

BUILD is a configured and built tree, GROUP one of the groups of its
checks, or one check by its test's name (ctest -N lists them, "GROUP:
NAME"). The group, or the check, runs N times (default 60), K at a time
(default 6), with the command and environment CTest would give it, and
the settings of --env on top (WINEDEBUG=err+all, say, to let Wine's own
error lines show in the failures); the fixtures it needs, such as the
Wine server of the Windows build, are set up once before and cleaned up
once after, so that every run shares one prefix. Each distinct failure is
printed once, with how many runs had it and the lines of its first one;
then how the runs ended. Exits 1 if any run failed.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import subprocess
import sys

import harness


def tests_of(build):
    """name -> (command, environment, fixture lists) of each test."""
    status, out = harness.output(["ctest", "--test-dir", build, "--show-only=json-v1"],
                                 timeout=300, stderr=subprocess.PIPE)
    if status != 0:
        sys.exit(f"repeat.py: ctest --test-dir {build} --show-only=json-v1: {status}")
    found = {}
    for t in json.loads(out)["tests"]:
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(os.environ)
        for pair in props.get("ENVIRONMENT", []):
            key, _, value = pair.partition("=")
            env[key] = value
        found[t["name"]] = (t["command"], env, props)
    return found


def fixture_tests(tests, kind, fixtures):
    return [name for name, (_, _, props) in tests.items()
            if set(props.get(kind, [])) & fixtures]


def failures(output):
    """The FAIL blocks of a group's output: (the FAIL line, its lines)."""
    blocks, block = [], None
    for line in output.splitlines():
        if line.startswith("FAIL "):
            block = [line]
            blocks.append(block)
        elif block is not None and line.startswith("     "):
            block.append(line)
        else:
            block = None
    return [(b[0], b) for b in blocks]


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("group")
    ap.add_argument("--times", type=int, default=60)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    opts = ap.parse_args()
    tests = tests_of(opts.build)
    if opts.group in tests:
        cmd, env, props = tests[opts.group]
    else:
        of_group = [name for name in tests if name.startswith(opts.group + ": ")]
        if not of_group:
            groups = sorted({name.split(": ")[0] for name in tests if ": " in name})
            sys.exit(f"repeat.py: {opts.build} has no group or check {opts.group!r}; its "
                     f"groups are {', '.join(groups)}")
        # The command of one of its checks, less the choice of that check.
        cmd, env, props = tests[of_group[0]]
        at = cmd.index("--only")
        cmd = cmd[:at] + cmd[at + 2:]
    # Each run on its own: no mark of a run that did not end, nor examples
    # of the model's, shared through the build tree with the others.
    if "--keep" in cmd:
        at = cmd.index("--keep")
        cmd = cmd[:at] + cmd[at + 2:]
    env = {**env, **dict(pair.partition("=")[::2] for pair in opts.env)}
    timeout = float(props.get("TIMEOUT", 600))
    needs = set(props.get("FIXTURES_REQUIRED", []))
    for name in fixture_tests(tests, "FIXTURES_SETUP", needs):
        status, out = harness.output(tests[name][0], timeout=600, env=tests[name][1])
        if status != 0:
            sys.exit(f"repeat.py: the set-up {name} failed ({status}):\n{out}")
    seen = collections.OrderedDict()
    ends = collections.Counter()
    try:
        with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
            runs = [pool.submit(harness.output, cmd, timeout=timeout, env=env)
                    for _ in range(opts.times)]
            for run in concurrent.futures.as_completed(runs):
                status, out = run.result()
                ends[status] += 1
                found = failures(out)
                if status not in (0, 77) and not found:
                    tail = out.splitlines()[-10:]
                    found = [(f"exit status {status} with no FAIL line", tail)]
                for key, lines in found:
                    seen.setdefault(key, [0, lines])[0] += 1
                for line in out.splitlines():
                    if line.startswith("note:"):
                        seen.setdefault(line, [0, [line]])[0] += 1
    finally:
        for name in fixture_tests(tests, "FIXTURES_CLEANUP", needs):
            harness.output(tests[name][0], timeout=600, env=tests[name][1])
    for key, (count, lines) in seen.items():
        print(f"{count} of {opts.times} runs: {key}")
        for line in lines[1:]:
            print(f"    {line}")
    print(f"{opts.group}, {opts.times} runs, {opts.jobs} at a time: " +
          ", ".join(f"{n} ended with {status}" for status, n in sorted(ends.items(), key=str)))
    return 1 if any(status not in (0, 77) for status in ends) else 0


if __name__ == "__main__":
    sys.exit(main())
