# Shared set-up for run.sh, test.sh and fuzz.sh: Debian packages, settings, quiet builds, the Wine prefixes, Xvfb and
# our own wineserver.
# shellcheck shell=bash
# Sourced, not run. Every step checks first and does nothing when its work is already done, so a second run is quick.

VANTREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VANTREL_WINE_DIR=$VANTREL_ROOT/build/wine

# Call the 64-bit loader and server by path: the plain `wine` wrapper prefers a 32-bit loader where one is installed,
# and the `wineserver` wrapper forces -p0, which would end our persistent server with the last program.
WINE64=/usr/lib/wine/wine64
WINESERVER64=/usr/lib/wine/wineserver64
export WINEDEBUG=-all WINEARCH=win64

# Wine makes the Unix name of a file in the locale's character set: without a UTF-8 locale (no LANG at all, as in a
# fresh container, or one that is not installed) a name with letters outside ASCII cannot be made and the file cannot
# be created. C.UTF-8 is part of every Debian, so it stands in wherever the environment gives no UTF-8.
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    export LC_ALL=C.UTF-8
fi

# Everything the scripts call beyond a minimal Debian 12 (debootstrap's minbase): python3 reads the release ZIP,
# x11-utils gives xdpyinfo, imagemagick turns screen shots into PNG files. A script that needs more adds to the list
# before it calls ensure_packages (run.sh: the VNC server and noVNC).
VANTREL_PACKAGES=(
    cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
    wine64 wine xvfb xauth fonts-wine fonts-liberation x11-utils imagemagick python3 patch
    qt6-base-dev
)
# run.sh without a display: a VNC server for its virtual display and noVNC for a browser.
VANTREL_RUN_PACKAGES=(x11vnc novnc websockify)

# Seconds since the first script of this run started (test.sh's, when it calls fuzz.sh).
export VANTREL_STARTED=${VANTREL_STARTED:-$EPOCHSECONDS}
log() { printf '[%4ds] %s\n' $((EPOCHSECONDS - VANTREL_STARTED)) "$*" >&2; }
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
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" \
        >/dev/null 2> >(grep -v 'apt-utils is not installed' >&2) || die "installing the packages failed (above)"
}

# The settings the scripts read from the environment, each with its rule. A wrong value stops the script with a
# message naming it; a VANTREL_ name that is none of these (a typo would otherwise be ignored without a word) is
# named in a warning. VANTREL_EDITOR is the native window's own (the text editor *Device* opens the index in).
VANTREL_SETTINGS=(
    VANTREL_FUZZ_SECONDS:count VANTREL_E2E_TIMEOUT_S:positive VANTREL_E2E_TEST_BOUND_S:positive
    VANTREL_BENCH_WINE_TIMEOUT_S:positive VANTREL_JOBS:positive VANTREL_STARTED:count
    VANTREL_E2E_SHARDS:positive VANTREL_EDITOR:any
)
check_settings() {
    local name value entry rule known bad=0
    while IFS='=' read -r name value; do
        known=
        for entry in "${VANTREL_SETTINGS[@]}"; do
            [ "${entry%%:*}" = "$name" ] || continue
            known=1
            rule=${entry#*:}
            if [ "$rule" = count ] && ! [[ $value =~ ^[0-9]+$ ]]; then
                log "error: $name=$value: expected a whole number, 0 or more"
                bad=1
            elif [ "$rule" = positive ] && ! [[ $value =~ ^[1-9][0-9]*$ ]]; then
                log "error: $name=$value: expected a whole number above 0"
                bad=1
            fi
        done
        [ -n "$known" ] || log "warning: $name is no setting of these scripts (they read ${VANTREL_SETTINGS[*]%%:*})"
    done < <(env | grep -E '^VANTREL_[A-Z0-9_]*=' || true)
    [ "$bad" = 0 ] || exit 2
}

# Parallel jobs for builds and ctest: the machine may be shared, so not every core by default.
VANTREL_JOBS=${VANTREL_JOBS:-$(($(nproc) > 8 ? 8 : $(nproc)))}

# Configures and builds a preset (optionally only some targets) with one line of output; the whole log goes to
# build/logs/<preset>.log. A failed build prints its errors; warnings are printed too, since none may stay.
build_preset() {
    local preset=$1 t0=$SECONDS log warnings
    shift
    log=$VANTREL_ROOT/build/logs/$preset.log
    mkdir -p "${log%/*}"
    local targets=()
    (($#)) && targets=(--target "$@")
    if ! (cd "$VANTREL_ROOT" && cmake --preset "$preset" &&
        cmake --build --preset "$preset" -j "$VANTREL_JOBS" "${targets[@]}") >"$log" 2>&1; then
        grep -E -A6 'error|Error|FAILED' "$log" | head -n 60 >&2 || tail -n 40 "$log" >&2
        die "the $preset build failed (whole log: build/logs/$preset.log)"
    fi
    warnings=$(grep -c 'warning:' "$log" || true)
    if [ "$warnings" != 0 ]; then
        # Each warning under the build step that gave it (ninja prints the step before the compiler's output).
        awk '/^\[[0-9]+\/[0-9]+\] / { step = $0 } /warning:/ { if (step != shown) print step; shown = step; print }' \
            "$log" | head -n 40 >&2
        log "built $preset${1:+ ($*)} in $((SECONDS - t0)) s with $warnings warning(s) (log: build/logs/$preset.log)"
    else
        log "built $preset${1:+ ($*)} in $((SECONDS - t0)) s (log: build/logs/$preset.log)"
    fi
}

build_windows() { build_preset windows "$@"; }

# The prefix settings. With $1 = desktop, Wine draws its own frames in a virtual desktop, so windows, dialogs and
# closing behave the same with or without a window manager (the end-to-end prefix); without it, windows are windows
# of the user's desktop. A crash ends the process instead of waiting on a dialog; "MS Sans Serif" and "Courier New"
# get Wine's bitmap font and a fixed-pitch face instead of one proportional sans font for both.
vantrel_prefix_settings() {
    echo REGEDIT4
    echo
    if [ "${1:-}" = desktop ]; then
        printf '%s\n' '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
            '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1024x768"' ''
    fi
    cat <<'REG'
[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Courier New"="Liberation Mono"

REG
}

# Makes the prefix $1 once, with the settings for $2 (desktop: a virtual desktop); later calls find its stamp and
# return at once. The stamp holds a digest of the settings, so changing them re-applies them to an existing prefix
# without making it anew.
ensure_prefix() {
    local prefix stamp digest reg
    prefix=$(realpath -m "$1") # Wine wants an absolute path
    stamp=$prefix/vantrel.stamp
    digest=$(vantrel_prefix_settings "${2:-}" | sha256sum | cut -c1-16)
    # Asked for a volume's label, Wine reads the superblock of the drive's Unix device; for Z: that is the root file
    # system's disk, which a normal user may not read, and Wine says "Read access denied for device" on every ask.
    # Given /dev/null as the device, it finds no superblock and takes label and serial from the drive as before.
    [ -d "$prefix/dosdevices" ] && ln -sfn /dev/null "$prefix/dosdevices/z::"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$digest" ] && return 0
    if [ ! -f "$prefix/system.reg" ]; then
        [ -n "${VANTREL_QUIET_PREFIX:-}" ] || log "making the Wine prefix $prefix (once)"
        rm -rf "$prefix"
        mkdir -p "$prefix"
        # No display while booting: nothing to show, and no background service tied to a display that goes away.
        env -u DISPLAY WINEPREFIX="$prefix" WINEDLLOVERRIDES="mscoree,mshtml=" "$WINE64" wineboot -i \
            </dev/null >"$prefix/wineboot.log" 2>&1 || die "wineboot failed, see $prefix/wineboot.log"
        WINEPREFIX="$prefix" "$WINESERVER64" -w
    fi
    ln -sfn /dev/null "$prefix/dosdevices/z::"
    [ -n "${VANTREL_QUIET_PREFIX:-}" ] || log "applying the prefix settings to $prefix"
    # This Wine does not look into the prefix's own Fonts folder by itself; the copies there are what it finds.
    cp /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/"
    reg=$prefix/vantrel.reg
    vantrel_prefix_settings "${2:-}" >"$reg"
    env -u DISPLAY WINEPREFIX="$prefix" "$WINE64" regedit /S "Z:${reg//\//\\}" </dev/null >/dev/null 2>&1 ||
        die "regedit failed on $reg"
    WINEPREFIX="$prefix" "$WINESERVER64" -w
    echo "$digest" >"$stamp"
}

# A prefix $2 that shares the prefix $1's files: hard links to every file but those a run may change in place (the
# registry, the stamps, the users' folders), which are copies of their own. Wine replaces a file it rewrites
# (registry saves go through a new file that is renamed into place), and what our scripts put into a prefix is
# written beside the old file and moved over it, so no run reaches another prefix through a shared file. Made anew
# whenever $1's stamp changes.
linked_prefix() {
    local base=$1 prefix=$2
    [ -f "$prefix/vantrel.linked" ] && cmp -s "$base/vantrel.stamp" "$prefix/vantrel.linked" && return 0
    rm -rf "$prefix"
    cp -al "$base" "$prefix"
    local f
    for f in "$prefix"/*.reg "$prefix"/vantrel.* "$prefix"/.update-timestamp; do
        [ -f "$f" ] || continue
        cp --preserve=all "$f" "$f.copy" && mv -f "$f.copy" "$f"
    done
    if [ -d "$base/drive_c/users" ]; then
        rm -rf "$prefix/drive_c/users"
        cp -a "$base/drive_c/users" "$prefix/drive_c/users"
    fi
    cp "$base/vantrel.stamp" "$prefix/vantrel.linked"
}

# Starts an Xvfb of our own on a free display (it picks the number itself) and exports DISPLAY; $1 is the screen
# (width x height x depth), $2 a name for its files under build/wine (xvfb by default; one per end-to-end shard).
# It runs in a session of its own, so that Ctrl+C reaches the script, whose trap stops it; its process id is kept in
# the name's .pid file for a trap that runs outside the subshell that started it.
# Always 24 bits: on an 8-bit screen Wine draws the text of message boxes and dialogs in outline fonts as black bars.
VANTREL_XVFB_PID=
VANTREL_XVFB_NAME=
start_xvfb() {
    local name=${2:-xvfb}
    VANTREL_XVFB_NAME=$name
    local dfile=$VANTREL_WINE_DIR/$name.display
    mkdir -p "$VANTREL_WINE_DIR"
    : >"$dfile"
    setsid Xvfb -displayfd 3 -screen 0 "${1:-1280x1024x24}" -nolisten tcp 3>"$dfile" >"$VANTREL_WINE_DIR/$name.log" 2>&1 9>&- &
    VANTREL_XVFB_PID=$!
    echo "$VANTREL_XVFB_PID" >"$VANTREL_WINE_DIR/$name.pid"
    for _ in $(seq 100); do
        [ -s "$dfile" ] && break
        kill -0 "$VANTREL_XVFB_PID" 2>/dev/null || die "Xvfb did not start, see $VANTREL_WINE_DIR/$name.log"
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
    rm -f "$VANTREL_WINE_DIR/$VANTREL_XVFB_NAME.pid"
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

# Wine's virtual desktop in the prefix $1: on (a display of our own, with no window manager) or off (a user's desktop,
# where each window is a window of that desktop); $3 is its size when on (WIDTHxHEIGHT, 1024x768 by default). Wine
# makes the desktop virtual when the desktop it is named has a size, so both values come and go together. The first
# program of a server fixes its desktop for the server's whole life, so this runs before our server starts, without
# a display (nothing to show), and only when the mode or the size changes.
set_virtual_desktop() {
    local prefix=$1 mode=$2 size=${3:-1024x768} stamp=$1/vantrel.desktop value name data want=$2
    local key='HKCU\Software\Wine\Explorer'
    [ "$mode" = off ] || want="$mode $size"
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && return 0
    rm -f "$stamp" # a change cut short is made again next time
    for value in "$key:Desktop:Default" "$key\Desktops:Default:$size"; do
        IFS=: read -r key name data <<<"$value"
        if [ "$mode" = on ]; then
            env -u DISPLAY WINEPREFIX="$prefix" "$WINE64" reg add "$key" /v "$name" /d "$data" /f </dev/null \
                >/dev/null 2>&1 9>&- || die "reg add $key failed in $prefix"
        else
            env -u DISPLAY WINEPREFIX="$prefix" "$WINE64" reg delete "$key" /v "$name" /f </dev/null \
                >/dev/null 2>&1 9>&- || true # absent already
        fi
    done
    WINEPREFIX=$prefix "$WINESERVER64" -w
    echo "$want" >"$stamp"
}

# One-time passwords are read off a screen and typed again: no characters that look alike in common fonts
# (0 O o, 1 l I).
VANTREL_PASSWORD_ALPHABET=ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789
# $1 (8 by default) random characters of that alphabet.
one_time_password() {
    local length=${1:-8} out=
    while ((${#out} < length)); do
        out+=$(head -c 256 /dev/urandom | LC_ALL=C tr -dc "$VANTREL_PASSWORD_ALPHABET")
    done
    printf '%s\n' "${out:0:length}"
}

# True when process $1 itself holds the listening socket of 127.0.0.1 (or any address) port $2: a connection that
# succeeds may reach another program that took the port first.
owns_listening_port() {
    local pid=$1 hex inode
    hex=$(printf '%04X' "$2")
    for inode in $(awk -v port=":$hex" 'substr($2, length($2) - 4) == port && $4 == "0A" { print $10 }' \
        /proc/net/tcp /proc/net/tcp6 2>/dev/null); do
        find "/proc/$pid/fd" -lname "socket:\[$inode\]" 2>/dev/null | grep -q . && return 0
    done
    return 1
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
    # Beside it, then moved over it: the old file may be shared with other prefixes (linked_prefix).
    cmp -s "$1" "$target" || { cp "$1" "$target.new" && mv -f "$target.new" "$target"; }
}
