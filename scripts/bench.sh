#!/usr/bin/env bash
# Measures the program beside its yardsticks in one run and prints one table with the targets: the real vantrel.exe
# under Wine from outside (open, "GO!", working set, keystrokes, the editor's big operations) beside the floor
# program on the same files, GNU sed and Wine's Notepad; vantrel-cli beside GNU sed; the native benchmark program
# (load, join, memory of the store); and the native window on Qt (start, load, memory, keys on long lines) beside
# vantrel.exe's figures. The table also goes to build/bench/table.md.
# Usage: scripts/bench.sh [--smoke | --large] [--keys]
#   --smoke  small sizes, one run each: a check that all of it runs; its figures are no verdicts
#   --large  the 1 GiB rows as well, and the editor's operations at 1 GiB (takes longer and needs some GB of memory)
#   --load   only the load rounds of vantrel.exe (1 KB and the large file: load, "GO!", working set) beside the
#            floor, printed, no table; VANTREL_BENCH_EXE=path/vantrel.exe measures another build after this one's
#   --keys   only the keystroke rows of vantrel.exe (the 1 KB text, the keys after a load of 1 M lines, the long
#            lines), printed, no table
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$VANTREL_ROOT"

MODE=normal
KEYS_ONLY=0
LOAD_ONLY=0
for a in "$@"; do
    case "$a" in
    --smoke) MODE=smoke ;;
    --large) MODE=large ;;
    --keys) KEYS_ONLY=1 ;;
    --load) LOAD_ONLY=1 ;;
    *) die "usage: scripts/bench.sh [--smoke | --large] [--keys | --load]" ;;
    esac
done
ARGS=()
[ "$MODE" = normal ] || ARGS=("--$MODE")
[ "$KEYS_ONLY" = 0 ] || ARGS+=(--keys)
[ "$LOAD_ONLY" = 0 ] || ARGS+=(--load)
NATIVE_ARGS=()
[ "$MODE" != smoke ] || NATIVE_ARGS=(--smoke)
# The whole Wine part; Notepad alone may take up to 300 s for each of two files.
WINE_TIMEOUT_S=${VANTREL_BENCH_WINE_TIMEOUT_S:-2400}
[ "$MODE" != large ] || WINE_TIMEOUT_S=${VANTREL_BENCH_WINE_TIMEOUT_S:-7200}
RUNS=5 # best of, for the native yardsticks
[ "$MODE" != smoke ] || RUNS=1

OUT=$VANTREL_ROOT/build/bench
FILES=$OUT/files # the definitions the Wine part writes; the largest stay for sed and the CLI
# A Wine folder of our own (prefix, Xvfb's display file, lock), so a benchmark run never disturbs a test run.
VANTREL_WINE_DIR=$VANTREL_ROOT/build/wine/bench
VANTREL_PACKAGES+=(jq time) # jq reads the benchmark program's results; GNU time gives the yardsticks' peak memory

ensure_packages
log "building the bench preset"
(cmake --preset bench >/dev/null && cmake --build --preset bench) || die "the bench build failed"
build_windows

mkdir -p "$VANTREL_WINE_DIR" "$OUT"
exec 9>"$VANTREL_WINE_DIR/bench.lock"
flock -n 9 || die "another benchmark run holds $VANTREL_WINE_DIR/bench.lock"
# A virtual desktop, as in the end-to-end prefixes: Xvfb runs no window manager, and without one Wine waits about
# a second for the window manager's answer each time a dialog closes.
ensure_prefix "$VANTREL_WINE_DIR/prefix" desktop
T0=$SECONDS

if [ "$KEYS_ONLY" = 0 ] && [ "$LOAD_ONLY" = 0 ]; then
log "native benchmarks"
build/bench/vantrel_bench "${NATIVE_ARGS[@]}" --benchmark_out="$OUT/results.json" --benchmark_out_format=json |
    tee "$OUT/native.txt" || die "the benchmark program failed"
fi

# The native window on Qt, timed inside it on the real schema offscreen (the load until painted beside its floor, the
# resident size, keys on long lines, each until painted), and from outside on an Xvfb display of its own (start until
# the window is mapped, its resident size, the load through the real open dialog).
log "the native window"
QT_ARGS=()
[ "$MODE" != smoke ] || QT_ARGS=(--smoke)
build/bench/vantrel_qt_bench "${QT_ARGS[@]}" 2>/dev/null | tee "$OUT/qt.txt" || log "the native window's benchmark failed"
if [ "$KEYS_ONLY" = 0 ]; then
    MEASURE_MB=100
    [ "$MODE" != smoke ] || MEASURE_MB=1
    tests/qt/measure_native.py --mb "$MEASURE_MB" build/bench/vantrel | tee "$OUT/qt_outside.txt" ||
        log "the native window's outside measurement failed"
    # The same start of vantrel.exe, in run.sh's Wine prefix when there is one (the bench prefix has a virtual desktop).
    : >"$OUT/wine_start.txt"
    if [ -d "$VANTREL_ROOT/build/wine/run" ]; then
        tests/qt/measure_native.py --wine | tee "$OUT/wine_start.txt" || log "vantrel.exe's start was not measured"
    fi
fi

log "vantrel.exe under Wine"
rm -rf "$FILES"
mkdir -p "$FILES"
trap 'stop_wineserver; stop_xvfb; rm -rf "$FILES"' EXIT
start_xvfb
start_wineserver "$VANTREL_WINE_DIR/prefix"
rc=0
if [ "$LOAD_ONLY" = 1 ] && [ -n "${VANTREL_BENCH_EXE:-}" ]; then
    # This build and the other one in turn, twice, so that the machine's noise falls on both alike.
    : >"$OUT/wine.txt"
    for round in 1 2; do
        for exe in "" "$VANTREL_BENCH_EXE"; do
            other=()
            [ -z "$exe" ] || other=(--exe "Z:${exe//\//\\}")
            echo "== round $round: ${exe:-this build}" | tee -a "$OUT/wine.txt"
            timeout -k 10 "$WINE_TIMEOUT_S" "$WINE64" build/windows/vantrel_winbench.exe "${ARGS[@]}" "${other[@]}" \
                --files "Z:${FILES//\//\\}" </dev/null | tee -a "$OUT/wine.txt" || rc=$?
        done
    done
else
    timeout -k 10 "$WINE_TIMEOUT_S" "$WINE64" build/windows/vantrel_winbench.exe "${ARGS[@]}" --files "Z:${FILES//\//\\}" \
        </dev/null | tee "$OUT/wine.txt" || rc=$?
fi
stop_wineserver
stop_xvfb
[ "$rc" = 0 ] || log "the Wine part ended with code $rc; the table shows what it measured"
if [ "$KEYS_ONLY" = 1 ]; then
    grep '^RESULT keys' "$OUT/wine.txt" | tr -d '\r'
    grep '^RESULT native_keys' "$OUT/qt.txt" || true
    exit "$rc"
fi
if [ "$LOAD_ONLY" = 1 ]; then
    grep -E '^(== |RESULT )' "$OUT/wine.txt" | tr -d '\r'
    exit "$rc"
fi

# A figure of the Wine part: a number, "timeout", or empty when it was not measured.
# (Wine's console ends its lines with CR LF.)
wine_figure() { awk -v k="$1" '{ sub(/\r$/, "") } $1 == "RESULT" && $2 == k { v = $3 } END { if (v != "") print v }' "$OUT/wine.txt"; }

# ---- the native yardsticks on the files the Wine part left

# timed NAME CMD...: runs CMD (stdin, stdout as redirected by the caller) and appends "NAME <ms> <peak KB>" to
# $OUT/yardsticks.txt.
timed() {
    local name=$1 t0 t1
    shift
    t0=$EPOCHREALTIME
    /usr/bin/time -f %M -o "$OUT/time.txt" "$@"
    t1=$EPOCHREALTIME
    echo "$name $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) * 1000 }') $(tail -n1 "$OUT/time.txt")" \
        >>"$OUT/yardsticks.txt"
}
# The best time (ms) or the largest peak (bytes) of a yardstick's runs.
yard_ms() { awk -v n="$1" '$1 == n && (m == "" || $2 < m) { m = $2 } END { if (m != "") print m }' "$OUT/yardsticks.txt"; }
yard_peak() { awk -v n="$1" '$1 == n && $3 * 1024 > m { m = $3 * 1024 } END { if (m != "") printf "%.0f\n", m }' "$OUT/yardsticks.txt"; }

CLI=${VANTREL_BENCH_CLI:-build/bench/vantrel-cli} # the cli engineer builds it in the bench preset
: >"$OUT/yardsticks.txt"
BIG=100MB
[ "$MODE" != smoke ] || BIG=1MB
TAGS=("$BIG")
[ "$MODE" != large ] || TAGS+=(1GiB)
for tag in "${TAGS[@]}"; do
    in=$FILES/Pistol.rte/Pistol$tag.ini
    [ -f "$in" ] || continue
    log "GNU sed$([ -x "$CLI" ] && echo " and vantrel-cli") on the $tag definition"
    for _ in $(seq "$RUNS"); do
        timed "sed.$tag" env LC_ALL=C sed 's|Pistol\.rte/|Base.rte/Devices/Pistol.rte/|g' <"$in" >"$FILES/sed.ini"
        if [ -x "$CLI" ]; then
            rm -rf "$FILES/cli"
            mkdir -p "$FILES/cli"
            timed "cli.$tag" "$CLI" convert --devices --out "$FILES/cli" "$in" </dev/null >/dev/null ||
                log "vantrel-cli failed on $in"
        fi
    done
    if [ -x "$CLI" ]; then
        if { cat "$FILES/sed.ini" && printf '\r\n'; } | cmp -s - "$FILES/cli/Pistol$tag.ini"; then
            echo "cli_output_ok.$tag yes" >>"$OUT/yardsticks.txt"
        else
            log "vantrel-cli's output is not sed's output followed by CR LF"
            echo "cli_output_ok.$tag no" >>"$OUT/yardsticks.txt"
        fi
    fi
    rm -rf "$FILES/sed.ini" "$FILES/cli"
done
GEN=build/bench/vantrel_gen_game # writes a game folder like the game's own
GAME_ARGS=(--modules 10 --files 1000 --bytes 10M)
[ "$MODE" != smoke ] || GAME_ARGS=(--modules 2 --files 50 --bytes 500K)
if [ -x "$CLI" ] && [ -x "$GEN" ]; then
    log "vantrel-cli check on a generated game folder (${GAME_ARGS[*]})"
    "$GEN" "$FILES/game" "${GAME_ARGS[@]}" >/dev/null || die "vantrel_gen_game failed"
    for _ in $(seq "$RUNS"); do
        timed check.game "$CLI" check --game "$FILES/game" </dev/null >/dev/null ||
            log "vantrel-cli check found faults in the generated game folder"
    done
fi
# A move of a module of about 1,000 files and 100 MB (10 MB in smoke mode) beside cp -r of the same folder; its
# largest file is one big definition of 30 MB at the module's top, the rest items with their images and sounds.
MOVE_MB=100
[ "$MODE" != smoke ] || MOVE_MB=10
if [ -x "$CLI" ] && [ -x "$GEN" ]; then
    log "vantrel-cli move beside cp -r on a module of about 1,000 files and $MOVE_MB MB"
    MOVE_GAME=$FILES/move
    "$GEN" "$MOVE_GAME" --modules 1 --files 110 --bytes $((MOVE_MB * 12 / 100))M \
        --asset-bytes $((MOVE_MB * 58 / 100))M >/dev/null || die "vantrel_gen_game failed"
    big=$MOVE_GAME/Pistol.rte/Arsenal.ini
    find "$MOVE_GAME/Pistol.rte" -mindepth 2 -name '*.ini' | sort | head -n1 | xargs cat >"$big.1"
    while [ "$(stat -c %s "$big.1")" -lt $((MOVE_MB * 300 * 1024)) ]; do
        cat "$big.1" "$big.1" >"$big.2" && mv "$big.2" "$big.1"
    done
    head -c $((MOVE_MB * 300 * 1024)) "$big.1" >"$big" && rm "$big.1"
    MOVE_LARGEST=$(stat -c %s "$big")
    cp "$MOVE_GAME/Base.rte/Devices.ini" "$FILES/Devices.ini"
    for _ in $(seq "$RUNS"); do
        rm -rf "$FILES/cp" && mkdir -p "$FILES/cp"
        timed cp.module cp -r "$MOVE_GAME/Pistol.rte" "$FILES/cp/"
        rm -rf "$MOVE_GAME/Base.rte/Devices/Pistol.rte" && cp "$FILES/Devices.ini" "$MOVE_GAME/Base.rte/Devices.ini"
        timed move.module "$CLI" move Pistol.rte --devices --game "$MOVE_GAME" </dev/null >/dev/null ||
            log "vantrel-cli move failed"
    done
fi
rm -rf "$FILES"

# ---- the table

# The best (lowest) time of one run of a native benchmark, in ms: benchmarks repeated for a best-of show each run.
best_ms() {
    jq -r --arg n "$1" '[.benchmarks[]
        | select(.run_type == "iteration" and (.error_occurred | not)
                 and (.run_name | split("/iterations:")[0] | split("/repeats:")[0]) == $n)
        | .real_time * ({"ns": 1e-6, "us": 1e-3, "ms": 1, "s": 1e3}[.time_unit])] | min // empty' "$OUT/results.json"
}

fmt() { # fmt ms|bytes|plain VALUE
    case "$2" in
    "") echo "not measured" ;;
    timeout) echo "not within the bound" ;;
    cap) echo "ended at the memory cap" ;;
    message) echo "stopped by a message box" ;;
    ended) echo "the process ended" ;;
    *) awk -v u="$1" -v v="$2" 'BEGIN {
        if (u == "ms") { if (v >= 1000) printf "%.2f s", v / 1000; else printf "%.1f ms", v }
        else if (u == "bytes") printf "%.1f MB", v / 1048576
        else printf "%s", v }' ;;
    esac
}
sign() { [ "$1" = le ] && echo "≤" || echo "≥"; }
number() { [[ "$1" =~ ^-?[0-9.]+([eE][-+]?[0-9]+)?$ ]]; }

ROWS=()
add_row() { # LABEL MEASURED VALUE TARGET_TEXT VERDICT
    if [ "$MODE" = smoke ]; then
        ROWS+=("| $1 | $2 | $3 | $4 |")
    else
        ROWS+=("| $1 | $2 | $3 | $4 | $5 |")
    fi
}
verdict() { # VALUE TARGET le|ge
    awk -v v="$1" -v t="$2" -v s="$3" 'BEGIN { print ((s == "le") ? v <= t : v >= t) ? "meets" : "misses" }'
}
# ratio LABEL UNIT NUMERATOR DENOMINATOR TARGET le|ge [NOTE]: one row of NUMERATOR / DENOMINATOR.
ratio() {
    local label=$1 unit=$2 num=$3 den=$4 target=$5 sense=$6 value
    if ! number "$num" || ! number "$den" || awk -v d="$den" 'BEGIN { exit !(d <= 0) }'; then
        add_row "$label" "$(fmt "$unit" "$num") / $(fmt "$unit" "$den")" "" "$(sign "$sense") $target" misses
        return
    fi
    value=$(awk -v a="$num" -v b="$den" 'BEGIN { printf "%.2f", a / b }')
    add_row "$label" "$(fmt "$unit" "$num") / $(fmt "$unit" "$den")" "$value" "$(sign "$sense") $target" \
        "$(verdict "$value" "$target" "$sense")"
}
# limit LABEL VALUE_MS TARGET_MS: one row of a time against its bound.
limit() {
    local label=$1 v=$2 target=$3
    if ! number "$v"; then
        add_row "$label" "$(fmt ms "$v")" "" "≤ $(fmt ms "$target")" misses
        return
    fi
    add_row "$label" "$(fmt ms "$v")" "$(fmt ms "$v")" "≤ $(fmt ms "$target")" "$(verdict "$v" "$target" le)"
}
minus() { # A - B, or the reason why either is missing
    if ! number "$1"; then echo "${1:-}"; elif ! number "$2"; then echo "${2:-}"; else
        awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a - b }'
    fi
}

wine_rows() { # the rows of the Wine part at one size
    local tag=$1 bytes go go1k
    bytes=$(wine_figure "file_bytes.$tag")
    go=$(wine_figure "go_ms.$tag")
    go1k=$(wine_figure go_ms.1KB)
    ratio "\"GO!\" on $tag, from the press until the saved file is complete, less the same for 1 KB ($(fmt ms "$go1k")) / the floor (one search-and-copy pass, write, flush, rename)" \
        ms "$(minus "$go" "$go1k")" "$(wine_figure "floor_go_ms.$tag")" 1.3 le
    ratio "\"GO!\" on $tag, whole / GNU sed on the same file" ms "$go" "$(yard_ms "sed.$tag")" 0.6 le
    ratio "load of $tag: OK in the dialog until the text is painted / the floor (read, one line-break pass, the index)" \
        ms "$(wine_figure "open_ms.$tag")" "$(wine_figure "floor_load_ms.$tag")" 1.3 le
    ratio "load of $tag, less the same for 1 KB ($(fmt ms "$(wine_figure open_ms.1KB)"), the open dialog's own share) / the floor, which has no dialog" \
        ms "$(minus "$(wine_figure "open_ms.$tag")" "$(wine_figure open_ms.1KB)")" "$(wine_figure "floor_load_ms.$tag")" 1.3 le
    ratio "peak working set during \"GO!\" on $tag, less the empty exe's ($(fmt bytes "$(wine_figure "ws_empty_bytes.$tag")")) / file size" \
        bytes "$(wine_figure "ws_go_extra_bytes.$tag")" "$bytes" 2.5 le
    ratio "peak working set after the load of $tag, less the empty exe's / file size" \
        bytes "$(wine_figure "ws_load_extra_bytes.$tag")" "$bytes" 1.4 le
}

for tag in "${TAGS[@]}"; do wine_rows "$tag"; done
limit "longest wait of a keystroke (typed from outside, until painted) in the first 20 characters after loading $(wine_figure keys_lines) lines" \
    "$(wine_figure keys_after_load_ms)" 20
if [ "$MODE" != smoke ]; then
    for tag in 1MB 10MB; do
        ratio "Wine Notepad / vantrel.exe, open of a $tag file" ms "$(wine_figure "notepad_open_ms.$tag")" \
            "$(wine_figure "open_ms.$tag")" 20 ge
    done
fi
EDIT=$BIG
[ "$MODE" != large ] || EDIT=1GiB
for op in delete undo redo paste; do
    case $op in
    delete) what="select-all + Delete" ;;
    undo) what="its undo (Ctrl+Z)" ;;
    redo) what="its redo (Ctrl+Y)" ;;
    paste) what="a paste of $BIG (Ctrl+V) at the start" ;;
    esac
    limit "editor on $EDIT: $what, until painted" "$(wine_figure "edit_ms.$EDIT.$op")" 2000
    ratio "editor on $EDIT: peak working set during $what / (after the load + bytes inserted + 25 % of the text)" \
        bytes "$(wine_figure "edit_peak_bytes.$EDIT.$op")" "$(wine_figure "edit_bound_bytes.$EDIT.$op")" 1 le
done
# Beside the paste: what reading the clipboard's text costs any program (the floor program's), taken off.
clip=$(wine_figure "edit_clipboard_bytes.$EDIT")
ratio "editor on $EDIT: peak working set during a paste of $BIG, less what the clipboard's text costs any program that reads it (the floor: $(fmt bytes "$clip")) / the same bound" \
    bytes "$(minus "$(wine_figure "edit_peak_bytes.$EDIT.paste")" "$clip")" "$(wine_figure "edit_bound_bytes.$EDIT.paste")" 1 le
LONG=(20MiB 256MiB)
[ "$MODE" != smoke ] || LONG=(1MiB)
[ "$MODE" != large ] || LONG+=(1GiB)
for tag in "${LONG[@]}"; do
    # Ten letters typed as one word at each place of a loaded line: the first key, and the longest of the nine after it.
    for place in start middle end; do
        limit "the first key typed at the $place of a $tag line, until on the screen" \
            "$(wine_figure "keys_place_first_ms.$tag.$place")" 16.7
        limit "the longest wait of the 9 keys typed after it at the $place of a $tag line, until on the screen" \
            "$(wine_figure "keys_place_later_ms.$tag.$place")" 16.7
    done
done
# The native window's figures, each beside vantrel.exe's: printed, no target.
qt_figure() { # NAME FILE...
    local k=$1
    shift
    awk -v k="$k" '$1 == "RESULT" && $2 == k { v = $3 } END { if (v != "") print v }' "$@" 2>/dev/null || true
}
native() { qt_figure "$1" "$OUT/qt.txt" "$OUT/qt_outside.txt"; }
beside() { # LABEL UNIT NATIVE WIN32
    add_row "native window: $1" "$(fmt "$2" "$3") beside vantrel.exe's $(fmt "$2" "$4")" "" "" ""
}
beside "start until the main window is mapped (from outside, on Xvfb)" ms "$(native start_mapped_ms)" \
    "$(qt_figure start_mapped_ms "$OUT/wine_start.txt")"
beside "resident size of the window after its start (the process alone, not Wine's services)" bytes "$(native rss_empty_bytes)" \
    "$(qt_figure rss_empty_bytes "$OUT/wine_start.txt")"
for tag in "${TAGS[@]}"; do
    add_row "native window: load of $tag until painted (inside, offscreen) and its floor (the bytes read, their lines counted)" \
        "$(fmt ms "$(native "native_load_ms.$tag")") (floor $(fmt ms "$(native "native_floor_load_ms.$tag")")) beside vantrel.exe's $(fmt ms "$(wine_figure "open_ms.$tag")") (floor $(fmt ms "$(wine_figure "floor_load_ms.$tag")"))" "" "" ""
    beside "load of $tag through the real open dialog, Enter until idle (from outside)" ms \
        "$(native "dialog_load_ms.$tag")" "$(wine_figure "open_ms.$tag")"
    beside "resident size after the load of $tag less the empty window's (from outside)" bytes \
        "$(minus "$(native "rss_after_load_bytes.$tag")" "$(native rss_empty_bytes)")" "$(wine_figure "ws_load_extra_bytes.$tag")"
done
for tag in "${LONG[@]}"; do
    for place in start middle end; do
        beside "the first key typed at the $place of a $tag line, until painted (inside)" ms \
            "$(native "native_keys_first_ms.$tag.$place")" "$(wine_figure "keys_place_first_ms.$tag.$place")"
        beside "the longest wait of the 9 keys after it at the $place of a $tag line, until painted (inside)" ms \
            "$(native "native_keys_later_ms.$tag.$place")" "$(wine_figure "keys_place_later_ms.$tag.$place")"
    done
done
if [ -x "$CLI" ]; then
    for tag in "${TAGS[@]}"; do
        ratio "vantrel-cli convert of $tag to a file / GNU sed on the same file" ms "$(yard_ms "cli.$tag")" \
            "$(yard_ms "sed.$tag")" 0.5 le
        ratio "peak memory of vantrel-cli on $tag / file size" bytes "$(yard_peak "cli.$tag")" \
            "$(wine_figure "file_bytes.$tag")" 2.5 le
    done
fi
if [ -x "$CLI" ] && [ -x "$GEN" ]; then
    limit "vantrel-cli check of a game folder of ${GAME_ARGS[3]} definitions (${GAME_ARGS[5]}B)" "$(yard_ms check.game)" 1000
fi
if [ -x "$CLI" ] && [ -x "$GEN" ]; then
    ratio "vantrel-cli move of a module of 1,000 files and $MOVE_MB MB, its check included / cp -r of it" ms \
        "$(yard_ms move.module)" "$(yard_ms cp.module)" 1.5 le
    ratio "peak memory of vantrel-cli move / the module's largest file" bytes "$(yard_peak move.module)" \
        "${MOVE_LARGEST:-}" 2.5 le
fi
ratio "native: \"GO!\" on the headless backend, in-memory files, no dialog / GNU sed" ms "$(best_ms GoPress)" \
    "$(best_ms Sed)" 0.8 le
ratio 'native: the same steps called directly, without the links / GNU sed' ms "$(best_ms RewriteSteps)" "$(best_ms Sed)" \
    0.8 le
ratio "native: load of $BIG into the store / memchr line count" ms "$(best_ms Load)" "$(best_ms MemchrLineCount)" 3 le
ratio 'native: join after an edit / memcpy into a new buffer' ms "$(best_ms Join/1)" "$(best_ms MemcpyFresh)" 3 le
ratio 'native: join of the text as loaded / memcpy into a new buffer' ms "$(best_ms Join/0)" "$(best_ms MemcpyFresh)" 3 le
# The benchmark program prints the peak resident size of a child that built and loaded the definition.
mem_line=$(grep -m1 '^ *definition ' "$OUT/native.txt" || true)
ratio 'native: peak memory after loading the definition into the store / file size' bytes \
    "$(sed -n 's/.*peak *\([0-9.]*\) MB.*/\1/p' <<<"$mem_line" | awk '{ if ($1 != "") printf "%.0f", $1 * 1048576 }')" \
    "$(awk '{ print $2 }' <<<"$mem_line")" 1.5 le

machine="$(nproc) CPUs ($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)), \
$(awk '/^MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo) RAM, \
$(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' /etc/os-release), \
$("$WINE64" --version 2>/dev/null || echo "Wine ?"), $(sed --version | head -n1)"
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC')$([ "$MODE" != smoke ] || echo " (a smoke run: small sizes, one run each, no verdicts)") on: $machine"
    echo
    if [ "$MODE" = smoke ]; then
        echo "| row | measured | value | target |"
        echo "|---|---|---:|---:|"
    else
        echo "| row | measured | value | target | verdict |"
        echo "|---|---|---:|---:|---|"
    fi
    printf '%s\n' "${ROWS[@]}"
    echo
    [ -x "$CLI" ] || echo "- vantrel-cli rows skipped: $CLI is not built."
    grep -m1 '^Working sets:' "$OUT/wine.txt" | tr -d '\r' | sed 's/^/- /' || true
    for tag in "${TAGS[@]}"; do
        ok=$(wine_figure "go_saved_ok.$tag")
        [ -z "$ok" ] || echo "- the file saved by \"GO!\" on $tag is the rewritten definition followed by CR LF: $ok"
        ok=$(awk -v k="cli_output_ok.$tag" '$1 == k { print $2 }' "$OUT/yardsticks.txt")
        [ -z "$ok" ] || echo "- vantrel-cli's output on $tag is GNU sed's followed by CR LF: $ok"
    done
    opens=""
    for tag in $(printf '%s\n' 1KB 1MB 10MB "${TAGS[@]}" | awk '!seen[$0]++'); do
        v=$(wine_figure "open_ms.$tag")
        [ -z "$v" ] || opens+="${opens:+, }$tag $(fmt ms "$v")"
    done
    echo "- vantrel.exe, OK in the open dialog until the text is painted (best of the runs): $opens"
    echo "- the working set a 1 KB load and its \"GO!\" add to the empty exe (the dialogs' own share of the rows above): $(fmt bytes "$(wine_figure ws_load_extra_bytes.1KB)") and $(fmt bytes "$(wine_figure ws_go_extra_bytes.1KB)")"
    echo "- the longest wait of 5 keystrokes until painted, on a 1 KB text: $(fmt ms "$(wine_figure keys_ms.1KB)"); into the lower box, Wine's own EDIT control (what typing from outside costs with this harness): $(fmt ms "$(wine_figure keys_edit_box_ms)")"
    echo "- the measurement took $((SECONDS - T0)) s after the builds"
} >"$OUT/table.md"
echo
cat "$OUT/table.md"
log "table written to build/bench/table.md"
