"""What the project's own files say of themselves, for the checks that
hold the documents and the packages to it."""

import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def project_version():
    """The version project() gives in CMakeLists.txt."""
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        m = re.search(r"^project\(vettore VERSION ([0-9.]+)", f.read(), re.M)
    if not m:
        raise ValueError("CMakeLists.txt: project() gives no version")
    return m[1]


def manual_footer_problems(page):
    """The manual page's footer, its .Os line, must name the project and
    its version as project() gives it."""
    footer = re.findall(r"^\.Os(.*)$", page, re.M)
    version = project_version()
    return [] if footer == [f" vettore {version}"] else [
        f"vettore.1: .Os{footer[0] if footer else ' is missing'}, not .Os vettore {version} "
        "as CMakeLists.txt gives the version"]
