# Fresh minimal Debian 12 roots (debootstrap's minbase) for the checks that must start from nothing: the whole test
# run on a fresh machine (fresh_root.sh) and the Debian package's installation (tests/scripts/test_deb.sh).
# shellcheck shell=bash
# Sourced after lib.sh. Needs root (debootstrap, chroot, mounts).

VANTREL_ROOTS=$VANTREL_ROOT/build/roots
# debootstrap runs once per checkout; every root after that is unpacked from its untouched result.
VANTREL_BASE_ROOT=$VANTREL_ROOTS/bookworm-minbase.tar

# The mirror the machine's own apt uses, so that a root fetches from where this machine may; empty: debootstrap's own.
host_mirror() {
    { sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null
        sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]*\)\{0,1\}\([^[:space:]]*\)[[:space:]]\{1,\}bookworm[[:space:]].*/\2/p' \
            /etc/apt/sources.list 2>/dev/null; } | grep -v security | head -n1 || true
}

ensure_base_root() {
    [ -s "$VANTREL_BASE_ROOT" ] && return 0
    local tmp=$VANTREL_ROOTS/debootstrap t0=$SECONDS mirror
    mirror=$(host_mirror)
    log "making a minimal Debian 12 root with debootstrap (once per checkout)"
    umount_root "$tmp"
    rm -rf "$tmp"
    mkdir -p "$VANTREL_ROOTS"
    debootstrap --variant=minbase bookworm "$tmp" ${mirror:+"$mirror"} >"$VANTREL_ROOTS/debootstrap.log" 2>&1 ||
        die "debootstrap failed, see build/roots/debootstrap.log"
    tar -C "$tmp" -cf "$VANTREL_BASE_ROOT.part" . && mv "$VANTREL_BASE_ROOT.part" "$VANTREL_BASE_ROOT"
    rm -rf "$tmp"
    log "made the minimal root in $((SECONDS - t0)) s"
}

# A fresh root in $1, unpacked from the base, with the machine's name service settings so that apt reaches its mirror.
new_root() {
    ensure_base_root
    umount_root "$1"
    rm -rf "$1"
    mkdir -p "$1"
    tar -C "$1" -xf "$VANTREL_BASE_ROOT"
    cp /etc/resolv.conf "$1/etc/resolv.conf"
}

# What Wine, Xvfb and the test volume need inside: /proc, /sys and /dev (with /dev/shm and /dev/pts). The mounts are
# slaves, so that unmounting them never reaches the machine's own.
mount_root() {
    local d
    mount -t proc proc "$1/proc"
    for d in sys dev; do
        mount --rbind "/$d" "$1/$d"
        mount --make-rslave "$1/$d"
    done
}

# Ends every process that runs inside the root $1 or a root within it (none of them is anyone else's), then
# unmounts all below it.
umount_root() {
    local root pid mnt inside
    [ -d "$1" ] || return 0
    root=$(realpath "$1")
    for pid in /proc/[0-9]*; do
        inside=$(readlink "$pid/root" 2>/dev/null) || continue
        [ "$inside" = "$root" ] || [ "${inside#"$root"/}" != "$inside" ] || continue
        kill -9 "${pid#/proc/}" 2>/dev/null || true
    done
    # The deepest first; a lazy unmount for one still busy a moment after its processes ended.
    for mnt in $(awk -v r="$root" '$2 == r || index($2, r "/") == 1 { print $2 }' /proc/mounts | sort -r); do
        umount "$mnt" 2>/dev/null || umount -l "$mnt"
    done
}

# Runs a command in the root $1 with a clean environment: only HOME, PATH and TERM, as a new user's shell has.
in_root() {
    local root=$1
    shift
    chroot "$root" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb "$@"
}

# Unmounts all below the root $1 and removes it, once nothing is mounted there any more (a mount left would take
# the removal into the machine's own folders).
remove_root() {
    [ -d "$1" ] || return 0
    umount_root "$1"
    local root
    root=$(realpath "$1")
    if awk -v r="$root" '$2 == r || index($2, r "/") == 1 { found = 1 } END { exit !found }' /proc/mounts; then
        echo "roots: left $1 in place: something is still mounted below it" >&2
        return 1
    fi
    rm -rf "$root"
}
