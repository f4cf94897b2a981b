#!/usr/bin/env bash
# Builds what the tests need and runs the test tiers; exits non-zero on any failure.
#
#   scripts/test.sh            the full run (what CI runs): native unit and integration tests, fuzz targets, the
#                              benchmark smoke run, the Windows build, the package check, the end-to-end tests and
#                              the check of scripts/run.sh without a display
#   scripts/test.sh --quick    the fast loop: the same without fuzz targets, benchmarks and package
#
# GoogleTest's options go to the end-to-end test program, e.g. scripts/test.sh --quick --gtest_filter='Sample.*'.
# Each build prints one line (its log is in build/logs/); the end-to-end tests run on an Xvfb display of their own.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$VANTREL_ROOT"

QUICK=0
E2E_ARGS=()
for arg in "$@"; do
    case $arg in
    --quick) QUICK=1 ;;
    --help | -h)
        sed -n '2,10s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    --gtest_*) E2E_ARGS+=("$arg") ;;
    *) die "unknown argument '$arg': test.sh takes --quick and GoogleTest's --gtest_... options for the e2e tests" ;;
    esac
done
check_settings

# Bounds: the whole end-to-end run, and each single test in it (a hung vantrel.exe is killed and reported).
E2E_TIMEOUT_S=${VANTREL_E2E_TIMEOUT_S:-900}
export VANTREL_E2E_TEST_BOUND_S=${VANTREL_E2E_TEST_BOUND_S:-90}
FUZZ_SECONDS=${VANTREL_FUZZ_SECONDS:-20}
LOGS=$VANTREL_ROOT/build/logs
# The check of run.sh: a VNC client that saves frames, and clicks on the virtual display.
VANTREL_PACKAGES+=("${VANTREL_RUN_PACKAGES[@]}" vncsnapshot xdotool)
ensure_packages

# ---- native
build_preset native
mkdir -p "$LOGS"
if ctest --preset native -j "$VANTREL_JOBS" >"$LOGS/ctest.log" 2>&1; then
    log "native: $(grep -E 'tests passed' "$LOGS/ctest.log" | tail -n1) (unit and integration; log: build/logs/ctest.log)"
else
    # Each failed case by name, then what it printed.
    sed -n '/The following tests FAILED/,$p' "$LOGS/ctest.log" >&2
    ctest --preset native --rerun-failed --output-on-failure 2>&1 | grep -v -E '^ *[0-9]+/[0-9]+ Test' | tail -n 80 >&2 || true
    die "native tests failed (whole log: build/logs/ctest.log)"
fi

if ((!QUICK)); then
    # ---- fuzz
    [ "$FUZZ_SECONDS" = 0 ] || log "fuzz: every target for $FUZZ_SECONDS s on a copy of its seed corpus (ASan and UBSan)"
    scripts/fuzz.sh "$FUZZ_SECONDS" || die "fuzzing failed (the target and its crash file are named above)"

    # ---- bench: a smoke run only shows that every benchmark runs; its figures come from tiny inputs and mean nothing,
    # so they stay in the log and no verdict is printed.
    build_preset bench
    if build/bench/vantrel_bench --smoke >"$LOGS/bench-smoke.log" 2>&1; then
        log "bench: smoke run passed, every benchmark ran once on small inputs (figures not meaningful;" \
            "log: build/logs/bench-smoke.log; real figures: scripts/bench.sh)"
    else
        tail -n 30 "$LOGS/bench-smoke.log" >&2
        die "the benchmark smoke run failed (whole log: build/logs/bench-smoke.log)"
    fi
fi

# ---- windows
build_windows

if ((!QUICK)); then
    scripts/check_package.sh >"$LOGS/package.log" 2>&1 || {
        cat "$LOGS/package.log" >&2
        die "the release package check failed"
    }
    log "package: $(tail -n1 "$LOGS/package.log" | sed 's/^check_package: //')"
fi

# ---- e2e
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
# so Wine's Notepad stays what the prefix of run.sh (and anything else) starts. The sample game folder's tests find
# the sample through VANTREL_E2E_SAMPLE; the screen shot for the README goes to build/docs/.
mkdir -p build/docs
# GoogleTest's brief mode prints only failures and the summary (GTEST_BRIEF=0 shows every test).
rc=0
GTEST_BRIEF=${GTEST_BRIEF:-1} WINEDLLOVERRIDES="notepad.exe=n" VANTREL_E2E_WINE="$WINE64" VANTREL_E2E_SAMPLE="Z:${VANTREL_ROOT//\//\\}\\examples" \
    VANTREL_E2E_SHOT="Z:${VANTREL_ROOT//\//\\}\\build\\docs\\vantrel.bmp" \
    timeout -k 10 "$E2E_TIMEOUT_S" "$WINE64" build/windows/vantrel_e2e.exe "${E2E_ARGS[@]}" </dev/null || rc=$?
case $rc in
0) ;;
124 | 137) die "the end-to-end run passed its bound of ${E2E_TIMEOUT_S} s and was killed" ;;
3) die "an end-to-end test passed its bound of ${VANTREL_E2E_TEST_BOUND_S} s (see WATCHDOG above)" ;;
*) die "end-to-end tests failed (exit code $rc)" ;;
esac
if [ -f build/docs/vantrel.bmp ]; then
    convert build/docs/vantrel.bmp build/docs/vantrel.png && rm build/docs/vantrel.bmp
    log "screen shot of the sample for the README: build/docs/vantrel.png (cp it to docs/ to update the README's)"
fi
stop_wineserver
stop_xvfb
scripts/e2e_volumes.sh --down "$VANTREL_WINE_DIR/e2e"
trap - EXIT
exec 9>&-

# ---- run.sh without a display, seen through its VNC server (a few seconds)
log "run.sh: without a display, served through VNC"
tests/scripts/test_run_vnc.py || die "scripts/run.sh without a display failed its check (above)"

if ((QUICK)); then
    log "quick tiers passed (native, e2e, run.sh); the full run is scripts/test.sh"
else
    log "all tiers passed"
fi
