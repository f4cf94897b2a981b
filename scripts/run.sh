#!/usr/bin/env bash
# Builds and starts the native window (Qt) in a game folder; with --wine, vantrel.exe under Wine instead.
#
#   scripts/run.sh [--wine] [GAME_FOLDER] [-- PROGRAM_ARGUMENTS]
#   scripts/run.sh --help
#
#   --wine             the Win32 program, vantrel.exe, under Wine (its dialogs show Windows' paths, "*Device*" opens
#                      Wine's Notepad)
#   GAME_FOLDER        the folder that holds Base.rte and the item modules; the program starts there. Without one it
#                      starts in a copy of the sample game folder examples/ under build/run/game, so that nothing it
#                      saves lands in the checkout.
#   PROGRAM_ARGUMENTS  given to vantrel.exe as they are (scripts/run.sh --wine -- /ih); the native window takes none.
#
# With an X display in $DISPLAY the window appears there, as a window of that desktop. Without one it runs on a
# virtual display of its own, as large as the window and its dialogs, served to this machine only through a VNC
# server and noVNC: the script prints the address for a browser (the view is scaled to the browser's window), the VNC
# address for a viewer and a password made for this run.
#
# Runs side by side: each takes the first free state folder build/run/N (its logs; with --wine its own Wine prefix
# build/wine/run-N, linked to the one made once), its own display and ports, and stops only what it started.
#
# The native window opens the index in the text editor VANTREL_EDITOR names, else in the desktop's one (xdg-open).
#
# Stopping: Ctrl+C, or SIGTERM or SIGHUP to the script (kill PID), ends the program, its Notepads and everything the
# script started, the same way for each. Started in the background from a script, where the shell makes it ignore
# SIGINT, Ctrl+C cannot reach it: it says so and names the kill command that stops it.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The comment at the top, without the comment marks.
usage() { sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"; }
# A usage error: what is wrong first, then where the usage is.
usage_error() {
    printf 'error: %s\n%s\n' "$*" "'scripts/run.sh --help' shows the usage." >&2
    exit 2
}
GAME=
PROGRAM_ARGS=()
WINE=0
while (($#)); do
    case $1 in
    --) shift; PROGRAM_ARGS=("$@"); break ;;
    --wine) WINE=1 ;;
    -h | --help) usage; exit 0 ;;
    -*) usage_error "unknown option $1" ;;
    *)
        [ -z "$GAME" ] || usage_error "one game folder only (got '$GAME' and '$1')"
        GAME=$1
        ;;
    esac
    shift
done
check_settings
((WINE || !${#PROGRAM_ARGS[@]})) || usage_error "the native window takes no PROGRAM_ARGUMENTS (they are for --wine)"
if [ -n "$GAME" ]; then
    [ -d "$GAME" ] || die "the game folder '$GAME' is no folder"
    GAME=$(realpath "$GAME")
    [ -d "$GAME/Base.rte" ] || log "note: $GAME holds no Base.rte; \"*Device*\" opens Base.rte/Devices.ini from there"
fi
cd "$VANTREL_ROOT"

# This run's state folder: the first of build/run/1, 2, ... whose lock no other run holds. Descriptor 8 keeps the lock
# for as long as this script or anything it started lives (the Notepads a run on a desktop leaves keep its prefix's
# server, and so its folder, busy).
SLOT=1
while :; do
    RUN_DIR=$VANTREL_ROOT/build/run/$SLOT
    mkdir -p "$RUN_DIR"
    exec 8>>"$RUN_DIR/lock"
    flock -n 8 && break
    exec 8>&-
    SLOT=$((SLOT + 1))
done
RUN_REL=build/run/$SLOT
echo $$ >"$RUN_DIR/pid"
((SLOT == 1)) || log "build/run/1 is another run's (pid $(cat build/run/1/pid 2>/dev/null || echo unknown));" \
    "this one is $RUN_REL, beside it"

# The display comes first: without one, the virtual display needs its own packages, and it is better to know at once.
MODE=vnc
if [ -n "${DISPLAY:-}" ]; then
    ensure_packages # xdpyinfo
    if xdpyinfo >/dev/null 2>&1; then
        MODE=display
        depth=$(xdpyinfo | sed -n 's/^ *depth of root window: *\([0-9]*\).*/\1/p')
        [ "${depth:-24}" -ge 24 ] || log "warning: $DISPLAY has $depth-bit colour; Wine draws the text of message" \
            "boxes and dialogs there as black bars (a 24-bit display shows it right)"
    else
        log "the display $DISPLAY does not answer; using a virtual display of our own instead"
    fi
fi
if [ "$MODE" = vnc ]; then
    VANTREL_PACKAGES+=("${VANTREL_RUN_PACKAGES[@]}")
    ensure_packages
    log "no X display: the program will run on a virtual display, served through VNC to this machine only"
fi

# Runs started at once would build in the same tree and make the same prefix together: one at a time here (the
# lock goes with the descriptor once this part is done).
exec 7>>"$VANTREL_ROOT/build/run/build.lock"
if ! flock -n 7; then
    log "waiting for another run's build"
    flock -w 900 7 || die "another run has held build/run/build.lock for 15 minutes"
fi
if ((WINE)); then
    build_windows vantrel
    # A prefix of its own: the test prefix holds a stand-in Notepad, this one Wine's real one. Made once, and each run
    # gets a linked copy of it, so that a run's server (which ends its programs with it) serves that run alone. The
    # virtual desktop is set for each run: on for a display of our own, off on a user's desktop.
    ensure_prefix "$VANTREL_WINE_DIR/run"
    PREFIX=$VANTREL_WINE_DIR/run-$SLOT
    linked_prefix "$VANTREL_WINE_DIR/run" "$PREFIX"
    log "Wine prefix: build/wine/run-$SLOT"
    WHAT=vantrel.exe
else
    # Optimised, as the package has it (the native preset's build carries the sanitizers).
    build_preset release vantrel
    WHAT="the native window"
fi
exec 7>&-

if [ -z "$GAME" ]; then
    # A copy of the sample: files the user saves there stay between runs; what is missing comes back from examples/.
    GAME=$VANTREL_ROOT/build/run/game # one copy for every run, as the saves in it stay
    mkdir -p "$GAME"
    cp -R -n examples/. "$GAME/"
    log "game folder: build/run/game, a copy of the sample examples/ (remove it to start afresh)"
else
    log "game folder: $GAME"
fi

# Everything we start goes in this list and ends on the way out, whatever the way out is.
PIDS=()
cleanup() {
    local pid
    trap - INT TERM HUP EXIT
    ((!WINE)) || stop_wineserver # the program and every Notepad it started
    for pid in "${PIDS[@]}"; do
        kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
    done
    for pid in "${PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    stop_xvfb
    rm -f "$RUN_DIR/vnc.pass" "$RUN_DIR/pid"
}
# Ctrl+C, SIGTERM and SIGHUP (the terminal closed) all stop it the same way, with the shell's code for the signal.
stop_on() {
    log "SIG$1: stopping"
    cleanup
    exit $((128 + $(kill -l "$1")))
}
for signal in INT TERM HUP; do
    # shellcheck disable=SC2064 # the signal's name is meant to be fixed now
    trap "stop_on $signal" "$signal"
done
trap cleanup EXIT
# A shell starts a background command of a script with SIGINT ignored, and a signal ignored from the start cannot be
# caught: then Ctrl+C cannot stop this run, and the way that can is named.
STOP_HINT="Ctrl+C stops it all."
if (($(printf '%d' "0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status)") & 2)); then
    STOP_HINT="Ctrl+C cannot reach this run (started in the background, SIGINT ignored): kill $$ stops it all."
    log "note: $STOP_HINT"
fi

# Waits up to 20 s until process $1 listens on 127.0.0.1 port $2; false when it ended first.
wait_listening() {
    local _
    for _ in $(seq 200); do
        kill -0 "$1" 2>/dev/null || return 1
        (exec 3<>"/dev/tcp/127.0.0.1/$2") 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# The virtual display holds the program's windows and no empty desktop around them, so the browser's view, scaled to
# its window, is the program. Measured without a window manager: the native window is 488x569 at the top-left
# corner, its open and save dialogs 624x412 at (0, 38); under Wine the window is 496x603 and the dialogs 565x414 at
# the corner. Wine's virtual desktop is the same size.
if ((WINE)); then SCREEN=565x603; else SCREEN=624x569; fi
if [ "$MODE" = vnc ]; then
    start_xvfb "${SCREEN}x24" "xvfb-run-$SLOT"
    # VNC passwords are at most 8 characters; 8 random ones that cannot be misread, for this run only.
    password=$(one_time_password 8)
    (umask 077 && printf '%s\n' "$password" >"$RUN_DIR/vnc.pass")
    # x11vnc finds a free port itself (from 5900 on) and names it; rm: makes it delete the password file once read.
    setsid x11vnc -display "$DISPLAY" -localhost -autoport 5900 -passwdfile "rm:$RUN_DIR/vnc.pass" \
        -forever -shared -noxdamage </dev/null >"$RUN_DIR/x11vnc.log" 2>&1 &
    PIDS+=($!)
    vnc_port=
    for _ in $(seq 200); do
        vnc_port=$(sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$RUN_DIR/x11vnc.log")
        [ -z "$vnc_port" ] && kill -0 "${PIDS[-1]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$vnc_port" ] && wait_listening "${PIDS[-1]}" "$vnc_port" ||
        die "the VNC server did not start, see $RUN_REL/x11vnc.log"
    # noVNC's proxy on the first port from 6080 on that it can have. Another program (another run) may take one
    # meanwhile: only a listening socket of our own websockify counts; a websockify that could not have its port ends.
    web_port=6080
    while :; do
        while (exec 3<>"/dev/tcp/127.0.0.1/$web_port") 2>/dev/null; do web_port=$((web_port + 1)); done
        setsid websockify --web /usr/share/novnc "127.0.0.1:$web_port" "127.0.0.1:$vnc_port" \
            </dev/null >"$RUN_DIR/websockify.log" 2>&1 &
        PIDS+=($!)
        for _ in $(seq 200); do
            owns_listening_port "${PIDS[-1]}" "$web_port" && break 2
            kill -0 "${PIDS[-1]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -0 "${PIDS[-1]}" 2>/dev/null && die "noVNC's websockify did not start, see $RUN_REL/websockify.log"
        ((web_port < 6180)) || die "no free port for noVNC from 6080 to 6180"
        web_port=$((web_port + 1))
    done
fi

# Notepads started from the program may live on after it; the server ends by itself 3 s after the last of them
# (with a virtual display, everything ends with the program). Ctrl+C reaches only this script (the program runs in a
# session of its own, or Wine would end it with code 1 before the trap ran); the trap ends everything in our prefix.
# The program runs in the background only so that `wait` lets a trap run at once.
if ((WINE)); then
    if [ "$MODE" = vnc ]; then
        set_virtual_desktop "$PREFIX" on "$SCREEN"
    else
        set_virtual_desktop "$PREFIX" off
    fi
    # A server left in this run's own prefix by a run that was cut short is ended first (nobody else's).
    start_wineserver "$PREFIX" 3
    log "starting vantrel.exe on $DISPLAY (Wine's messages: $RUN_REL/wine.log)"
    (cd "$GAME" && exec setsid "$WINE64" "$VANTREL_ROOT/build/windows/vantrel.exe" "${PROGRAM_ARGS[@]}") \
        </dev/null >"$RUN_DIR/wine.log" 2>&1 &
    program=$!
else
    # In a session of its own as under Wine; the trap ends it and what it started (the editor) with its group.
    log "starting the native window on $DISPLAY (its messages: $RUN_REL/vantrel.log)"
    (cd "$GAME" && exec setsid env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$VANTREL_ROOT/build/release/vantrel" "$GAME") \
        </dev/null >"$RUN_DIR/vantrel.log" 2>&1 &
    program=$!
    PIDS+=("$program")
fi

[ "$MODE" = vnc ] || log "$WHAT is running on $DISPLAY. $STOP_HINT"
if [ "$MODE" = vnc ]; then
    cat <<MSG

  $WHAT is running on the virtual display $DISPLAY, served to this machine only:
    browser:  http://127.0.0.1:$web_port/vnc.html?autoconnect=1&resize=scale
    viewer:   127.0.0.1:$vnc_port   (vncviewer 127.0.0.1::$vnc_port)
    password: $password
  From another machine, forward the port first: ssh -L $web_port:127.0.0.1:$web_port THIS_MACHINE
  $STOP_HINT

MSG
fi

rc=0
wait "$program" || rc=$?
log "$WHAT ended with exit code $rc"
if ((WINE)) && [ "$MODE" = display ]; then
    # Notepads it started stay with our server, which ends 3 s after the last of them.
    VANTREL_SERVER_PREFIX=
fi
exit "$rc"
