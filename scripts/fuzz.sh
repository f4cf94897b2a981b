#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time on a copy of its seed corpus.
#
#   scripts/fuzz.sh          20 s per target (all of them well under 5 minutes)
#   scripts/fuzz.sh 600      a long run, 10 minutes per target
#
# Exits non-zero when any target finds a crash, a hang or a failed check, and prints the path of the input
# that caused it. New inputs found go to build/fuzz/corpus/<target>, never into the committed corpus.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [seconds per target]" >&2; exit 2; }

# clang and its fuzzer runtime are all this needs beyond the native build's own tools.
missing=()
for p in clang libclang-rt-14-dev; do
    [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing ${missing[*]}" >&2
    sudo=()
    [ "$(id -u)" = 0 ] || sudo=(sudo)
    install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends
        clang libclang-rt-14-dev)
    # A machine that never fetched the package lists has none to install from.
    "${install[@]}" || { "${sudo[@]}" apt-get update -qq && "${install[@]}"; }
fi

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$root/build/fuzz
targets=("$work"/fuzz_*)
[ -x "${targets[0]}" ] || { echo "error: no fuzz targets were built in $work" >&2; exit 1; }

failed=()
for exe in "${targets[@]}"; do
    [ -x "$exe" ] || continue
    name=${exe##*/fuzz_}
    corpus=$work/corpus/$name
    artifacts=$work/artifacts/$name
    log=$work/logs/$name.log
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts" "$work/logs"
    [ -d "tests/fuzz/corpus/$name" ] && cp -R "tests/fuzz/corpus/$name/." "$corpus/"

    args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
    [ -f "tests/fuzz/$name.dict" ] && args+=(-dict="tests/fuzz/$name.dict")

    if "$exe" "${args[@]}" "$corpus" >"$log" 2>&1; then
        echo "$name: ok ($(grep -o 'DONE.*' "$log" | tail -n1 | sed 's/  */ /g'))"
    else
        failed+=("$name")
        echo "$name: FAILED, log $log"
        # The first report and the top of its stack; the log has the rest.
        grep -E -m1 -A12 'check failed|runtime error|ERROR: ' "$log" | sed 's/^/    /' || true
        grep -E -m1 'SUMMARY' "$log" | sed 's/^/    /' || true
        crash=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n1)
        if [ -n "$crash" ]; then
            echo "    crash file: $crash"
            echo "    reproduce:  $exe $crash"
        fi
    fi
done

if ((${#failed[@]})); then
    echo "fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
echo "all ${#targets[@]} fuzz targets ran ${seconds} s each without a finding"
