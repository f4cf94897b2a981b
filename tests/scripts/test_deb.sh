#!/usr/bin/env bash
# The Debian package from nothing: builds it with the release preset, installs it with apt in a fresh minimal Debian
# 12 root (build/roots/deb), where no Wine may come with it, converts a copy of the sample game folder there with
# vantrel-cli, and starts the native window `vantrel` in it on an Xvfb display of this machine until its main window
# shows, then closes the window as a desktop's close button does and expects the command to end with 0. Exits non-zero with the reason on the first failure; the last
# line says what passed.
#
#   tests/scripts/test_deb.sh
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"
# shellcheck source=scripts/roots.sh
source "$VANTREL_ROOT/scripts/roots.sh"
cd "$VANTREL_ROOT"

fail() {
    echo "test_deb: FAILED: $*" >&2
    exit 1
}
DEB=vantrel_0.2.0_amd64.deb
ROOT_DIR=$VANTREL_ROOTS/deb
# The root goes once the test is over; the base it was unpacked from and apt's downloads stay for the next run.
trap 'remove_root "$ROOT_DIR"; stop_xvfb' EXIT

# The package, as the README says to make it.
# scripts/run.sh builds its window in the same tree (build/release): one build there at a time, under its lock.
mkdir -p build/run
exec 7>>build/run/build.lock
flock -w 900 7 || fail "another build has held build/run/build.lock for 15 minutes"
cmake --preset release && cmake --build --preset release --target package
exec 7>&-
[ -f "build/release/$DEB" ] || fail "the package target made no build/release/$DEB"
depends=$(dpkg-deb -f "build/release/$DEB" Depends)
[[ $depends == *libqt6widgets6* && $depends != *wine* ]] ||
    fail "the package does not depend on Qt 6 alone for its window (Depends: $depends)"
listing=$(dpkg-deb -c "build/release/$DEB")
for f in ./usr/bin/vantrel ./usr/bin/vantrel-cli ./usr/share/applications/vantrel.desktop \
    ./usr/share/icons/hicolor/32x32/apps/vantrel.png ./usr/share/icons/hicolor/256x256/apps/vantrel.png; do
    grep -q " $f\$" <<<"$listing" || fail "the package holds no $f"
done
if grep -q 'vantrel\.exe' <<<"$listing"; then fail "the package holds the Win32 program"; fi
size=$(dpkg-deb -f "build/release/$DEB" Installed-Size)
# Optimised: no sanitizer runtime, and no symbols.
for p in vantrel-cli vantrel; do
    if nm -D "build/release/$p" 2>/dev/null | grep -q __asan; then fail "$p is a sanitizer build"; fi
done

new_root "$ROOT_DIR"
mount_root "$ROOT_DIR"
mkdir -p "$ROOT_DIR/root/build/release" "$ROOT_DIR/tmp/.X11-unix"
cp "build/release/$DEB" "$ROOT_DIR/root/build/release/"
# apt keeps what it fetched for the next run of this test here, beside the base root.
mkdir -p "$VANTREL_ROOTS/apt-archives/partial"
mount --bind "$VANTREL_ROOTS/apt-archives" "$ROOT_DIR/var/cache/apt/archives"
t0=$SECONDS
in_root "$ROOT_DIR" sh -c 'apt-get update -qq && cd /root &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y ./build/release/vantrel_0.2.0_amd64.deb' ||
    fail "apt-get could not install the package in the fresh root"
installed=$((SECONDS - t0))
if in_root "$ROOT_DIR" dpkg-query -W wine64 >/dev/null 2>&1; then fail "installing the package brought Wine"; fi

# What a user of the command line finds: its version, its manual page (once man itself is there) and the completion
# of its commands and of a module folder.
[ "$(in_root "$ROOT_DIR" vantrel-cli --version)" = "vantrel-cli 0.2.0" ] || fail "vantrel-cli --version"
in_root "$ROOT_DIR" sh -c 'DEBIAN_FRONTEND=noninteractive apt-get install -y -qq man-db >/dev/null' ||
    fail "apt-get could not install man-db in the fresh root"
page=$(in_root "$ROOT_DIR" man -w vantrel-cli) || fail "man finds no page of vantrel-cli"
[ "$page" = /usr/share/man/man1/vantrel-cli.1.gz ] || fail "man -w vantrel-cli says $page"
in_root "$ROOT_DIR" sh -c 'MANWIDTH=80 man vantrel-cli 2>/dev/null' | grep -q 'vantrel-cli move MODULE.rte' ||
    fail "man vantrel-cli does not show the move's command line"
[ "$(in_root "$ROOT_DIR" vantrel --version)" = "vantrel 0.2.0" ] || fail "vantrel --version without a display"
page=$(in_root "$ROOT_DIR" man -w vantrel) || fail "man finds no page of vantrel"
[ "$page" = /usr/share/man/man1/vantrel.1.gz ] || fail "man -w vantrel says $page"
in_root "$ROOT_DIR" sh -c 'MANWIDTH=80 man vantrel 2>/dev/null' | grep -q 'vantrel \[GAME_FOLDER\]' ||
    fail "man vantrel does not show the window's command line"

# vantrel-cli on a copy of the sample: the item's definition into the main module, its include line into the index.
cp -R examples "$ROOT_DIR/root/game"
in_root "$ROOT_DIR" sh -c 'cd /root/game &&
    vantrel-cli convert --devices --out Base.rte/Devices/Pistol.rte --index Base.rte/Devices.ini Pistol.rte/Pistol.ini' ||
    fail "vantrel-cli convert failed in the fresh root"
completed=$(in_root "$ROOT_DIR" bash -c 'source /usr/share/bash-completion/completions/vantrel-cli && cd /root/game &&
    COMP_WORDS=(vantrel-cli move P) COMP_CWORD=2 && _vantrel_cli && echo "${COMPREPLY[*]}"') ||
    fail "the completion of vantrel-cli does not load in bash"
[ "$completed" = Pistol.rte ] || fail "the completion of 'vantrel-cli move P' in the sample gives '$completed'"
# What "GO!" saves: the text with every Pistol.rte/ moved, then line ends only (the end-to-end tests hold the exact
# bytes against the window's).
moved=$VANTREL_ROOTS/moved.ini
sed 's|Pistol\.rte/|Base.rte/Devices/Pistol.rte/|g' examples/Pistol.rte/Pistol.ini >"$moved"
out=$ROOT_DIR/root/game/Base.rte/Devices/Pistol.rte/Pistol.ini
size=$(stat -c %s "$moved")
cmp -s -n "$size" "$moved" "$out" && [ -z "$(tail -c +$((size + 1)) "$out" | tr -d '\r\n')" ] ||
    fail "vantrel-cli wrote something else than the definition with its references moved"
tail -n1 "$ROOT_DIR/root/game/Base.rte/Devices.ini" | grep -q '^IncludeFile = Base.rte/Devices/Pistol.rte/Pistol.ini' ||
    fail "vantrel-cli did not add the include line to the index"

# Without a display the command says why it cannot start, and fails.
rc=0
in_root "$ROOT_DIR" sh -c 'cd /root/game && vantrel' >"$VANTREL_ROOTS/vantrel.log" 2>&1 || rc=$?
[ "$rc" = 1 ] && grep -q 'no display' "$VANTREL_ROOTS/vantrel.log" ||
    fail "vantrel without a display ended with code $rc: $(cat "$VANTREL_ROOTS/vantrel.log")"

# The window: on a display of this machine, whose socket the root sees.
start_xvfb 1280x1024x24 xvfb-deb
mount --bind /tmp/.X11-unix "$ROOT_DIR/tmp/.X11-unix"
in_root "$ROOT_DIR" env DISPLAY="$DISPLAY" sh -c 'cd /root/game && exec vantrel' >"$VANTREL_ROOTS/vantrel.log" 2>&1 &
program=$!
window=
for _ in $(seq 1500); do # a bound far above what the start takes
    window=$(xwininfo -root -children | awk '/"Vantrel 0.2"/ { print $1; exit }')
    [ -n "$window" ] && break
    kill -0 "$program" 2>/dev/null || fail "vantrel ended before its window showed: $(cat "$VANTREL_ROOTS/vantrel.log")"
    sleep 0.2
done
[ -n "$window" ] || fail "the main window of vantrel did not show within 5 minutes"
tests/scripts/x11_close.py "$window"
for _ in $(seq 150); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
done
kill -0 "$program" 2>/dev/null && fail "vantrel still runs 30 s after its window was closed"
rc=0
wait "$program" || rc=$?
[ "$rc" = 0 ] || fail "vantrel ended with code $rc: $(cat "$VANTREL_ROOTS/vantrel.log")"
echo "test_deb: OK: build/release/$DEB (installed size $size KB, no Wine) installed by apt in a fresh minimal root" \
    "($installed s), man found vantrel and vantrel-cli, bash completion vantrel-cli, vantrel-cli converted the sample there, the native" \
    "window showed and closed"
