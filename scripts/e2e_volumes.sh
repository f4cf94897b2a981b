#!/usr/bin/env bash
# Gives a Wine prefix the small volume the end-to-end tests fill up: a 256 KiB tmpfs mapped as drive V:, so that a
# save onto a full volume can be tried without filling a real disk.
#
#   scripts/e2e_volumes.sh PREFIX          mount it (or empty it again when it is mounted) and map V: to it
#   scripts/e2e_volumes.sh --down PREFIX   remove the mapping and unmount it
#
# Mounting needs root. Where it cannot mount, it removes V: and says so; the test that needs the drive then skips
# with a message. The mount sits beside the prefix, named after it, so each prefix (each shard) has its own.
set -euo pipefail

down=0
if [ "${1:-}" = --down ]; then
    down=1
    shift
fi
[ $# = 1 ] || { echo "usage: $0 [--down] PREFIX" >&2; exit 2; }
prefix=$(realpath -m "$1")
mnt=$(dirname "$prefix")/volumes/$(basename "$prefix")
link=$prefix/dosdevices/v:

if [ "$down" = 1 ]; then
    rm -f "$link"
    if mountpoint -q "$mnt"; then umount "$mnt"; fi
    exit 0
fi

[ -d "$prefix/dosdevices" ] || { echo "error: $prefix is no Wine prefix" >&2; exit 1; }
mkdir -p "$mnt"
if mountpoint -q "$mnt"; then
    find "$mnt" -mindepth 1 -delete # what an interrupted run left; the tests start on an empty volume
elif ! mount -t tmpfs -o size=256k,mode=0777 vantrel-full "$mnt" 2>/dev/null; then
    rm -f "$link"
    echo "warning: cannot mount a tmpfs at $mnt (not root?); the full-volume test will skip" >&2
    exit 0
fi
ln -sfn "$mnt" "$link"
