#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time on a copy of its seed corpus, VANTREL_JOBS at
# a time.
#
#   scripts/fuzz.sh          20 s per target (all of them about a minute with 4 at a time)
#   scripts/fuzz.sh 600      a long run, 10 minutes per target
#   scripts/fuzz.sh 0        build the targets only
#
# Exits non-zero when any target finds a crash, a hang or a failed check, and prints the path of the input
# that caused it. New inputs found go to build/fuzz/corpus/<target>, never into the committed corpus.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$VANTREL_ROOT"

seconds=${1:-20}
[[ $seconds =~ ^[0-9]+$ ]] || die "usage: scripts/fuzz.sh [seconds per target, 0: build only]; got '$seconds'"
check_settings

# clang and its fuzzer runtime are all this needs beyond the native build's own tools.
VANTREL_PACKAGES=(cmake ninja-build clang libclang-rt-14-dev)
ensure_packages
build_preset fuzz

work=$VANTREL_ROOT/build/fuzz
targets=("$work"/fuzz_*)
[ -x "${targets[0]}" ] || die "no fuzz targets were built in $work"
if [ "$seconds" = 0 ]; then
    log "fuzz: ${#targets[@]} targets built, none run (0 seconds per target)"
    exit 0
fi

# One target on a fresh copy of its seed corpus; its verdict (and, on a finding, the report and the crash file) goes
# to its .result file, so that targets run at once still print in order.
fuzz_one() {
    local exe=$1 name=${1##*/fuzz_}
    local corpus=$work/corpus/$name artifacts=$work/artifacts/$name flog=$work/logs/$name.log
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$work/logs"
    [ -d "tests/fuzz/corpus/$name" ] && cp -R "tests/fuzz/corpus/$name/." "$corpus/"

    local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
    [ -f "tests/fuzz/$name.dict" ] && args+=(-dict="tests/fuzz/$name.dict")

    # A target that finds nothing says nothing; its statistics stay in its log.
    "$exe" "${args[@]}" "$corpus" >"$flog" 2>&1 && return 0
    echo "  $name: FAILED, log $flog"
    # The first report and the top of its stack; the log has the rest.
    grep -E -m1 -A12 'check failed|runtime error|ERROR: ' "$flog" | sed 's/^/    /' || true
    grep -E -m1 'SUMMARY' "$flog" | sed 's/^/    /' || true
    local crash
    crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$flog" | tail -n1)
    if [ -n "$crash" ]; then
        echo "    crash file: $crash"
        echo "    reproduce:  $exe $crash"
    fi
    return 1
}

# VANTREL_JOBS targets at a time: each runs for the same bounded time, so the whole takes a fraction as long.
mkdir -p "$work/logs"
pids=()
for exe in "${targets[@]}"; do
    [ -x "$exe" ] || continue
    while (($(jobs -rp | wc -l) >= VANTREL_JOBS)); do wait -n || true; done
    fuzz_one "$exe" >"$work/logs/${exe##*/fuzz_}.result" &
    pids+=("$!:${exe##*/fuzz_}")
done
failed=()
for entry in "${pids[@]}"; do
    wait "${entry%%:*}" || failed+=("${entry#*:}")
    cat "$work/logs/${entry#*:}.result"
done

if ((${#failed[@]})); then
    die "a fuzz target found a fault: ${failed[*]}"
fi
log "fuzz: all ${#targets[@]} targets ran ${seconds} s each without a finding (their statistics: build/fuzz/logs/)"
