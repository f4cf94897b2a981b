# The end-to-end tier of test.sh: vantrel_e2e.exe in shards that run at once, each in a Wine prefix, on an Xvfb display
# and with a test volume of its own (build/wine/e2e-N), so that no two shards share a server, a clipboard or a file.
# shellcheck shell=bash
# Sourced by test.sh after lib.sh; uses E2E_SHARDS, E2E_TIMEOUT_S and LOGS from there.

# One shard: GoogleTest runs the tests whose number modulo the shard count is the shard's index.
e2e_shard() {
    local i=$1 prefix=$VANTREL_WINE_DIR/e2e-$1 rc=0
    shift
    trap 'stop_wineserver; stop_xvfb; scripts/e2e_volumes.sh --down "$prefix"' EXIT
    # A tiny volume mapped as drive V: lets a test fill a disk; it is unmounted again on the way out.
    scripts/e2e_volumes.sh "$prefix" || die "mapping the test volume failed"
    start_xvfb 1280x1024x24 "xvfb-e2e-$i"
    start_wineserver "$prefix"
    install_stand_in_notepad build/windows/fake_notepad.exe
    # The override makes Wine load the stand-in in the system folder instead of its own Notepad; only these runs have
    # it, so Wine's Notepad stays what the prefix of run.sh (and anything else) starts. The sample game folder's tests
    # find the sample through VANTREL_E2E_SAMPLE; the screen shot for the README goes to build/docs/.
    # GoogleTest's brief mode prints only failures and the summary (GTEST_BRIEF=0 shows every test).
    local out=$VANTREL_WINE_DIR/e2e-$i.out
    GTEST_TOTAL_SHARDS=$E2E_SHARDS GTEST_SHARD_INDEX=$i GTEST_BRIEF=${GTEST_BRIEF:-1} WINEDLLOVERRIDES="notepad.exe=n" \
        VANTREL_E2E_WINE="$WINE64" VANTREL_E2E_SAMPLE="Z:${VANTREL_ROOT//\//\\}\\examples" \
        VANTREL_E2E_SHOT="Z:${VANTREL_ROOT//\//\\}\\build\\docs\\vantrel.bmp" \
        timeout -k 10 "$E2E_TIMEOUT_S" "$WINE64" build/windows/vantrel_e2e.exe "$@" </dev/null >"$out" 2>&1 || rc=$?
    cat "$out"
    # A test that fails because of when a kill or a key landed on a loaded machine is run once more, alone; it is
    # named as such in the tier's line, so a test that passes only on a second try is seen, never hidden. More than
    # three failures are no such chance and are not tried again.
    local failed
    failed=$(sed -n 's/^\[  FAILED  \] \([A-Za-z0-9_/.]*\).*/\1/p' "$out" | sort -u)
    if [ "$rc" = 1 ] && [ -n "$failed" ] && [ "$(wc -l <<<"$failed")" -le 3 ]; then
        failed=$(paste -sd: - <<<"$failed")
        echo "---- trying again, alone: $failed"
        rc=0
        GTEST_BRIEF=${GTEST_BRIEF:-1} WINEDLLOVERRIDES="notepad.exe=n" VANTREL_E2E_WINE="$WINE64" \
            VANTREL_E2E_SAMPLE="Z:${VANTREL_ROOT//\//\\}\\examples" \
            timeout -k 10 "$E2E_TIMEOUT_S" "$WINE64" build/windows/vantrel_e2e.exe "$@" --gtest_filter="$failed" \
            </dev/null >"$out" 2>&1 || rc=$?
        sed 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/(the second try ran \1)/' "$out"
        [ "$rc" = 0 ] && echo "PASSED ON A SECOND TRY: $failed"
    fi
    rm -f "$out"
    exit "$rc"
}

# What a shard's exit code means.
e2e_verdict() {
    case $1 in
    0) echo passed ;;
    124 | 137) echo "passed the bound of ${E2E_TIMEOUT_S} s and was killed" ;;
    3) echo "had a test that passed its bound of ${VANTREL_E2E_TEST_BOUND_S} s (see WATCHDOG in its output)" ;;
    *) echo "failed (exit code $1)" ;;
    esac
}

# Ends what the shards started when test.sh is interrupted: their servers (with every program in the prefix), their
# displays and their volumes. Harmless after shards that ended by themselves.
e2e_cleanup() {
    local i pidfile
    for ((i = 0; i < E2E_SHARDS; i++)); do
        [ -d "$VANTREL_WINE_DIR/e2e-$i" ] || continue
        WINEPREFIX=$VANTREL_WINE_DIR/e2e-$i "$WINESERVER64" -k 2>/dev/null || true
        pidfile=$VANTREL_WINE_DIR/xvfb-e2e-$i.pid
        [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null
        rm -f "$pidfile"
        scripts/e2e_volumes.sh --down "$VANTREL_WINE_DIR/e2e-$i" 2>/dev/null || true
    done
}

# The whole tier: one prefix made once and a linked copy of it per shard, the shards, one line with the count and
# the time; a failing shard's output (only its failures, in brief mode) goes to the terminal.
e2e_tier() {
    local t0=$SECONDS i n pids=() codes=() failed=0 tests=0 skipped=0 log
    VANTREL_QUIET_PREFIX=1 ensure_prefix "$VANTREL_WINE_DIR/e2e-base" desktop >"$LOGS/e2e-prefix.log" 2>&1 || {
        cat "$LOGS/e2e-prefix.log" >&2
        log "error: making the Wine prefix build/wine/e2e-base failed"
        return 1
    }
    for ((i = 0; i < E2E_SHARDS; i++)); do
        linked_prefix "$VANTREL_WINE_DIR/e2e-base" "$VANTREL_WINE_DIR/e2e-$i" ||
            { log "error: making the prefix build/wine/e2e-$i failed"; return 1; }
    done
    WINEPREFIX=$VANTREL_WINE_DIR/e2e-0 check_system_imports build/windows/vantrel.exe
    mkdir -p build/docs
    pids=()
    for ((i = 0; i < E2E_SHARDS; i++)); do
        (e2e_shard "$i" "$@") >"$LOGS/e2e-$i.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!pids[@]}"; do
        codes[i]=0
        wait "${pids[$i]}" || codes[i]=$?
    done
    for ((i = 0; i < E2E_SHARDS; i++)); do
        log=$LOGS/e2e-$i.log
        n=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log" | tail -n1)
        tests=$((tests + ${n:-0}))
        n=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}[,.].*/\1/p' "$log" | tail -n1)
        skipped=$((skipped + ${n:-0}))
        [ "${codes[i]}" = 0 ] && continue
        failed=1
        echo "---- e2e shard $i of $E2E_SHARDS $(e2e_verdict "${codes[i]}") (build/logs/e2e-$i.log):" >&2
        cat "$log" >&2
    done
    ((failed == 0)) || { log "error: end-to-end tests failed (the failing shards' output is above)"; return 1; }
    n=
    ((skipped == 0)) || n=" ($skipped skipped, named in build/logs/e2e-N.log)"
    local again
    again=$(sed -n 's/^PASSED ON A SECOND TRY: //p' "$LOGS"/e2e-*.log | paste -sd' ' -)
    [ -z "$again" ] || n="$n (passed only on a second try: $again)"
    log "e2e: $tests tests of the real vantrel.exe under Wine passed$n in" \
        "$E2E_SHARDS shards in $((SECONDS - t0)) s (logs: build/logs/e2e-N.log)"
    if [ -f build/docs/vantrel.bmp ]; then
        convert build/docs/vantrel.bmp build/docs/vantrel.png && rm build/docs/vantrel.bmp
    fi
}
