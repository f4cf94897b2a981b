#!/usr/bin/env python3
"""Every command of the README is run, as written, by a test named here; and every link of the README finds its file.

The commands are the lines of the README's ```sh blocks. For each one this table names the tests that run it; the
check is that each of them holds the command as a whole command, character for character, so that a command changed
in the README and not in its test (or the other way round) fails here. The section "## Moving an item" is skipped:
vantrel-cli's own README test (in tests/cli/) runs that section's commands in a copy of the sample.

    tests/scripts/test_readme.py
"""
import os
import re
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
SKIPPED = "Moving an item"

RUN_BY = {
    "scripts/run.sh": ["tests/scripts/test_run_vnc.py", "tests/scripts/test_run_display.py"],
    "scripts/test.sh": [".ci/run"],
    "cmake --preset release && cmake --build --preset release --target package": ["tests/scripts/test_deb.sh"],
    "apt-get install -y ./build/release/vantrel_0.2.0_amd64.deb": ["tests/scripts/test_deb.sh"],
    "vantrel": ["tests/scripts/test_deb.sh"],
    "cmake --preset windows": ["scripts/check_package.sh"],
    "cmake --build --preset windows --target package": ["scripts/check_package.sh"],
}


def fail(message):
    print(f"test_readme: FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def sections(text):
    """(title, body) of each "## " section; the part before the first one has the title ""."""
    parts = re.split(r"^## (.*)$", text, flags=re.M)
    yield "", parts[0]
    yield from zip(parts[1::2], parts[2::2])


def commands(body):
    for block in re.findall(r"^```sh\n(.*?)^```", body, flags=re.M | re.S):
        for line in block.splitlines():
            line = line.split("  #")[0].strip()  # a comment after the command is the reader's, not the shell's
            if line and not line.startswith("#"):
                yield line


def runs(path, command):
    """Whether the file holds the command as a whole command: nothing but a separator or a quote on either side."""
    text = open(os.path.join(ROOT, path)).read()
    return re.search(r"(^|[\s'\"(;&|])" + re.escape(command) + r"($|[\s'\";)&|])", text, flags=re.M) is not None


def main():
    readme = open(os.path.join(ROOT, "README.md")).read()
    found, titles = [], []
    for title, body in sections(readme):
        titles.append(title)
        if title != SKIPPED:
            found += commands(body)
    if SKIPPED not in titles:
        fail(f'the README has no section "## {SKIPPED}" (its commands are run by vantrel-cli\'s README test)')
    for command in found:
        if command not in RUN_BY:
            fail(f"no test runs the README's command `{command}`: add one, and name it in {__file__}")
        for path in RUN_BY[command]:
            if not runs(path, command):
                fail(f"{path} does not run the README's command `{command}` as written")
    for command in set(RUN_BY) - set(found):
        fail(f"`{command}` is in this test's table but no longer in the README")
    for target in re.findall(r"\]\(([^)#]+)(?:#[^)]*)?\)", readme):
        if "://" not in target and not os.path.exists(os.path.join(ROOT, target)):
            fail(f"the README links to {target}, which is not there")
    print(f"  all {len(found)} commands of the README are run as written by the tests named in test_readme.py"
          f' (the section "{SKIPPED}" by vantrel-cli\'s README test)')


if __name__ == "__main__":
    main()
