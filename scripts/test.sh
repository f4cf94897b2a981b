#!/usr/bin/env bash
# Builds what the tests need and runs the test tiers; exits non-zero on any failure.
#
#   scripts/test.sh            the full run (what CI runs): native unit and integration tests, fuzz targets, the
#                              benchmark smoke run, the CLI tests in the optimised build, the Windows build, the
#                              release ZIP's check, the Debian package installed in a fresh root, the end-to-end
#                              tests, the checks of scripts/run.sh (served through VNC, on a desktop, its signals)
#                              and of the README's commands
#   scripts/test.sh --quick    the fast loop: the same without fuzz targets, benchmarks and packages
#
# GoogleTest's options go to the end-to-end test program, e.g. scripts/test.sh --quick --gtest_filter='Sample.*'.
# Each build prints one line (its log is in build/logs/); each tier prints one line with its time. The end-to-end
# tests run in shards at once (scripts/e2e_shards.sh), beside the native tests and the scripts' checks.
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
        sed -n '2,13s/^# \{0,1\}//p' "$0"
        exit 0
        ;;
    --gtest_*) E2E_ARGS+=("$arg") ;;
    *) die "unknown argument '$arg': test.sh takes --quick and GoogleTest's --gtest_... options for the e2e tests" ;;
    esac
done
check_settings

# Bounds: the whole end-to-end run, and each single test in it (a hung vantrel.exe is killed and reported).
export E2E_TIMEOUT_S=${VANTREL_E2E_TIMEOUT_S:-900}
# The end-to-end tests run in this many shards at once, each with a Wine prefix, a display and a volume of its own.
export E2E_SHARDS=${VANTREL_E2E_SHARDS:-$VANTREL_JOBS}
export VANTREL_E2E_TEST_BOUND_S=${VANTREL_E2E_TEST_BOUND_S:-90}
FUZZ_SECONDS=${VANTREL_FUZZ_SECONDS:-20}
LOGS=$VANTREL_ROOT/build/logs
# The check of run.sh: a VNC client that saves frames, and clicks on the virtual display; the Debian package's test
# makes a fresh minimal root.
VANTREL_PACKAGES+=("${VANTREL_RUN_PACKAGES[@]}" vncsnapshot xdotool debootstrap)
ensure_packages

# ---- builds: native, then (full run) fuzz and bench, then windows
build_preset native

if ((!QUICK)); then
    # ---- fuzz
    t0=$SECONDS
    [ "$FUZZ_SECONDS" = 0 ] || log "fuzz: every target for $FUZZ_SECONDS s on a copy of its seed corpus (ASan and UBSan)"
    scripts/fuzz.sh "$FUZZ_SECONDS" || die "fuzzing failed (the target and its crash file are named above)"
    log "fuzz: took $((SECONDS - t0)) s"

    # ---- bench: a smoke run only shows that every benchmark runs; its figures come from tiny inputs and mean nothing,
    # so they stay in the log and no verdict is printed.
    build_preset bench
    t0=$SECONDS
    if build/bench/vantrel_bench --smoke >"$LOGS/bench-smoke.log" 2>&1; then
        log "bench: smoke run passed in $((SECONDS - t0)) s, every benchmark ran once on small inputs (figures not" \
            "meaningful; log: build/logs/bench-smoke.log; real figures: scripts/bench.sh)"
    else
        tail -n 30 "$LOGS/bench-smoke.log" >&2
        die "the benchmark smoke run failed (whole log: build/logs/bench-smoke.log)"
    fi

    # ---- the CLI tests once more in that optimised build, without the sanitizers: what only runs there (a test
    # that fills memory on purpose) runs, and what the optimiser changes is tried.
    t0=$SECONDS
    if ctest --test-dir build/bench -L cli -j "$VANTREL_JOBS" >"$LOGS/ctest-cli-optimised.log" 2>&1; then
        log "cli, optimised: $(grep -E 'tests passed' "$LOGS/ctest-cli-optimised.log" | tail -n1) in $((SECONDS - t0)) s" \
            "(log: build/logs/ctest-cli-optimised.log)"
    else
        sed -n '/The following tests FAILED/,$p' "$LOGS/ctest-cli-optimised.log" >&2
        die "the CLI tests failed in the optimised build (whole log: build/logs/ctest-cli-optimised.log)"
    fi
fi

# ---- windows
build_windows

if ((!QUICK)); then
    t0=$SECONDS
    scripts/check_package.sh >"$LOGS/package.log" 2>&1 || {
        cat "$LOGS/package.log" >&2
        die "the release package check failed"
    }
    log "package: $(tail -n1 "$LOGS/package.log" | sed 's/^check_package: //') in $((SECONDS - t0)) s"
fi

# ---- the tiers that run at once: native tests, the end-to-end shards, the checks of run.sh and the README, and in the
# full run the Debian package's.
# Each writes its own log and prints one line with its time when it ends; a failing one prints its own output.
mkdir -p "$LOGS"
# One run at a time per checkout: a second one would stop the first one's wineservers.
mkdir -p "$VANTREL_WINE_DIR"
exec 9>"$VANTREL_WINE_DIR/e2e.lock"
flock -w "$E2E_TIMEOUT_S" 9 || die "another test run holds $VANTREL_WINE_DIR/e2e.lock"

native_tier() {
    local t0=$SECONDS
    if ctest --preset native -j "$VANTREL_JOBS" >"$LOGS/ctest.log" 2>&1; then
        log "native: $(grep -E 'tests passed' "$LOGS/ctest.log" | tail -n1) (unit and integration) in" \
            "$((SECONDS - t0)) s (log: build/logs/ctest.log)"
        return 0
    fi
    # Each failed case by name, then what it printed.
    sed -n '/The following tests FAILED/,$p' "$LOGS/ctest.log" >&2
    ctest --preset native --rerun-failed --output-on-failure 2>&1 | grep -v -E '^ *[0-9]+/[0-9]+ Test' | tail -n 80 >&2 || true
    log "error: native tests failed (whole log: build/logs/ctest.log)"
    return 1
}

# The Debian package, installed in a fresh minimal root and used there (full run only).
deb_tier() {
    local t0=$SECONDS
    if ! tests/scripts/test_deb.sh >"$LOGS/deb.log" 2>&1; then
        tail -n 60 "$LOGS/deb.log" >&2
        log "error: the Debian package test failed (whole log: build/logs/deb.log)"
        return 1
    fi
    log "deb: $(tail -n1 "$LOGS/deb.log" | sed 's/^test_deb: //') in $((SECONDS - t0)) s"
}

# The scripts' own checks, one after another (both run.sh checks use run.sh's prefix).
scripts_tier() {
    local t0=$SECONDS check
    for check in tests/scripts/test_run_vnc.py tests/scripts/test_run_display.py tests/scripts/test_readme.py; do
        if ! "$check" >"$LOGS/${check##*/}.log" 2>&1; then
            cat "$LOGS/${check##*/}.log" >&2
            log "error: $check failed (above; log: build/logs/${check##*/}.log)"
            return 1
        fi
    done
    log "run.sh and README: served through VNC, on a desktop, its signals and --help, the README's commands in" \
        "$((SECONDS - t0)) s (logs: build/logs/test_*.log)"
}

source scripts/e2e_shards.sh
# A tier and everything under it, the deepest first (an interrupted run leaves no test running on).
kill_tree() {
    local child
    for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$child"; done
    kill "$1" 2>/dev/null || true
}
TIER_PIDS=()
trap 'for pid in "${TIER_PIDS[@]}"; do kill_tree "$pid"; done; e2e_cleanup' EXIT
# The tiers run in the background, where the shell ignores Ctrl+C for them: this shell takes it (and SIGTERM, SIGHUP)
# and ends them all through the trap above.
for signal in INT TERM HUP; do
    # shellcheck disable=SC2064 # the code is meant to be fixed now
    trap "log 'SIG$signal: stopping the tiers'; exit $((128 + $(kill -l "$signal")))" "$signal"
done
native_tier &
TIER_PIDS+=($!)
e2e_tier "${E2E_ARGS[@]}" &
TIER_PIDS+=($!)
scripts_tier &
TIER_PIDS+=($!)
if ((!QUICK)); then
    deb_tier &
    TIER_PIDS+=($!)
fi
failed=0
for pid in "${TIER_PIDS[@]}"; do
    wait "$pid" || failed=1
done
TIER_PIDS=()
trap - EXIT INT TERM HUP
exec 9>&-
((failed == 0)) || die "a tier failed (its output is above)"

# What the run keeps on the disk: builds, Wine prefixes, roots (all under build/, all made again when removed).
log "build/ holds $(du -sh build 2>/dev/null | cut -f1) (builds, Wine prefixes, fresh roots; remove it to start afresh)"
if ((QUICK)); then
    log "quick tiers passed (native, e2e, run.sh, README) in $((EPOCHSECONDS - VANTREL_STARTED)) s; the full run is scripts/test.sh"
else
    log "all tiers passed in $((EPOCHSECONDS - VANTREL_STARTED)) s"
fi
