#!/usr/bin/env bash
# Runs scripts/test.sh as on a new machine: in a fresh minimal Debian 12 root, on a clean clone of this checkout's
# current commit, with a clean environment (HOME, PATH and TERM=dumb; no LANG), and prints how long it took.
#
#   scripts/fresh_root.sh [--keep] [TEST_ARGUMENTS]      e.g. scripts/fresh_root.sh --quick
#
# The root is build/roots/fresh, unpacked anew each time from a minimal root that debootstrap makes once per
# checkout; /proc, /sys and /dev are mounted into it for Wine, Xvfb and the test volume. Only committed work is
# tested. VANTREL_ settings given to this script go on to test.sh (VANTREL_JOBS=4 on a shared machine). With --keep
# the root stays mounted after the run for a look inside; the next run removes it anyway.
set -euo pipefail
# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=scripts/roots.sh
source "$VANTREL_ROOT/scripts/roots.sh"
cd "$VANTREL_ROOT"

keep=0
if [ "${1:-}" = --keep ]; then
    keep=1
    shift
fi
[ "$(id -u)" = 0 ] || die "fresh_root.sh needs root (debootstrap, chroot and mounts)"
check_settings
VANTREL_PACKAGES=(debootstrap)
ensure_packages

dir=$VANTREL_ROOTS/fresh
((keep)) || trap 'umount_root "$dir"' EXIT
new_root "$dir"
mount_root "$dir"
commit=$(git rev-parse HEAD)
git clone --quiet --no-hardlinks "$VANTREL_ROOT" "$dir/root/vantrel"
git -C "$dir/root/vantrel" checkout --quiet --detach "$commit"
settings=()
while IFS= read -r setting; do settings+=("$setting"); done < <(env | grep -E '^VANTREL_[A-Z0-9_]*=' | grep -v '^VANTREL_STARTED=' || true)
what="scripts/test.sh${*:+ $*}"
log "$what in a fresh minimal Debian 12 root (build/roots/fresh), commit ${commit:0:12}," \
    "environment: HOME PATH TERM=dumb ${settings[*]}"
t0=$SECONDS
rc=0
in_root "$dir" "${settings[@]}" bash -c 'cd /root/vantrel && scripts/test.sh "$@"' test.sh "$@" || rc=$?
if [ "$rc" = 0 ]; then
    log "fresh root: $what passed in $((SECONDS - t0)) s"
else
    die "fresh root: $what failed with code $rc after $((SECONDS - t0)) s"
fi
