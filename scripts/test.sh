#!/usr/bin/env bash
# Builds both presets and runs every test tier: the native unit and integration tests, then the end-to-end tests
# of the real vantrel.exe under Wine on an Xvfb display of its own. Exits non-zero on any failure.
# Arguments go to the end-to-end test program, e.g. scripts/test.sh --gtest_filter='OpenIndex.*'.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$VANTREL_ROOT"

# Bounds: the whole end-to-end run, and each single test in it (a hung vantrel.exe is killed and reported).
E2E_TIMEOUT_S=${VANTREL_E2E_TIMEOUT_S:-900}
export VANTREL_E2E_TEST_BOUND_S=${VANTREL_E2E_TEST_BOUND_S:-90}

ensure_packages

log "native: build and unit and integration tests"
cmake --preset native >/dev/null || die "configuring the native preset failed"
cmake --build --preset native || die "the native build failed"
ctest --preset native || die "native tests failed"

log "fuzz: every target for a bounded time on a copy of its seed corpus (ASan and UBSan)"
scripts/fuzz.sh "${VANTREL_FUZZ_SECONDS:-20}" || die "a fuzz target found a fault (its crash file is named above)"

log "bench: a smoke run of the benchmark program (one short iteration, nothing asserted)"
cmake --preset bench >/dev/null || die "configuring the bench preset failed"
cmake --build --preset bench || die "the bench build failed"
build/bench/vantrel_bench --smoke || die "the benchmark smoke run failed"

build_windows

log "package: the release ZIP and its contents"
scripts/check_package.sh || die "the release package check failed"

log "e2e: vantrel.exe under Wine"
mkdir -p "$VANTREL_WINE_DIR"
# One run at a time per checkout: a second one would stop the first one's wineserver.
exec 9>"$VANTREL_WINE_DIR/e2e.lock"
flock -w "$E2E_TIMEOUT_S" 9 || die "another test run holds $VANTREL_WINE_DIR/e2e.lock"
ensure_prefix "$VANTREL_WINE_DIR/e2e"
# A tiny volume mapped as drive V: lets a test fill a disk; it is unmounted again on the way out.
scripts/e2e_volumes.sh "$VANTREL_WINE_DIR/e2e" || die "mapping the test volume failed"
trap 'stop_wineserver; stop_xvfb; scripts/e2e_volumes.sh --down "$VANTREL_WINE_DIR/e2e"' EXIT
start_xvfb
start_wineserver "$VANTREL_WINE_DIR/e2e"
check_system_imports build/windows/vantrel.exe
install_stand_in_notepad build/windows/fake_notepad.exe

# The override makes Wine load the stand-in in the system folder instead of its own Notepad; only this run has it,
# so Wine's Notepad stays what the prefix of run.sh (and anything else) starts.
rc=0
WINEDLLOVERRIDES="notepad.exe=n" timeout -k 10 "$E2E_TIMEOUT_S" "$WINE64" build/windows/vantrel_e2e.exe "$@" </dev/null || rc=$?
case $rc in
0) log "all tiers passed" ;;
124 | 137) die "the end-to-end run passed its bound of ${E2E_TIMEOUT_S} s and was killed" ;;
3) die "an end-to-end test passed its bound of ${VANTREL_E2E_TEST_BOUND_S} s (see WATCHDOG above)" ;;
*) die "end-to-end tests failed (exit code $rc)" ;;
esac
