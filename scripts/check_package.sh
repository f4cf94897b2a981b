#!/usr/bin/env bash
# Builds the release ZIP and checks what it holds: the three files, system DLLs only, the icon group and the version.
#
#   scripts/check_package.sh
#
# The ZIP must hold exactly vantrel.exe, vantrel-cli.exe, README.md and LICENSE at its top. Both exes must import
# only system DLLs (no C or C++ runtime of the compiler) and carry exactly one icon group, named "ASMA", with a
# 16x16 and a 32x32 image, and exactly one version resource whose file version is the project's. Exits non-zero
# with the reason on the first failure.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

fail() {
    echo "check_package: FAILED: $*" >&2
    exit 1
}

version=$(sed -n 's/^project(vantrel VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project version found in CMakeLists.txt"
zip=$root/build/windows/vantrel-$version-win64.zip
for f in README.md LICENSE; do
    [ -f "$f" ] || fail "$f is missing from the top of the tree, and the package ships it"
done

rm -f "$zip"
cmake --preset windows >/dev/null || fail "configuring the windows preset failed"
cmake --build --preset windows --target package || fail "building the package target failed"
[ -f "$zip" ] || fail "the package target made no $zip"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The listing, and the files taken out for the checks below.
python3 - "$zip" "$tmp" <<'PY' || fail "the ZIP's contents are wrong (above)"
import sys, zipfile
path, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(path) as z:
    names = z.namelist()
    for info in z.infolist():
        print(f"  {info.file_size:10d}  {info.filename}")
    expected = {"vantrel.exe", "vantrel-cli.exe", "README.md", "LICENSE"}
    if sorted(names) != sorted(expected):
        print(f"expected exactly {sorted(expected)} at the top, found {names}", file=sys.stderr)
        sys.exit(1)
    z.extractall(out)
PY
for f in README.md LICENSE; do
    cmp -s "$f" "$tmp/$f" || fail "the ZIP's $f differs from the tree's"
done

for name in vantrel.exe vantrel-cli.exe; do
    mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$tmp/$name" | sed -n 's/^[[:space:]]*DLL Name: //p')
    ((${#dlls[@]})) || fail "objdump found no imported DLLs in $name"
    for dll in "${dlls[@]}"; do
        case ${dll,,} in
            kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | msvcrt.dll) ;;
            *) fail "$name imports $dll, which is not a system DLL (imports: ${dlls[*]})" ;;
        esac
    done
    echo "  $name imports: ${dlls[*]}"
done
exe=$tmp/vantrel.exe

# The resource directory read straight from the PE file: icoutils is not part of the tool set.
python3 - "$exe" "$version" <<'PY' || fail "vantrel.exe's resources are wrong (above)"
import struct, sys

RT_ICON, RT_GROUP_ICON, RT_VERSION = 3, 14, 16
data = open(sys.argv[1], "rb").read()
version = [int(x) for x in sys.argv[2].split(".")] + [0, 0, 0]
problems = []

def u16(o): return struct.unpack_from("<H", data, o)[0]
def u32(o): return struct.unpack_from("<I", data, o)[0]

pe = u32(0x3C)
if data[pe:pe + 4] != b"PE\0\0":
    sys.exit("not a PE file")
machine, sections, _, _, _, optional_size = struct.unpack_from("<HHIIIH", data, pe + 4)
if machine != 0x8664:
    problems.append(f"machine 0x{machine:04x} is not x86-64")
opt = pe + 24
magic = u16(opt)
dirs = opt + (112 if magic == 0x20B else 96)
rsrc_rva, rsrc_size = struct.unpack_from("<II", data, dirs + 2 * 8)
if not rsrc_rva:
    sys.exit("vantrel.exe has no resources")

table = opt + optional_size
def offset(rva):
    for s in range(sections):
        vsize, va, raw_size, raw = struct.unpack_from("<IIII", data, table + 40 * s + 8)
        if va <= rva < va + max(vsize, raw_size):
            return raw + rva - va
    sys.exit(f"RVA 0x{rva:x} lies in no section")
base = offset(rsrc_rva)

def name_of(field):
    if field & 0x80000000:
        o = base + (field & 0x7FFFFFFF)
        return data[o + 2:o + 2 + 2 * u16(o)].decode("utf-16-le")
    return field

def entries(o):
    named, ids = u16(o + 12), u16(o + 14)
    for k in range(named + ids):
        name, target = struct.unpack_from("<II", data, o + 16 + 8 * k)
        yield name_of(name), target

# type -> name -> [(language, bytes)]
tree = {}
for type_id, t in entries(base):
    for name, n in entries(base + (t & 0x7FFFFFFF)):
        for lang, leaf in entries(base + (n & 0x7FFFFFFF)):
            rva, size = struct.unpack_from("<II", data, base + leaf)
            tree.setdefault(type_id, {}).setdefault(name, []).append((lang, data[offset(rva):offset(rva) + size]))

groups = tree.get(RT_GROUP_ICON, {})
if list(groups) != ["ASMA"] or len(groups["ASMA"]) != 1:
    problems.append(f"icon groups {[(g, len(v)) for g, v in groups.items()]}: expected exactly one, named ASMA")
else:
    group = groups["ASMA"][0][1]
    reserved, kind, count = struct.unpack_from("<HHH", group, 0)
    images = []
    for k in range(count):
        w, h, _, _, _, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * k)
        w, h = w or 256, h or 256
        images.append((w, h))
        icons = tree.get(RT_ICON, {}).get(icon_id, [])
        if len(icons) != 1 or len(icons[0][1]) != size:
            problems.append(f"icon image {icon_id} ({w}x{h}) is missing or not {size} bytes")
    if kind != 1 or not {(16, 16), (32, 32)} <= set(images):
        problems.append(f"icon group ASMA holds {images}; expected a 16x16 and a 32x32 image")
    print(f"  icon group ASMA: {', '.join(f'{w}x{h}' for w, h in images)}")

versions = [(name, lang, blob) for name, langs in tree.get(RT_VERSION, {}).items() for lang, blob in langs]
if len(versions) != 1:
    problems.append(f"{len(versions)} version resources; expected exactly one")
else:
    blob = versions[0][2]
    key = "VS_VERSION_INFO".encode("utf-16-le") + b"\0\0"
    at = 6 + len(key)
    at += -at % 4
    signature, _, ms, ls = struct.unpack_from("<IIII", blob, at) if blob[6:6 + len(key)] == key else (0, 0, 0, 0)
    found = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    if signature != 0xFEEF04BD:
        problems.append("the version resource holds no fixed file information")
    elif found != version[:4]:
        problems.append(f"the version resource says {'.'.join(map(str, found))}, the project {sys.argv[2]}")
    print(f"  version resource: {'.'.join(map(str, found))}")

for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY

echo "check_package: OK: $zip"
