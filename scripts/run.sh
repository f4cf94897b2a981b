#!/usr/bin/env bash
# Installs what is missing, builds vantrel.exe and starts it under Wine on the X display in $DISPLAY.
# Arguments are handed to the program (scripts/run.sh /ih shows its information box).
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$VANTREL_ROOT"

ensure_packages
build_windows
# A prefix of its own: the test prefix holds a stand-in Notepad, this one Wine's real one.
ensure_prefix "$VANTREL_WINE_DIR/run"

if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    cat >&2 <<MSG
No X display${DISPLAY:+ at $DISPLAY}. Start one and run again, for example:
    Xvfb :1 -screen 0 1280x1024x24 & DISPLAY=:1 scripts/run.sh
or
    xvfb-run -s '-screen 0 1280x1024x24' scripts/run.sh
(a virtual display shows nothing by itself; a VNC server or 'import -window root shot.png' lets you see it).
MSG
    exit 2
fi

# Notepads started from the program may live on after it; the server ends by itself 3 s after the last of them.
# A Windows GUI program ignores Ctrl+C, so on an interrupt we end everything in our prefix ourselves; the program
# runs in the background only so that `wait` lets the trap run at once.
start_wineserver "$VANTREL_WINE_DIR/run" 3
trap 'log "interrupted: ending vantrel.exe"; stop_wineserver; exit 130' INT TERM
log "starting vantrel.exe on $DISPLAY"
rc=0
"$WINE64" build/windows/vantrel.exe "$@" &
wait $! || rc=$?
log "vantrel.exe ended with exit code $rc"
exit "$rc"
