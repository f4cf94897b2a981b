#!/usr/bin/env python3
"""scripts/run.sh without a display: the program must be seen through the VNC server the script serves.

First the native window, the default: starts run.sh with no DISPLAY, reads the VNC address and password it prints,
waits until the frame shows the window's light face where the screen was black, checks that the virtual display is
as large as the window and its open dialog together (no empty desktop around them), presses Ctrl+C and checks that
every process the run started has gone. Then two runs of run.sh --wine side by side: for the first, that the
browser's address makes noVNC scale the display to the browser's window; the second serves beside it on a display,
ports and Wine prefix of its own, sized to the window and its dialog, and the first still shows its window after the
second started. Regions of the first's screen are captured through VNC (vncsnapshot) until each shows what its
picture in this folder shows: the main window's title bar and button row; an edit box's context menu after a right
click (Wine once drew menus black); and Wine's own Notepad on the sample's index after "*Device*". A wrong password
is refused and the servers listen on this machine only. Then Ctrl+C stops the first alone (the second still serves
its window, its processes all there) and then the second, and each time every process of the stopped run has gone.
Exits non-zero with the reason on the first failure.

    tests/scripts/test_run_vnc.py [--update]   (--update: write the captured regions as the new pictures)
"""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
HERE = os.path.dirname(os.path.realpath(__file__))
LOGS = os.path.join(ROOT, "build", "logs")
# The main window sits at the top-left corner of the screen (its title bar and row of buttons); the upper edit box at
# (8, 87) to (443, 107) and "*Device*" at (253, 32) to (308, 82) on the screen. The context menu opens at the click,
# and Notepad, the first window after it, at the top-left corner again (its title, menu and the index's first lines).
MAIN_TOP = ("main_window_top.png", 496, 70, 0, 0)
CONTEXT_MENU = ("context_menu.png", 80, 110, 101, 96)  # no picture: which items are enabled is not its point
NOTEPAD = ("notepad_index.png", 480, 80, 0, 0)
# A fresh machine builds the exe and makes the Wine prefix first.
START_BOUND_S = 600
FRAME_BOUND_S = 60


def fail(message):
    print(f"test_run_vnc: FAILED: {message}", file=sys.stderr)
    sys.exit(1)


def processes_of_run(prefix, script_pid):
    """Every process of the run: the script's descendants (some in sessions of their own) and Wine's in its prefix."""
    parents, found = {}, set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                parents[int(pid)] = int(f.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{pid}/environ", "rb") as f:
                if f"WINEPREFIX={prefix}".encode() in f.read().split(b"\0"):
                    found.add(int(pid))
        except OSError:
            continue
    family = {script_pid}
    grew = True
    while grew:
        grew = False
        for pid, parent in parents.items():
            if parent in family and pid not in family:
                family.add(pid)
                grew = True
    return (found | family) & set(parents)


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def expect_all_ended(seen, script_pid, how):
    """Every process in `seen` but the script itself ends within 10 s; fails naming those that stay."""
    deadline = time.monotonic() + 10
    left = [p for p in seen if p != script_pid and alive(p)]
    while left and time.monotonic() < deadline:
        time.sleep(0.2)
        left = [p for p in left if alive(p)]
    if left:
        names = [open(f"/proc/{p}/cmdline").read().replace("\0", " ").strip() for p in left if alive(p)]
        fail(f"processes left after {how}: {names}")


def listening_addresses(port):
    """The local addresses with a listener on `port`, from the kernel's tables."""
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            lines = open(table).read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            local, state = line.split()[1], line.split()[3]
            address, p = local.split(":")
            if state == "0A" and int(p, 16) == port:
                found.append(address)
    return found


def capture(port, password_file, region, out):
    _, w, h, x, y = region
    if os.path.exists(out):
        os.remove(out)
    result = subprocess.run(["vncsnapshot", "-quiet", "-quality", "100", "-rect", f"{w}x{h}+{x}+{y}", "-passwd",
                             password_file, f"127.0.0.1::{port}", out], capture_output=True, timeout=30)
    return result.returncode == 0 and os.path.exists(out)


def differing(a, b, fuzz):
    """The share of pixels that differ by more than `fuzz` between two images of the same size."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", fuzz, a, b, "null:"], capture_output=True, text=True)
    size = subprocess.run(["identify", "-format", "%w %h", a], capture_output=True, text=True).stdout.split()
    try:
        return float(result.stderr.split()[0]) / (int(size[0]) * int(size[1]))
    except (ValueError, IndexError):
        return 1.0


def mean_brightness(frame):
    result = subprocess.run(["convert", frame, "-colorspace", "Gray", "-format", "%[fx:mean]", "info:"],
                            capture_output=True, text=True)
    try:
        return float(result.stdout)
    except ValueError:
        return 0.0


def wait_frame(port, password_file, region, work, on_poll, judge):
    """Captures the region through VNC until judge(frame) gives (True, detail); fails with the last detail."""
    frame = os.path.join(work, region[0])
    t0 = time.monotonic()
    detail = "no frame"
    while time.monotonic() - t0 < FRAME_BOUND_S:
        on_poll()
        if capture(port, password_file, region, frame):
            ok, detail = judge(frame)
            if ok:
                return f"after {time.monotonic() - t0:.1f} s ({detail})"
        time.sleep(0.5)
    kept = os.path.join(LOGS, "run-vnc-" + region[0])
    if os.path.exists(frame):
        subprocess.run(["convert", frame, kept])
    fail(f"{detail}; last frame: {os.path.relpath(kept, ROOT)}")


def expect_region(port, password_file, region, what, update, work, on_poll):
    """Captures the region until it matches its picture in this folder (with --update: writes the picture)."""
    picture = os.path.join(HERE, region[0])
    if update:
        time.sleep(3)  # let it settle: the picture must show the finished drawing
        wait_frame(port, password_file, region, work, on_poll, lambda f: (True, ""))
        subprocess.run(["convert", os.path.join(work, region[0]), picture], check=True)
        print(f"  wrote {region[0]}")
        return

    def judge(frame):
        share = differing(frame, picture, "12%")  # JPEG's noise stays below 12 %
        return share < 0.02, f"{share:.1%} of the region differs from {what} in tests/scripts/{region[0]}"

    print(f"  the VNC frame shows {what} {wait_frame(port, password_file, region, work, on_poll, judge)}")


def expect_menu(port, password_file, region, click, work, on_poll):
    """Right-clicks and captures the region until a menu covers it, drawn light as menus are (not a black box)."""
    before = os.path.join(work, "before.png")
    if not capture(port, password_file, region, before):
        fail("no VNC frame of the region where the menu opens")
    click()

    def judge(frame):
        # A menu is light like what it covers: its text and lines are what changes.
        changed, brightness = differing(frame, before, "2%"), mean_brightness(frame)
        return (changed > 0.1 and brightness > 0.6,
                f"{changed:.0%} of the region changed, mean brightness {brightness:.2f}")

    print(f"  the VNC frame shows the context menu {wait_frame(port, password_file, region, work, on_poll, judge)}")


def check_address(address, web):
    """The browser's address asks noVNC to scale the display to the window, and the page that reads it is served."""
    query = urllib.parse.parse_qs(urllib.parse.urlparse(address).query)
    if query.get("resize") != ["scale"] or query.get("autoconnect") != ["1"]:
        fail(f"the browser's address {address} does not connect at once and scale the display to the window")
    with urllib.request.urlopen(address, timeout=10) as page:
        if page.status != 200:
            fail(f"{address} answers {page.status}")
    with urllib.request.urlopen(f"http://127.0.0.1:{web}/app/ui.js", timeout=10) as ui:
        if "initSetting('resize'" not in ui.read().decode(errors="replace"):
            fail("the served noVNC does not read the resize setting from the address")
    print(f"  the browser's address {address} makes noVNC scale the display to the window")


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env={**os.environ, "DISPLAY": display}, check=True, capture_output=True)


def served(script, output_path):
    """Waits until run.sh prints the VNC address and password; (VNC port, web port, password, all it printed)."""
    t0 = time.monotonic()
    while True:
        text = open(output_path).read()
        port = re.search(r"viewer: +127\.0\.0\.1:(\d+)", text)
        web = re.search(r"browser: +http://127\.0\.0\.1:(\d+)/", text)
        password = re.search(r"password: +(\S+)", text)
        if port and web and password:
            return int(port.group(1)), int(web.group(1)), password.group(1), text
        if script.poll() is not None:
            fail(f"run.sh ended with code {script.returncode} before it served the display:\n{text}")
        if time.monotonic() - t0 > START_BOUND_S:
            fail(f"run.sh printed no VNC address within {START_BOUND_S} s:\n{text}")
        time.sleep(0.2)


def prefix_of(text):
    """The Wine prefix a run.sh --wine names in its output (absolute), or "" for the native window."""
    found = re.search(r"Wine prefix: (\S+)", text)
    return os.path.join(ROOT, found.group(1)) if found else ""


def geometry(line):
    """(width, height, x, y) from a line of xwininfo -tree."""
    w, h, x, y = re.search(r"(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", line.split('":')[-1]).groups()
    return int(w), int(h), int(x), int(y)


def check_display_fits(display, load_at):
    """Opens the open dialog (a click on "Load") and checks that the virtual display is the window and the dialog
    together: both lie inside it and it reaches no further than they do. Cancels the dialog."""
    env = {**os.environ, "DISPLAY": display}
    size = re.search(r"dimensions: +(\d+)x(\d+)", subprocess.run(["xdpyinfo"], env=env, capture_output=True,
                                                                   text=True).stdout)
    screen = (int(size.group(1)), int(size.group(2)))
    xdotool(display, "mousemove", *map(str, load_at), "click", "1")
    deadline, windows = time.monotonic() + FRAME_BOUND_S, {}
    while "Open Dialog" not in windows and time.monotonic() < deadline:
        time.sleep(0.2)
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
        windows = {t: geometry(line) for line in tree.splitlines()
                   for t in ("Vantrel 0.2", "Open Dialog") if f'"{t}"' in line}
    xdotool(display, "key", "Escape")
    if "Open Dialog" not in windows or "Vantrel 0.2" not in windows:
        fail(f"no open dialog beside the main window on {display} after a click on Load: {windows}")
    right = max(w + x for w, h, x, y in windows.values())
    bottom = max(h + y for w, h, x, y in windows.values())
    if (right, bottom) != screen or min(min(x, y) for w, h, x, y in windows.values()) < 0:
        fail(f"the virtual display is {screen[0]}x{screen[1]}; the window and its open dialog reach to "
             f"{right}x{bottom} ({windows})")
    print(f"  the virtual display {screen[0]}x{screen[1]} holds the window and its open dialog, and nothing more")


def start_run(args, log_name):
    """run.sh with no display; Ctrl+C as a terminal sends it: SIGINT to its process group, SIGINT not ignored."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    output_path = os.path.join(LOGS, log_name)
    script = subprocess.Popen(["scripts/run.sh", *args], cwd=ROOT, env=env, stdout=open(output_path, "w"),
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True,
                              preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    return script, output_path


def stop_run(script, seen, prefix, ports, what):
    """Ctrl+C to one run: it ends, with every process it started and its ports."""
    seen |= processes_of_run(prefix, script.pid)
    if script.poll() is None:
        os.killpg(script.pid, signal.SIGINT)
    try:
        script.wait(timeout=30)
    except subprocess.TimeoutExpired:
        os.killpg(script.pid, signal.SIGKILL)
        fail(f"{what}: run.sh did not end within 30 s of Ctrl+C")
    expect_all_ended(seen, script.pid, f"Ctrl+C to {what}")
    if any(listening_addresses(p) for p in ports):
        fail(f"{what}: a VNC or noVNC port still listens after Ctrl+C")
    print(f"  {what}: Ctrl+C ended run.sh (code {script.returncode}) and all {len(seen) - 1} processes it started")


def viewer_password(password, work, name):
    """The viewer's password file: the VNC password obfuscated the way viewers store it."""
    path = os.path.join(work, name)
    subprocess.run(["x11vnc", "-storepasswd", password, path], capture_output=True, check=True)
    return path


def check_native(work):
    """The native window through VNC: its light face where the virtual display is black, the display sized to it
    and its dialog, then Ctrl+C ends it all."""
    script, output_path = start_run([], "run-vnc-native.log")
    seen, ports = set(), ()
    try:
        port, web, password, text = served(script, output_path)
        ports = (port, web)
        password_file = viewer_password(password, work, "passwd-native")

        def judge(frame):
            brightness = mean_brightness(frame)
            return brightness > 0.6, f"mean brightness {brightness:.2f} where the window's face is"

        poll = lambda: seen.update(processes_of_run("", script.pid))  # noqa: E731
        shown = wait_frame(port, password_file, ("native_top.png", 480, 60, 0, 0), work, poll, judge)
        print(f"  the native window: the VNC frame shows its face {shown}")
        check_display_fits(re.search(r"virtual display (:\d+)", text).group(1), (37, 35))
    finally:
        stop_run(script, seen, "", ports, "the native window")


class WineRun:
    """One run.sh --wine without a display, once it serves: its ports, password, display and prefix."""

    def __init__(self, work, name):
        self.script, output_path = start_run(["--wine"], f"run-vnc-{name}.log")
        self.name, self.seen = name, set()
        t0 = time.monotonic()
        self.port, self.web, password, self.text = served(self.script, output_path)
        print(f"  {name}: run.sh serves VNC on port {self.port} and noVNC on port {self.web} after "
              f"{time.monotonic() - t0:.1f} s")
        self.password, self.password_file = password, viewer_password(password, work, f"passwd-{name}")
        self.display = re.search(r"virtual display (:\d+)", self.text).group(1)
        self.prefix = prefix_of(self.text)
        if not self.prefix:
            fail(f"{name}: run.sh --wine names no Wine prefix:\n{self.text}")

    def poll(self):
        self.seen.update(processes_of_run(self.prefix, self.script.pid))

    def stop(self):
        stop_run(self.script, self.seen, self.prefix, (self.port, self.web), self.name)


def check_wine_side_by_side(work, update):
    first = WineRun(work, "first")
    second = None
    try:
        check_address(re.search(r"browser: +(\S+)", first.text).group(1), first.web)
        second = WineRun(work, "second")
        if (second.display, second.prefix) == (first.display, first.prefix) or {second.port, second.web} & {
                first.port, first.web}:
            fail(f"the second run shares the first's display, ports or prefix:\n{first.text}\n{second.text}")
        expect_region(second.port, second.password_file, MAIN_TOP, "the second run's main window", update, work,
                      second.poll)
        check_display_fits(second.display, (40, 57))
        expect_region(first.port, first.password_file, MAIN_TOP, "the first run's main window, still", update,
                      work, first.poll)
        # The input goes to the virtual display directly, as a viewer's would through VNC.
        expect_menu(first.port, first.password_file, CONTEXT_MENU,
                    lambda: xdotool(first.display, "mousemove", "100", "95", "click", "3"), work, first.poll)
        xdotool(first.display, "key", "Escape")
        xdotool(first.display, "mousemove", "280", "57", "click", "1")
        expect_region(first.port, first.password_file, NOTEPAD, "Notepad on the sample's index", update, work,
                      first.poll)

        wrong = viewer_password(first.password[::-1] + "x", work, "wrong")
        if capture(first.port, wrong, MAIN_TOP, os.path.join(work, "refused.png")):
            fail("the VNC server let in a viewer with a wrong password")
        for p in (first.port, first.web):
            outside = [a for a in listening_addresses(p) if a not in ("0100007F", "00000000000000000000000001000000")]
            if outside:
                fail(f"port {p} listens beyond this machine (addresses {outside})")
        print("  a wrong password is refused; both ports listen on this machine only")
        second.poll()
        first.stop()
        left = [p for p in second.seen if p != second.script.pid and not alive(p)]
        if second.script.poll() is not None or left:
            fail(f"stopping the first run stopped the second too (run.sh: {second.script.poll()}, gone: {left})")
        expect_region(second.port, second.password_file, MAIN_TOP, "the second run's main window after the first "
                      "stopped", update, work, second.poll)
    finally:
        if first.script.poll() is None:
            first.stop()
        if second:
            second.stop()


def main():
    sys.stdout.reconfigure(line_buffering=True)  # in order with the failure messages on standard error
    update = "--update" in sys.argv[1:]
    os.makedirs(LOGS, exist_ok=True)
    work = tempfile.mkdtemp(prefix="vantrel-vnc-")
    check_native(work)
    check_wine_side_by_side(work, update)


if __name__ == "__main__":
    main()
