#!/usr/bin/env python3
"""Draws the program's icon (a blue folder with a green arrow) as resources/vantrel.ico (16x16 and 32x32, 32-bit)
and, for the Linux desktop, as PNG files resources/icons/NxN/vantrel.png (16, 32, 48, 64, 128, 256) from the same
drawing.

    scripts/make_icon.py [ICO_FILE]
"""
import os, struct, sys, zlib

def pixel(x, y, n):
    s = n / 32.0
    fx, fy = x / s, y / s
    # folder body and tab
    if 3 <= fx < 29 and 9 <= fy < 27:
        return (0x30, 0x60, 0xd0, 255) if not (fx < 4 or fx >= 28 or fy < 10 or fy >= 26) else (0x10, 0x30, 0x80, 255)
    if 3 <= fx < 13 and 6 <= fy < 9:
        return (0x10, 0x30, 0x80, 255)
    return (0, 0, 0, 0)

def arrow(x, y, n):
    s = n / 32.0
    fx, fy = x / s, y / s
    if 9 <= fx < 19 and 16 <= fy < 20:
        return True
    if 19 <= fx < 25 and abs(fy - 18) <= (25 - fx) * 0.8:
        return True
    return False

def rgba(x, y, n):
    if arrow(x, y, n):
        return (0x20, 0xe0, 0x20, 255)
    return pixel(x, y, n)

def png(n):
    """The drawing at n x n as a PNG file's bytes (8-bit RGBA, no filter)."""
    raw = b"".join(b"\0" + b"".join(bytes(rgba(x, y, n)) for x in range(n)) for y in range(n))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def image(n):
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            if arrow(x, y, n):
                r, g, b, a = 0x20, 0xe0, 0x20, 255
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    andmask = b"\0" * (mask_row * n)
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask

images = [image(16), image(32)]
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for n, data in zip((16, 32), images):
    out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
out += b"".join(images)
ico = sys.argv[1] if len(sys.argv) > 1 else "resources/vantrel.ico"
open(ico, "wb").write(out)
for n in (16, 32, 48, 64, 128, 256):
    folder = os.path.join(os.path.dirname(ico), "icons", f"{n}x{n}")
    os.makedirs(folder, exist_ok=True)
    open(os.path.join(folder, "vantrel.png"), "wb").write(png(n))
