# Shared set-up for run.sh and test.sh: Debian packages, the builds, the Wine prefixes, Xvfb and our own wineserver.
# shellcheck shell=bash
# Sourced, not run. Every step checks first and does nothing when its work is already done, so a second run is quick.

VANTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VANTREL_WINE_DIR=$VANTREL_ROOT/build/wine

# Call the 64-bit loader and server by path: the plain `wine` wrapper prefers a 32-bit loader where one is installed,
# and the `wineserver` wrapper forces -p0, which would end our persistent server with the last program.
WINE64=/usr/lib/wine/wine64
WINESERVER64=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEARCH=win64

VANTREL_PACKAGES=(
    cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine64 wine xvfb xauth fonts-wine fonts-liberation x11-utils imagemagick zip
)

VANTREL_T0=$SECONDS
log() { printf '[%4ds] %s\n' $((SECONDS - VANTREL_T0)) "$*" >&2; }
die() { log "error: $*"; exit 1; }

# Installs only what is missing; the package lists are refreshed only when something is.
ensure_packages() {
    local missing=() p
    for p in "${VANTREL_PACKAGES[@]}"; do
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    local sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    log "installing ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    # No recommends: they would pull in the 32-bit Wine, which this 64-bit build never needs.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

build_windows() {
    log "building the windows preset"
    (cd "$VANTREL_ROOT" && cmake --preset windows >/dev/null && cmake --build --preset windows) ||
        die "the windows build failed"
}

# The prefix settings. Wine draws its own frames in a virtual desktop, so windows, dialogs and closing behave the same
# with or without a window manager; a crash ends the process instead of waiting on a dialog; "MS Sans Serif" and
# "Courier New" get Wine's bitmap font and a fixed-pitch face instead of one proportional sans font for both.
vantrel_prefix_settings() {
    cat <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Explorer]
"Desktop"="Default"

[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]
"Default"="1024x768"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Courier New"="Liberation Mono"

REG
}

# Makes the prefix $1 once; later calls find its stamp and return at once. The stamp holds a digest of the settings,
# so changing them re-applies them to an existing prefix without making it anew.
ensure_prefix() {
    local prefix stamp digest reg
    prefix=$(realpath -m "$1") # Wine wants an absolute path
    stamp=$prefix/vantrel.stamp
    digest=$(vantrel_prefix_settings | sha256sum | cut -c1-16)
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$digest" ] && return 0
    if [ ! -f "$prefix/system.reg" ]; then
        log "making the Wine prefix $prefix (once)"
        rm -rf "$prefix"
        mkdir -p "$prefix"
        # No display while booting: nothing to show, and no background service tied to a display that goes away.
        env -u DISPLAY WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE64" wineboot -i \
            </dev/null >"$prefix/wineboot.log" 2>&1 || die "wineboot failed, see $prefix/wineboot.log"
        WINEPREFIX="$prefix" "$WINESERVER64" -w
    fi
    log "applying the prefix settings to $prefix"
    # This Wine does not look into the prefix's own Fonts folder by itself; the copies there are what it finds.
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
    reg=$prefix/vantrel.reg
    vantrel_prefix_settings >"$reg"
    env -u DISPLAY WINEPREFIX="$prefix" "$WINE64" regedit /S "Z:${reg//\//\\}" </dev/null >/dev/null 2>&1 ||
        die "regedit failed on $reg"
    WINEPREFIX="$prefix" "$WINESERVER64" -w
    echo "$digest" >"$stamp"
}

# Starts an Xvfb of our own on a free display (it picks the number itself) and exports DISPLAY.
VANTREL_XVFB_PID=
start_xvfb() {
    local dfile=$VANTREL_WINE_DIR/xvfb.display
    mkdir -p "$VANTREL_WINE_DIR"
    : >"$dfile"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >"$VANTREL_WINE_DIR/xvfb.log" 2>&1 9>&- &
    VANTREL_XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$dfile" ] && break
        kill -0 "$VANTREL_XVFB_PID" 2>/dev/null || die "Xvfb did not start, see $VANTREL_WINE_DIR/xvfb.log"
        sleep 0.1
    done
    [ -s "$dfile" ] || die "Xvfb gave no display number within 10 s"
    DISPLAY=:$(head -n1 "$dfile")
    export DISPLAY
    log "Xvfb on $DISPLAY"
}

stop_xvfb() {
    [ -n "$VANTREL_XVFB_PID" ] || return 0
    kill "$VANTREL_XVFB_PID" 2>/dev/null || true
    wait "$VANTREL_XVFB_PID" 2>/dev/null || true
    VANTREL_XVFB_PID=
}

# Our own wineserver for our own prefix $1, so that every Wine program after the first starts quickly; it stays
# until stop_wineserver, or with $2 that many seconds after the last program ends.
# The first program pays for Wine's background services, which keep its standard output: it writes to /dev/null,
# or a later pipe from a Wine program would never end. What lives on gets no descriptor 9, test.sh's lock.
VANTREL_SERVER_PREFIX=
start_wineserver() {
    export WINEPREFIX
    WINEPREFIX=$(realpath -m "$1")
    VANTREL_SERVER_PREFIX=$WINEPREFIX
    "$WINESERVER64" -k 2>/dev/null || true # a server left by an interrupted run of ours, bound to a display now gone
    "$WINESERVER64" "-p${2:-}" 9>&-
    "$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || die "Wine does not start programs in $WINEPREFIX"
}

stop_wineserver() {
    [ -n "$VANTREL_SERVER_PREFIX" ] || return 0
    WINEPREFIX=$VANTREL_SERVER_PREFIX "$WINESERVER64" -k 2>/dev/null || true
    VANTREL_SERVER_PREFIX=
}

# Every DLL the exe imports must be one of the system's own, never a MinGW runtime left to lie beside it.
check_system_imports() {
    local exe=$1 dll bad=0
    for dll in $(x86_64-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print $3}'); do
        if [ -z "$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
            log "$exe imports $dll, which is not a system DLL"
            bad=1
        fi
    done
    [ "$bad" = 0 ] || die "$exe is not self-contained"
}

# The stand-in takes the place of Notepad in the prefix's system folder (it runs only under notepad.exe=n).
install_stand_in_notepad() {
    local target=$WINEPREFIX/drive_c/windows/system32/notepad.exe
    cmp -s "$1" "$target" || cp "$1" "$target"
}
