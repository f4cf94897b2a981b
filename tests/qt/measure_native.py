#!/usr/bin/env python3
"""Figures of the native window from outside, on an Xvfb display of its own: start until the main window is mapped,
its resident size then, and the load of a 100 MB definition through the real open dialog (from Enter in the dialog
until the program's CPU time stops growing) with the resident size after it. Prints the figures, and each again as
a line "RESULT name value" for scripts/bench.sh; asserts nothing.

    tests/qt/measure_native.py [--mb N] [PROGRAM]   (default: build/release/vantrel, as run.sh builds it; the load of
                                                     N MB, 100 unless given)
    tests/qt/measure_native.py --wine      the same start of build/windows/vantrel.exe in run.sh's Wine prefix
                                           (start and resident size only: its dialog is Wine's)
"""
import os
import subprocess
import sys
import tempfile
import time

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))


def status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024.0  # MB
    return 0.0


def cpu(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def until_idle(pid, quiet_s=0.3, bound_s=120):
    """Waits until the process's CPU time has not grown for quiet_s; the time at which it last grew."""
    last, grew, t0 = cpu(pid), time.monotonic(), time.monotonic()
    while time.monotonic() - t0 < bound_s:
        time.sleep(0.005)
        now = cpu(pid)
        if now != last:
            last, grew = now, time.monotonic()
        elif time.monotonic() - grew > quiet_s:
            return grew
    return grew


def result(name, value):
    print(f"RESULT {name} {value:.2f}")


def main():
    args = sys.argv[1:]
    mb = 100
    if args[:1] == ["--mb"]:
        mb, args = int(args[1]), args[2:]
    wine = args == ["--wine"]
    if wine:
        program = ["/usr/lib/wine/wine64", os.path.join(ROOT, "build", "windows", "vantrel.exe")]
    else:
        program = [os.path.realpath(args[0] if args else os.path.join(ROOT, "build", "release", "vantrel"))]
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as f:
        env = {**os.environ, "DISPLAY": ":" + f.readline().strip()}
    env.pop("WAYLAND_DISPLAY", None)
    if wine:
        env.update(WINEPREFIX=os.environ.get("VANTREL_MEASURE_WINEPREFIX", os.path.join(ROOT, "build", "wine", "run")),
                   WINEDEBUG="-all")
    game = tempfile.mkdtemp(prefix="vantrel-measure-")
    os.makedirs(os.path.join(game, "Base.rte"))
    os.makedirs(os.path.join(game, "Big.rte"))
    big = os.path.join(game, "Big.rte", "Big.ini")
    line = b"\tFilePath = Big.rte/Images/Gun.png\r\n"
    with open(big, "wb") as f:
        f.write(line * (mb * 1000 * 1000 // len(line)))
    xdo = lambda *a: subprocess.run(["xdotool", *a], env=env, capture_output=True, text=True)  # noqa: E731
    try:
        t0 = time.monotonic()
        app = subprocess.Popen(program + ([] if wine else [game]), cwd=game, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        while "IsViewable" not in subprocess.run(["xwininfo", "-name", "Vantrel 0.2"], env=env, capture_output=True,
                                                 text=True).stdout:
            time.sleep(0.002)
        mapped = time.monotonic() - t0
        until_idle(app.pid)
        empty = status(app.pid, "VmRSS")
        print(f"start until the main window is mapped: {mapped * 1000:.0f} ms; resident then: {empty:.1f} MB")
        result("start_mapped_ms", mapped * 1000)
        result("rss_empty_bytes", empty * 1048576)
        if wine:
            app.terminate()
            app.wait(timeout=10)
            return
        xdo("mousemove", "37", "35", "click", "1")
        xdo("search", "--sync", "--onlyvisible", "--name", "^Open Dialog$")
        until_idle(app.pid)
        xdo("key", "ctrl+a")
        xdo("type", big)
        until_idle(app.pid)
        t1 = time.monotonic()
        xdo("key", "Return")
        done = until_idle(app.pid)
        rss, hwm = status(app.pid, "VmRSS"), status(app.pid, "VmHWM")
        result(f"dialog_load_ms.{mb}MB", (done - t1) * 1000)
        result(f"rss_after_load_bytes.{mb}MB", rss * 1048576)
        print(f"load of {mb} MB through the open dialog: {(done - t1) * 1000:.0f} ms; resident after it {rss:.1f} MB "
              f"(less the empty window's: {rss - empty:.1f} MB, {(rss - empty) / mb:.2f} of the file), peak {hwm:.1f} MB")
        app.terminate()
        app.wait(timeout=10)
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", game])


if __name__ == "__main__":
    main()
