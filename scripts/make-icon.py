#!/usr/bin/env python3
"""Draws the application icon (assets/icon.png, 128 x 128): a white page with a folded corner
and three text lines on a rounded red square. Standard library only; 4x4 supersampling."""
import struct
import zlib

SIZE, SS = 128, 4
RED, WHITE, FOLD, LINE = (0xE5, 0x32, 0x2D), (255, 255, 255), (0xF6, 0xC9, 0xC6), (0xE5, 0x32, 0x2D)


def inside_rounded(x, y, x0, y0, x1, y1, r):
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return x0 <= x <= x1 and y0 <= y <= y1 and (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def sample(x, y):
    """Colour and coverage at a point in icon units (0..128)."""
    if not inside_rounded(x, y, 4, 4, 124, 124, 26):
        return None
    px0, py0, px1, py1, fold = 36, 24, 92, 104, 18
    if px0 <= x <= px1 and py0 <= y <= py1:
        if x - (px1 - fold) > y - py0:  # cut corner
            return RED
        if x >= px1 - fold and y <= py0 + fold:
            return FOLD
        for ly, lx1 in ((58, 80), (70, 80), (82, 68)):
            if 46 <= x <= lx1 and ly <= y <= ly + 5:
                return LINE
        return WHITE
    return RED


rows = []
for j in range(SIZE):
    row = bytearray([0])
    for i in range(SIZE):
        acc = [0, 0, 0, 0]
        for sj in range(SS):
            for si in range(SS):
                c = sample(i + (si + 0.5) / SS, j + (sj + 0.5) / SS)
                if c:
                    acc[0] += c[0]; acc[1] += c[1]; acc[2] += c[2]; acc[3] += 1
        n = acc[3]
        row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SS * SS)] if n else [0, 0, 0, 0])
    rows.append(bytes(row))


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open("assets/icon.png", "wb").write(png)
