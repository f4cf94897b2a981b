#!/usr/bin/env python3
"""scripts/run.sh on a user's desktop: its window is a window of that desktop, and each way to stop it stops it all.

An Xvfb display of this test's own stands in for the desktop. Checks `scripts/run.sh --help` first (the usage on
standard output, nothing on standard error), that a wrong command line is named on the first line with one line of
hint after it, and that the one-time VNC passwords use no characters that look alike. Then starts run.sh on the display three times for the native window (the
default) and three times with --wine, waits each time until `xwininfo` shows the main window as a top-level window
of the display (no Wine desktop window around it; the native one drawn by the native program, not by Wine), and
stops it: with Ctrl+C as a terminal sends it (SIGINT to its process group), with SIGHUP, and, started in the
background from a script (where the shell makes it ignore SIGINT), with the kill command it names. Each time every
process the run started must be gone and the window with them. Exits non-zero with the reason on the first failure.

    tests/scripts/test_run_display.py
"""
import os
import re
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.realpath(__file__))
sys.path.insert(0, HERE)
sys.dont_write_bytecode = True  # no compiled copy of the shared helpers in the checkout
from test_run_vnc import ROOT, expect_all_ended, fail, prefix_of, processes_of_run  # noqa: E402

LOG = os.path.join(ROOT, "build", "logs", "run-display.log")
START_BOUND_S = 600  # a fresh machine builds the exe and makes the prefix first
STOP_BOUND_S = 30
TITLE = '"Vantrel 0.2"'


def check_help():
    result = subprocess.run("scripts/run.sh --help", shell=True, cwd=ROOT, capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        fail(f"run.sh --help: exit code {result.returncode}, standard error {result.stderr!r}")
    for word in ("--wine", "GAME_FOLDER", "PROGRAM_ARGUMENTS", "noVNC", "Ctrl+C", "SIGTERM", "SIGHUP", "kill"):
        if word not in result.stdout:
            fail(f"run.sh --help does not mention {word}:\n{result.stdout}")
    print("  run.sh --help prints the usage on standard output")
    # (arguments, the first line): the error first, then one line naming the help, and nothing else.
    for args, first in ((["--bogus"], "error: unknown option --bogus"),
                        (["a", "b", "--wine"], "error: one game folder only (got 'a' and 'b')"),
                        (["--", "/ih"], "error: the native window takes no PROGRAM_ARGUMENTS (they are for --wine)")):
        result = subprocess.run(["scripts/run.sh", *args], cwd=ROOT, capture_output=True, text=True, timeout=60)
        lines = result.stderr.splitlines()
        if result.returncode != 2 or result.stdout or lines != [first, "'scripts/run.sh --help' shows the usage."]:
            fail(f"run.sh {' '.join(args)}: exit code {result.returncode}, standard error {result.stderr!r}")
    print("  a wrong command line of run.sh is named on the first line, the hint to --help on the second")


def check_passwords():
    """Many passwords from lib.sh: 8 characters each, from letters and digits without 0 O o 1 l I."""
    made = subprocess.run(["bash", "-c", "source scripts/lib.sh && for _ in $(seq 300); do one_time_password; done"],
                          cwd=ROOT, capture_output=True, text=True, check=True).stdout.split("\n")[:-1]
    allowed = set("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789")
    bad = [p for p in made if len(p) != 8 or not set(p) <= allowed]
    seen = set("".join(made))
    if len(made) != 300 or bad or len(seen) < 50:
        fail(f"one-time passwords: {len(made)} made, {bad[:5]} unfit, {len(seen)} characters of 56 seen")
    print("  300 one-time passwords: 8 characters each, none that look alike")


def start_display():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        number = f.readline().strip()
    if not number:
        fail("Xvfb gave no display number")
    return xvfb, ":" + number


def xwininfo(display, *args):
    return subprocess.run(["xwininfo", "-root", *args], env={**os.environ, "DISPLAY": display},
                          capture_output=True, text=True).stdout


def wait_window(display, script, shown):
    """Polls until the main window is (shown=True) or is no longer (False) a child of the root window."""
    t0 = time.monotonic()
    bound = START_BOUND_S if shown else STOP_BOUND_S
    while time.monotonic() - t0 < bound:
        if (TITLE in xwininfo(display, "-children")) == shown:
            return time.monotonic() - t0
        if shown and script.poll() is not None:
            fail(f"run.sh ended with code {script.returncode} before the window showed:\n{open(LOG).read()}")
        time.sleep(0.2)
    fail(f"the main window {'did not show' if shown else 'stayed'} within {bound} s:\n{open(LOG).read()}")


def window_program(display):
    """The program file of the process that owns the main window (its _NET_WM_PID), or None."""
    for line in xwininfo(display, "-children").splitlines():
        if TITLE in line:
            window = line.split()[0]
            prop = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"], env={**os.environ, "DISPLAY": display},
                                  capture_output=True, text=True).stdout
            pid = re.search(r"= (\d+)", prop)
            return os.path.realpath(f"/proc/{pid.group(1)}/exe") if pid else None
    return None


def run_and_stop(display, how, wine):
    """Starts run.sh on the display, checks its window, stops it the way `how` says and checks that all ended."""
    env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
    env["DISPLAY"] = display
    output = open(LOG, "w")
    command = ["scripts/run.sh", "--wine"] if wine else ["scripts/run.sh"]
    if how == "background":
        # As a script starts it with `&`: the shell starts it with SIGINT ignored.
        script = subprocess.Popen(["bash", "-c", " ".join(command) + " & wait"], cwd=ROOT, env=env, stdout=output,
                                  stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True)
    else:
        script = subprocess.Popen(command, cwd=ROOT, env=env, stdout=output, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, start_new_session=True,
                                  preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    seen = set()
    try:
        shown = wait_window(display, script, True)
        seen |= processes_of_run(prefix_of(open(LOG).read()), script.pid)
        what = "vantrel.exe" if wine else "the native window"
        if how == "Ctrl+C":
            tree = xwininfo(display, "-tree")
            if "Wine desktop" in tree:
                fail(f"the window is inside a Wine desktop window:\n{tree}")
            if not wine:
                program = window_program(display)
                if program != os.path.join(ROOT, "build", "release", "vantrel"):
                    fail(f"the native window is drawn by {program}, not by build/release/vantrel")
            print(f"  {what}: the main window is a top-level window of the display after {shown:.1f} s, no Wine desktop")
            os.killpg(script.pid, signal.SIGINT)
            expected = 128 + signal.SIGINT
        elif how == "SIGHUP":
            os.kill(script.pid, signal.SIGHUP)
            expected = 128 + signal.SIGHUP
        else:
            t0 = time.monotonic()
            hint = None
            while hint is None and time.monotonic() - t0 < STOP_BOUND_S:
                hint = re.search(r"Ctrl\+C cannot reach this run.*: kill (\d+) stops it all", open(LOG).read())
                time.sleep(0.1)
            if not hint:
                fail(f"run.sh started in the background does not say how to stop it:\n{open(LOG).read()}")
            subprocess.run(["kill", hint.group(1)], check=True)
            expected = 0  # the code of the shell that waited for it
        script.wait(timeout=STOP_BOUND_S)
    except subprocess.TimeoutExpired:
        os.killpg(script.pid, signal.SIGKILL)
        fail(f"run.sh did not end within {STOP_BOUND_S} s of {how}")
    finally:
        if script.poll() is None:
            os.killpg(script.pid, signal.SIGKILL)
    if script.returncode != expected:
        fail(f"run.sh ended with code {script.returncode} on {how}, expected {expected}:\n{open(LOG).read()}")
    expect_all_ended(seen, script.pid, how)
    wait_window(display, script, False)
    print(f"  {what}: {how} ended run.sh and all {len(seen) - 1} processes it started")


def main():
    sys.stdout.reconfigure(line_buffering=True)
    os.makedirs(os.path.dirname(LOG), exist_ok=True)
    check_help()
    check_passwords()
    xvfb, display = start_display()
    try:
        for wine in (False, True):
            for how in ("Ctrl+C", "SIGHUP", "background"):
                run_and_stop(display, how, wine)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
