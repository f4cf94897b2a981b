#!/usr/bin/env bash
# Measures every benchmark beside its yardstick in one run and prints one table of ratios with their targets: the
# native benchmark program (load, join, memory, the rewrite beside GNU sed) and the timings under Wine (vantrel.exe
# beside Wine's own Notepad). The table also goes to build/bench/table.md.
# Usage: scripts/bench.sh [--smoke]   (--smoke: small texts and files, one run each; a check that all of it runs)
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$VANTREL_ROOT"

SMOKE=()
case "${1:-}" in
"") ;;
--smoke) SMOKE=(--smoke) ;;
*) die "usage: scripts/bench.sh [--smoke]" ;;
esac
# The whole Wine part; Notepad alone may take up to 300 s for each of two files.
WINE_TIMEOUT_S=${VANTREL_BENCH_WINE_TIMEOUT_S:-2400}

OUT=$VANTREL_ROOT/build/bench
BIG_TEXT="100 MB"
[ ${#SMOKE[@]} = 0 ] || BIG_TEXT="1 MB"
# A Wine folder of our own (prefix, Xvfb's display file, lock), so a benchmark run never disturbs a test run.
VANTREL_WINE_DIR=$VANTREL_ROOT/build/wine/bench
VANTREL_PACKAGES+=(jq) # reads the benchmark program's results

ensure_packages
log "building the bench preset"
(cmake --preset bench >/dev/null && cmake --build --preset bench) || die "the bench build failed"
build_windows

mkdir -p "$VANTREL_WINE_DIR" "$OUT"
exec 9>"$VANTREL_WINE_DIR/bench.lock"
flock -n 9 || die "another benchmark run holds $VANTREL_WINE_DIR/bench.lock"
ensure_prefix "$VANTREL_WINE_DIR/prefix"

log "native benchmarks (a few minutes)"
build/bench/vantrel_bench "${SMOKE[@]}" --benchmark_out="$OUT/results.json" --benchmark_out_format=json |
    tee "$OUT/native.txt" || die "the benchmark program failed"

log "timings under Wine"
trap 'stop_wineserver; stop_xvfb' EXIT
start_xvfb
start_wineserver "$VANTREL_WINE_DIR/prefix"
rc=0
timeout -k 10 "$WINE_TIMEOUT_S" "$WINE64" build/windows/vantrel_winbench.exe "${SMOKE[@]}" </dev/null |
    tee "$OUT/wine.txt" || rc=$?
stop_wineserver
stop_xvfb
[ "$rc" = 0 ] || log "the Wine timings ended with code $rc; the table shows what they measured"

# ---- the table

# The best (lowest) time of one run of a native benchmark, in ms: benchmarks repeated for a best-of show each run.
best_ms() {
    jq -r --arg n "$1" '[.benchmarks[]
        | select(.run_type == "iteration" and (.run_name | split("/iterations:")[0] | split("/repeats:")[0]) == $n)
        | .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit])] | min // empty' "$OUT/results.json"
}
# A figure of the Wine timings: a number of ms, "timeout", or empty when it was not measured.
wine_figure() { awk -v k="$1" '$1 == "RESULT" && $2 == k { print $3 }' "$OUT/wine.txt"; }

ROWS=()
# row LABEL NUMERATOR_MS DENOMINATOR_MS TARGET le|ge [NUMERATOR_NAME DENOMINATOR_NAME]
# A timed-out numerator (Notepad) makes the ratio a lower bound: its bound over our time.
row() {
    local label=$1 num=$2 den=$3 target=$4 sense=$5 value verdict bound=""
    if [ -z "$num" ] || [ -z "$den" ] || [ "$den" = timeout ]; then
        ROWS+=("| $label | not measured | | $([ "$sense" = le ] && echo "≤" || echo "≥") $target | misses |")
        return
    fi
    if [ "$num" = timeout ]; then
        num=300000
        bound="≥ "
    fi
    value=$(awk -v a="$num" -v b="$den" 'BEGIN { printf "%.2f", a / b }')
    if awk -v v="$value" -v t="$target" -v s="$sense" 'BEGIN { exit !((s == "le") ? v <= t : v >= t) }'; then
        verdict=meets
    else
        verdict=misses
    fi
    ROWS+=("| $label | $(fmt_ms "$num") / $(fmt_ms "$den") | $bound$value | $([ "$sense" = le ] && echo "≤" || echo "≥") $target | $verdict |")
}
fmt_ms() {
    if [ "$1" = timeout ]; then
        echo "not within the bound"
    else
        awk -v m="$1" 'BEGIN { if (m >= 1000) printf "%.2f s", m / 1000; else printf "%.1f ms", m }'
    fi
}

row "(a) \"GO!\" on a $BIG_TEXT definition (join, replace, list text form, as the links run them) / sed" \
    "$(best_ms GoPress)" "$(best_ms Sed)" 0.8 le
row '(a) the same three steps called directly / sed' "$(best_ms RewriteSteps)" "$(best_ms Sed)" 0.8 le
row "(b) load of $BIG_TEXT into the store / memchr line count" "$(best_ms Load)" "$(best_ms MemchrLineCount)" 3 le
row '(c) join after an edit / memcpy into a new buffer' "$(best_ms Join/1)" "$(best_ms MemcpyFresh)" 3 le
row '(c) join of the text as loaded / memcpy into a new buffer' "$(best_ms Join/0)" "$(best_ms MemcpyFresh)" 3 le
# The benchmark program prints the peak resident size of a child that built and loaded the 100 MB definition.
mem_line=$(grep -m1 '^ *definition ' "$OUT/native.txt" || true)
mem_bytes=$(awk '{ print $2 }' <<<"$mem_line")
mem_peak_mb=$(sed -n 's/.*peak *\([0-9.]*\) MB.*/\1/p' <<<"$mem_line")
if [ -n "$mem_peak_mb" ]; then
    mem_ratio=$(awk -v p="$mem_peak_mb" -v b="$mem_bytes" 'BEGIN { printf "%.2f", p * 1048576 / b }')
    verdict=$(awk -v v="$mem_ratio" 'BEGIN { print (v <= 1.5) ? "meets" : "misses" }')
    ROWS+=("| (d) peak memory after loading the definition / file size | $mem_peak_mb MB / $(awk -v b="$mem_bytes" 'BEGIN { printf "%.1f", b / 1048576 }') MB | $mem_ratio | ≤ 1.5 | $verdict |")
else
    ROWS+=("| (d) peak memory after loading the definition / file size | not measured | | ≤ 1.5 | misses |")
fi
row '(e) Wine Notepad / vantrel.exe, open of a 1 MB file' "$(wine_figure notepad_open_ms.1MB)" \
    "$(wine_figure vantrel_open_ms.1MB)" 20 ge
if [ ${#SMOKE[@]} = 0 ]; then
    row '(e) Wine Notepad / vantrel.exe, open of a 10 MB file' "$(wine_figure notepad_open_ms.10MB)" \
        "$(wine_figure vantrel_open_ms.10MB)" 20 ge
fi

machine="$(nproc) CPUs ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)), \
$(awk '/^MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo) RAM, \
$(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' /etc/os-release), \
$("$WINE64" --version 2>/dev/null || echo "Wine ?"), $(sed --version | head -n1)"
big=100MB
[ ${#SMOKE[@]} = 0 ] || big=1MB
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC')${SMOKE:+ (smoke run: small sizes, not the real figures)} on: $machine"
    echo
    echo "| ratio | measured | value | target | verdict |"
    echo "|---|---|---:|---:|---|"
    printf '%s\n' "${ROWS[@]}"
    echo
    echo "Under Wine, from pressing Open in the dialog to the text on the screen (best of 3; Notepad from its start, once):"
    for t in 1KB 1MB 10MB 100MB; do
        v=$(wine_figure "vantrel_open_ms.$t")
        [ -n "$v" ] || continue
        n=$(wine_figure "notepad_open_ms.$t")
        echo "- $t: vantrel.exe $(fmt_ms "$v")${n:+, Notepad $(fmt_ms "$n")}"
    done
    s=$(wine_figure "scroll_end_ms.$big")
    if [ -n "$s" ]; then
        echo "- Ctrl+End on the $big file: last line in view after $(fmt_ms "$s"), longest wait for an answer" \
            "$(fmt_ms "$(wine_figure "scroll_longest_wait_ms.$big")"), answering afterwards:" \
            "$(wine_figure "scroll_answering.$big")"
    fi
} >"$OUT/table.md"
echo
cat "$OUT/table.md"
log "table written to build/bench/table.md"
