#!/usr/bin/env python3
"""The native window's command line, run on the built program with no display: --version and -V, --help, the errors
(the error first, then one line of hint), a folder after "--" taken as a folder and not by Qt, and the manual page
made from the same table as the help; and vantrel-cli, whose version is written in its own sources, at the same
version as the project.

    tests/app/test_window_command_line.py VANTREL VANTREL_WINDOW_MANUAL VERSION VANTREL_CLI
"""
import os
import subprocess
import sys

PROGRAM, MANUAL, VERSION, CLI = sys.argv[1:5]
NO_DISPLAY = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
failures = []


def run(*args, env=NO_DISPLAY):
    return subprocess.run([PROGRAM, *args], env=env, capture_output=True, text=True, timeout=60)


def expect(what, ok, result):
    if not ok:
        failures.append(f"{what}: exit {result.returncode}, out {result.stdout!r}, err {result.stderr!r}")


for option in ("--version", "-V"):
    r = run(option)
    expect(option, r.returncode == 0 and r.stdout == f"vantrel {VERSION}\n" and not r.stderr, r)

r = subprocess.run([CLI, "--version"], capture_output=True, text=True, timeout=60)
expect("vantrel-cli --version", r.stdout == f"vantrel-cli {VERSION}\n", r)

r = run("--help")
expect("--help", r.returncode == 0 and not r.stderr and r.stdout.startswith("usage: vantrel [GAME_FOLDER]\n") and
       all(word in r.stdout for word in ("/ih", "--version", "man vantrel")), r)
help_text = r.stdout

# (arguments, the error's first line): each a usage error, exit 2, the hint as the second and last line.
for args, first in (
    (["--bogus"], 'vantrel: unknown option "--bogus"'),
    (["-x", "--version"], 'vantrel: unknown option "-x"'),
    (["a", "b"], 'vantrel: one game folder only (got "a" and "b")'),
):
    r = run(*args)
    lines = r.stderr.splitlines()
    expect(" ".join(args), r.returncode == 2 and not r.stdout and lines == [first, "Try 'vantrel --help' for more."], r)

# After "--" a name with a dash is a folder: without a display the program says so, with one (offscreen) the folder
# is looked for, not taken by Qt as its own option.
r = run("--", "-style")
expect("-- -style without a display", r.returncode == 1 and "no display" in r.stderr, r)
r = run("--", "-style", env={**NO_DISPLAY, "QT_QPA_PLATFORM": "offscreen"})
expect("-- -style offscreen", r.returncode == 2 and r.stderr.endswith('vantrel: "-style" is no folder.\n'), r)

# The page names every synopsis line and every option line of the help (roff writes a minus as \-).
page = subprocess.run([MANUAL], capture_output=True, text=True, check=True).stdout.replace("\\-", "-")
if f'"vantrel {VERSION}"' not in page.splitlines()[0]:
    failures.append(f"the manual page's title line names another version: {page.splitlines()[0]}")
for line in help_text.splitlines():
    words = line.split()
    if line.startswith(("usage: ", "       vantrel")):
        wanted = " ".join(words[-2:])
    elif line.startswith("  "):
        wanted = line.strip()[:15].strip()
    else:
        continue
    if wanted not in page:
        failures.append(f"the manual page lacks the help's {wanted!r}")

for f in failures:
    print(f"test_window_command_line: FAILED: {f}", file=sys.stderr)
sys.exit(1 if failures else 0)
